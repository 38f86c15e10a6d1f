/*
 * Runs selvin-cli's export on a fresh server for each data row and checks the exit status, a text
 * found on standard output or standard error, and the file left below the output folder. Each row
 * seeds two items in non-key order and one monster, then may remove the database or put a plain
 * file where the output folder goes. It also swaps OUT in the arguments for a real path. When a
 * file is expected, its native path must be printed on its own line and its bytes must equal the
 * GBK encoding of the expected content. Otherwise the output folder must be absent or empty.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

// The export command of selvin-cli, run as a user would: exit status, printed text and the
// file it leaves. "OUT" in the arguments stands for a folder below the test's server root.
class CliExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportTable_data();
    void exportTable();

private:
    QString mProgram;
};

void CliExportTest::initTestCase()
{
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    // Stops the whole class at once when the program has not been built.
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliExportTest::exportTable_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setup"); // "plain", "none" (no database), "blocked" (a file named OUT)
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("file"); // below OUT; empty: nothing may be written there
    QTest::addColumn<QString>("content");

    // Splits on '|' rather than spaces, so an argument can keep leading or trailing spaces, as
    // "give " and " 1" do below.
    auto args = [](const char *text) { return QString::fromUtf8(text).split(u'|'); };
    // Rows come out in stored order, ClassID 12 before 9. They are joined by "\r\n" with no line
    // break after the last one, and the columns left NULL show as empty values between semicolons.
    QTest::newRow("all rows in stored order, into a new folder tree")
        << args("export|--table|item|--out|OUT/a/b") << QStringLiteral("plain") << 0 << QStringLiteral("导出完成!")
        << QStringLiteral("a/b/物品.TXT")
        << QStringLiteral(";铁剑") + QStringLiteral(";").repeated(52) + QStringLiteral("\r\n;木剑")
               + QStringLiteral(";").repeated(52);
    // Head and tail wrap each name with nothing between, giving "give 铁剑 1". The file name gains a
    // suffix, and --type csv gives the .CSV extension.
    QTest::newRow("names with head and tail")
        << args("export|--table|item|--names|--head|give |--tail| 1|--type|csv|--out|OUT")
        << QStringLiteral("plain") << 0 << QStringLiteral("导出完成!") << QStringLiteral("物品_名字.CSV")
        << QStringLiteral("give 铁剑 1\r\ngive 木剑 1");
    QTest::newRow("dbc monsters") << args("export|--table|monster|--layout|dbc|--out|OUT") << QStringLiteral("plain")
                                  << 0 << QStringLiteral("导出完成!") << QStringLiteral("怪物.TXT")
                                  << QStringLiteral("鹿;") + QStringLiteral(";").repeated(27);
    // A plain file sits at OUT, so the folder OUT/sub cannot be made. The run must end with status
    // 2 and print "Error:".
    QTest::newRow("a file in the way of the folder")
        << args("export|--table|item|--out|OUT/sub") << QStringLiteral("blocked") << 2 << QStringLiteral("Error:")
        << QString() << QString();
    QTest::newRow("no database") << args("export|--table|item|--out|OUT") << QStringLiteral("none") << 2
                                 << QStringLiteral("no game database") << QString() << QString();
    QTest::newRow("unknown layout") << args("export|--table|item|--layout|xml|--out|OUT") << QStringLiteral("plain")
                                    << 2 << QStringLiteral("usage: selvin-cli") << QString() << QString();
    QTest::newRow("no table") << args("export|--out|OUT") << QStringLiteral("plain") << 2
                              << QStringLiteral("usage: selvin-cli") << QString() << QString();
    QTest::newRow("option without its value") << args("export|--table|item|--out") << QStringLiteral("plain") << 2
                                              << QStringLiteral("usage: selvin-cli") << QString() << QString();
    QTest::newRow("help") << args("help|export") << QStringLiteral("plain") << 0 << QStringLiteral("Exit status: 0 written")
                          << QString() << QString();
}

void CliExportTest::exportTable()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(QString, file);
    QFETCH(QString, content);
    // A new server per row keeps one row's removed database or blocking file from reaching the
    // next.
    const test::CliServer server(KeyStyle::UniqueBesideRowid);
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString database = server.database();
    // Stored order is not key order; only a few columns are set, the rest stay NULL.
    QVERIFY(test::insertRows(database, QStringLiteral("item"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("12")}, {QStringLiteral("Name"), QStringLiteral("铁剑")}},
                              {{QStringLiteral("ClassID"), QStringLiteral("9")}, {QStringLiteral("Name"), QStringLiteral("木剑")}}}));
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("200000")}, {QStringLiteral("Name"), QStringLiteral("鹿")}}}));
    const QString out = root + QStringLiteral("/out");
    // The database is removed only after seeding, so the command itself meets the missing file.
    if (setup == u"none")
        QVERIFY(QFile::remove(database));
    if (setup == u"blocked")
        QVERIFY(test::writeBytes(out, "x"));
    // For example "OUT/a/b" becomes root + "/out/a/b"; arguments without OUT are left as they are.
    for (QString &arg : args)
        arg.replace(QStringLiteral("OUT"), out);

    const test::CliRun run = server.run(args);
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    // The text may come on either stream. Both streams are shown on failure.
    QVERIFY2(run.out.contains(printed) || run.err.contains(printed), qPrintable(run.out + run.err));
    if (file.isEmpty()) {
        // Passes when OUT is missing, is an empty folder, or, as in the blocked row, is a plain
        // file that isDir() rejects.
        QVERIFY(!QFileInfo(out).isDir() || QDir(out).isEmpty());
        return;
    }
    const QString path = QDir::toNativeSeparators(out + u'/' + file);
    // The trailing '\n' makes the native path a whole line of standard output, not just part of
    // one.
    QVERIFY2(run.out.contains(path + u'\n'), qPrintable(run.out));
    // Comparing with gbk(content) requires the file to be GBK-encoded, not UTF-8.
    QCOMPARE(test::readBytes(path), test::gbk(content));
}

QTEST_GUILESS_MAIN(CliExportTest)
#include "tst_cli_export.moc"
