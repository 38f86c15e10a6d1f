/*
 * Runs selvin-cli's import as a separate process and checks the exit status, the printed text, the
 * report of failed lines and the table left behind. exitStatuses covers argument and input cases
 * on a fresh CliServer whose item table already holds ClassID 9. linksOutOfTheRootAreRefused turns
 * parts of a server root into symbolic links leading outside and checks that nothing outside
 * changes. unwrittenReportGoesToStandardError runs a copy of the program whose folder cannot take
 * the report. demoRoundTrip exports each demo table, imports it back and compares it value by
 * value.
 */
#include "common/serverlayout.h"
#include "demo/demoserver.h"
#include "transfer/dbclayout.h"
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// Builds a line of 46 fields, each followed by ';', with the name in field 1 and each other field
// holding its own index, e.g. dbcItemLine("a") gives "0;a;2;3;...;45;".
QString dbcItemLine(const QString &name)
{
    QString line;
    for (int f = 0; f < 46; ++f)
        line += (f == 1 ? name : QString::number(f)) + u';';
    return line;
}

} // namespace

// The import command of selvin-cli as a user runs it: exit status, what it prints, the table
// it leaves.
class CliImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Kept for the tests that build their own root and call runCli directly, and for finding
        // the report that import writes beside the program.
        mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
        QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QString>("args");     // FILE stands for the file holding bytes
        QTest::addColumn<QByteArray>("bytes"); // the file, or standard input for "-"
        QTest::addColumn<QString>("database"); // "plain", "guarded" (Name 'bad' refused) or "none"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("names"); // the item table afterwards, by ClassID
        const QString done = QStringLiteral("导入完成！");
        // New rows are appended after the seeded ClassID 9 and take keys 10 and 11. Without
        // --empty-first the row 9:旧 stays.
        QTest::newRow("GBK file") << QStringLiteral("import --table item FILE") << test::gbk(u"t;屠龙\r\nt;裁决"_qs)
                                  << QStringLiteral("plain") << 0 << done << QStringLiteral("9:旧 10:屠龙 11:裁决");
        // "-" makes the command read standard input, which run() fills with the same bytes.
        // --empty-first removes 9:旧, so keys start at 0, and plain "\n" line ends are accepted.
        QTest::newRow("standard input, emptied first")
            << QStringLiteral("import --table item --empty-first -") << QByteArray("t;a\nt;b") << QStringLiteral("plain")
            << 0 << done << QStringLiteral("0:a 1:b");
        // The row still goes in as 10:a, but the line is listed in the report, which gives status
        // 1 and prints the report's name.
        QTest::newRow("a value listed") << QStringLiteral("import --table item FILE") << QByteArray("t;a;x")
                                        << QStringLiteral("plain") << 1 << QStringLiteral("导入错误.txt")
                                        << QStringLiteral("9:旧 10:a");
        // The first line, holding "a", goes in as 10 and the second is listed in the report, so
        // the run ends with status 1.
        QTest::newRow("DBC line listed")
            << QStringLiteral("import --table item --layout dbc FILE")
            << (dbcItemLine(u"a"_qs) + u'\n' + dbcItemLine(u"b c"_qs)).toUtf8() << QStringLiteral("plain") << 1
            << QStringLiteral("导入错误.txt") << QStringLiteral("9:旧 10:a");
        // "t;a" is not in the DBC shape, so the first line is refused outright. That gives status
        // 2 with the table untouched.
        QTest::newRow("first DBC line refused")
            << QStringLiteral("import --table item --layout dbc FILE") << QByteArray("t;a") << QStringLiteral("plain") << 2
            << QStringLiteral("您导入的文本非标准品DBC物品数据文本！") << QStringLiteral("9:旧");
        QTest::newRow("refused row keeps nothing")
            << QStringLiteral("import --table item --empty-first FILE") << QByteArray("t;ok\nt;bad")
            << QStringLiteral("guarded") << 2 << QStringLiteral("第 2 行") << QStringLiteral("9:旧");
        // An empty names skips the table check, since the database is gone.
        QTest::newRow("no database") << QStringLiteral("import --table item FILE") << QByteArray("t;a")
                                     << QStringLiteral("none") << 2 << QStringLiteral("no game database") << QString();
        // "nothing.txt" is not replaced by the input path and does not exist, so the message must
        // name it.
        QTest::newRow("missing file") << QStringLiteral("import --table item nothing.txt") << QByteArray()
                                      << QStringLiteral("plain") << 2 << QStringLiteral("nothing.txt")
                                      << QStringLiteral("9:旧");
        QTest::newRow("unknown layout") << QStringLiteral("import --table item --layout csv FILE") << QByteArray("t;a")
                                        << QStringLiteral("plain") << 2 << QStringLiteral("usage: selvin-cli")
                                        << QStringLiteral("9:旧");
        QTest::newRow("help") << QStringLiteral("help import") << QByteArray() << QStringLiteral("plain") << 0
                              << QStringLiteral("1 imported with failed lines") << QStringLiteral("9:旧");
    }
    void exitStatuses()
    {
        QFETCH(QString, args);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, database);
        QFETCH(int, status);
        QFETCH(QString, printed);
        QFETCH(QString, names);
        const test::CliServer server;
        QVERIFY(server.isValid());
        const QString root = server.root();
        const QString file = server.database();
        // The seeded row 9:旧 shows in names whether a run emptied the table and where new keys
        // start.
        QVERIFY(test::insertRows(file, QStringLiteral("item"), {{{u"ClassID"_qs, u"9"_qs}, {u"Name"_qs, u"旧"_qs}}}));
        // The trigger raises ABORT for any insert whose Name is 'bad', so the import fails in the
        // middle of the file.
        if (database == u"guarded")
            QVERIFY(!test::makeDatabase(file, QStringLiteral("CREATE TRIGGER guard BEFORE INSERT ON item WHEN "
                                                             "NEW.Name = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END;"))
                         .isEmpty());
        if (database == u"none")
            QVERIFY(QFile::remove(file));
        const QString input = root + QStringLiteral("/lines.txt");
        // The input file is written for every row, including the standard-input and help rows; the
        // same bytes are also passed as standard input below.
        QVERIFY(test::writeBytes(input, bytes));
        // Splitting on single spaces means no argument in the table can hold a space.
        QStringList arguments = args.split(u' ');
        arguments.replaceInStrings(QStringLiteral("FILE"), input);

        const test::CliRun run = server.run(arguments, bytes);
        QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
        QVERIFY2(run.out.contains(printed) || run.err.contains(printed), qPrintable(run.out + run.err));
        // Status 1 means a report was written beside the program under a fixed name. Its native
        // path must be printed, and it is removed so the next row or test starts without it.
        if (status == 1) {
            const QString report = QFileInfo(mProgram).absolutePath() + QStringLiteral("/导入错误.txt");
            QVERIFY2(run.out.contains(QDir::toNativeSeparators(report)), qPrintable(run.out));
            QVERIFY(QFile::remove(report));
        }
        if (!names.isEmpty()) {
            QStringList got;
            // Sorted by ClassID and joined as "id:name", e.g. "9:旧 10:a".
            for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT ClassID, Name FROM item ORDER BY ClassID")))
                got << row.join(u':');
            QCOMPARE(got.join(u' '), names);
        }
    }

    // The database, its folder or the backup folder linked out of the root: nothing is written
    // outside, and the reason is said.
    void linksOutOfTheRootAreRefused_data()
    {
        // Each row names a path below the root that is moved into another temporary folder and
        // replaced by a symbolic link to it.
        QTest::addColumn<QString>("linked"); // below the root, moved outside and linked back
        QTest::newRow("database file") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
        QTest::newRow("database folder") << QStringLiteral("Mud2/DB");
        QTest::newRow("backup folder") << QStringLiteral("Mud2/DB/Back");
    }
    void linksOutOfTheRootAreRefused()
    {
#ifdef Q_OS_WIN
        QSKIP("symbolic links need rights on Windows");
#endif
        QFETCH(QString, linked);
        QTemporaryDir server;
        QTemporaryDir outside;
        const QString root = server.filePath(u"root"_qs);
        const QString file = test::makeServerRoot(root);
        QVERIFY(test::insertRows(file, QStringLiteral("item"), {{{u"ClassID"_qs, u"9"_qs}, {u"Name"_qs, u"旧"_qs}}}));
        // Back is made before the move so the backup row has a folder to move and link.
        QVERIFY(QDir().mkpath(root + u"/Mud2/DB/Back"_qs));
        const QString inside = QDir(root).filePath(linked);
        const QString target = outside.filePath(u"moved"_qs);
        // After the rename and the link, the path inside the root still resolves, but to a place
        // outside it.
        QVERIFY(QDir().rename(inside, target));
        QVERIFY(QFile::link(target, inside));
        // The outside folder is captured before the run, so any write there shows as a difference
        // after it, whether to the database or to a backup.
        const QMap<QString, QByteArray> before = test::snapshot(outside.path());
        const QString input = server.filePath(QStringLiteral("lines.txt"));
        QVERIFY(test::writeBytes(input, QByteArray("t;a")));

        // runCli takes the program and root directly, since this root is built by hand and not by
        // a CliServer.
        const test::CliRun run = test::runCli(mProgram, root, {u"import"_qs, u"--table"_qs, u"item"_qs, input});
        QVERIFY2(run.endedWith(2), qPrintable(run.describe()));
        QVERIFY2(run.err.contains(QStringLiteral("路径通向服务器目录之外")), qPrintable(run.err));
        // Empty standard output means no result was reported for the refused run.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(test::snapshot(outside.path()), before);
    }

    // A report the program's folder cannot take goes to standard error, line by line.
    void unwrittenReportGoesToStandardError()
    {
        QTemporaryDir server;
        const QString root = server.filePath(u"root"_qs);
        // The fresh root's item table is empty, which is why only "a" is expected at the end.
        const QString file = test::makeServerRoot(root);
        // A copy of the program whose folder holds a folder where the report would go.
        const QString program = server.filePath(u"bin/"_qs + QFileInfo(mProgram).fileName());
        // A folder under the report's file name makes writing the report there fail.
        QVERIFY(QDir().mkpath(server.filePath(u"bin/导入错误.txt"_qs)));
        // Running a copy under bin sends the report into the temporary folder, so the real
        // program's folder is not touched.
        QVERIFY(QFile::copy(mProgram, program));
        const QString input = server.filePath(QStringLiteral("lines.txt"));
        // Same input as the "a value listed" row: the row goes in, the line fails, and the status
        // is 1.
        QVERIFY(test::writeBytes(input, QByteArray("t;a;x")));

        const test::CliRun run = test::runCli(program, root, {u"import"_qs, u"--table"_qs, u"item"_qs, input});
        QVERIFY2(run.endedWith(1), qPrintable(run.describe()));
        // The report's write error comes first, then each failed line on standard error, ending in
        // '\n'.
        QVERIFY2(run.err.contains(u"导入错误.txt 无法写入："_qs), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"第 1 行：字段 Source 不能接受值“x”，该字段未写入\n"_qs), qPrintable(run.err));
        // The failed line must not be sent to standard output as well.
        QVERIFY2(!run.out.contains(u"第 1 行"_qs), qPrintable(run.out));
        QStringList names;
        for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT Name FROM item")))
            names << row.join(u':');
        QCOMPARE(names, QStringList{u"a"_qs});
    }

    // The demo's table exported and imported back into the emptied table: every value the layout
    // carries comes back at its position, under new keys in the same order.
    void demoRoundTrip_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("layout");
        // Three tables times two layouts give six rows.
        for (const QString &table : {u"item"_qs, u"monster"_qs, u"skill"_qs}) {
            for (const QString &layout : {u"sqlite"_qs, u"dbc"_qs})
                QTest::newRow(qPrintable(table + u' ' + layout)) << table << layout;
        }
    }
    void demoRoundTrip()
    {
        QFETCH(QString, table);
        QFETCH(QString, layout);
        QTemporaryDir server;
        const QString root = server.filePath(u"demo"_qs);
        QString error;
        QVERIFY2(makeDemoServer(root, nullptr, &error), qPrintable(error));
        const QString file = ServerLayout(root).database();
        // Rows in _rowid_ order are the stored order, so row r before is compared with row r
        // after.
        const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY _rowid_").arg(table);
        const QList<QStringList> before = test::selectAll(file, select);
        // At least two rows, so both the order and the renumbering of keys are tested.
        QVERIFY(before.size() > 1);

        const test::CliRun exported = test::runCli(
            mProgram, root, {u"export"_qs, u"--table"_qs, table, u"--layout"_qs, layout, u"--out"_qs, server.path()});
        QVERIFY2(exported.endedWith(0), qPrintable(exported.describe()));
        // The last non-empty line of standard output is taken as the written file's path, as the
        // export test expects it printed on its own line.
        const QString text = exported.out.trimmed().section(u'\n', -1).trimmed();
        QVERIFY2(QFileInfo::exists(text), qPrintable(exported.out));
        // --empty-first lets the imported rows take fresh keys from the table's base.
        const test::CliRun imported = test::runCli(
            mProgram, root, {u"import"_qs, u"--table"_qs, table, u"--layout"_qs, layout, u"--empty-first"_qs, text});
        QVERIFY2(imported.endedWith(0), qPrintable(imported.describe()));

        const QList<QStringList> after = test::selectAll(file, select);
        QCOMPARE(after.size(), before.size());
        const GameTable game = table == u"item" ? GameTable::Item : table == u"monster" ? GameTable::Monster : GameTable::Skill;
        // Row r must come back with key base + r, e.g. the third monster as 200002.
        const qint64 base = game == GameTable::Item ? 0 : game == GameTable::Monster ? 200000 : 100000;
        // Which position comes back into which, and whether an empty value comes back as "0".
        struct Carried {
            int to;
            int from;
            bool zero;
        };
        QList<Carried> carried;
        if (layout == u"sqlite") {
            // With the sqlite layout, every position from 2 on comes back in place and nothing is
            // turned into "0". Position 0 is checked against base + r below, and position 1 is not
            // compared.
            for (int p = 2; p < before.first().size(); ++p)
                carried.append({p, p, false});
        } else {
            // For DBC, Skip fields are not compared. Each other field is compared at its own
            // position, and a paired field also fills pairedPosition from the same source value.
            for (const DbcField &field : dbcLayout(game).fields) {
                if (field.read == DbcRead::Skip)
                    continue;
                const bool zero = field.read == DbcRead::ZeroIfEmpty;
                carried.append({field.position, field.position, zero});
                if (field.pairedPosition >= 0)
                    carried.append({field.pairedPosition, field.position, zero});
            }
        }
        for (qsizetype r = 0; r < before.size(); ++r) {
            // Column 0 is the new key: base plus the row's index.
            QCOMPARE(after.at(r).at(0), QString::number(base + r));
            for (const auto &[position, from, zero] : carried) {
                QString expected = before.at(r).at(from);
                // A ZeroIfEmpty field turns an empty source value into "0".
                if (expected.isEmpty() && zero)
                    expected = u"0"_qs;
                // A NULL leaves as an empty value; SkillType comes back as U+0000.
                if (expected.isEmpty() && game == GameTable::Skill && position == 4)
                    expected = QString(QChar(0));
                // The message shows the row, the position and the value found against the one
                // expected.
                QVERIFY2(after.at(r).at(position) == expected,
                         qPrintable(QStringLiteral("row %1 position %2: %3 / %4")
                                        .arg(r).arg(position).arg(after.at(r).at(position), expected)));
            }
        }
    }

private:
    QString mProgram;
};

QTEST_GUILESS_MAIN(CliImportTest)
#include "tst_cli_import.moc"
