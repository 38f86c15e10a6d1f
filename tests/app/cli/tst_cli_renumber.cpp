/*
 * Runs selvin-cli's renumber on a fresh server for each data row. The item table holds ClassIDs
 * 12, 5 and 9 in that stored order. Each row checks the exit status, a text printed on either
 * stream, the ClassIDs afterwards in stored order, and how many backup folders appear under
 * Mud2/DB/Back. A row can remove the database first, or add an update trigger that aborts on one
 * item.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

// The renumber command of selvin-cli, run as a user would: exit status, printed text, the
// table and the backup folder it leaves.
class CliRenumberTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void renumber_data();
    void renumber();

private:
    QString mProgram;
};

void CliRenumberTest::initTestCase()
{
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    // Stops the whole class at once when the program has not been built.
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliRenumberTest::renumber_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("database"); // "none", "plain", or "guarded" (a row is refused)
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");  // part of stdout or stderr
    QTest::addColumn<QString>("classIds"); // the item table afterwards, in stored order
    QTest::addColumn<bool>("backup");

    // The new keys follow stored order, so 12, 5, 9 become 0, 1, 2. A backup folder is made.
    QTest::newRow("items") << QStringLiteral("renumber --table item") << QStringLiteral("plain") << 0
                           << QStringLiteral("排序完成！") << QStringLiteral("0 1 2") << true;
    // Renumbering monsters still makes one backup folder but leaves the item keys as they were.
    QTest::newRow("monsters leave items alone")
        << QStringLiteral("renumber --table monster") << QStringLiteral("plain") << 0 << QStringLiteral("排序完成！")
        << QStringLiteral("12 5 9") << true;
    // The trigger aborts the update of 木剑 (ClassID 5), and its text "locked" appears in the
    // message. The keys stay 12 5 9, so no update survives, yet the backup made beforehand
    // remains.
    QTest::newRow("a refused row changes nothing")
        << QStringLiteral("renumber --table item") << QStringLiteral("guarded") << 2
        << QStringLiteral("ClassID 5（木剑）：locked") << QStringLiteral("12 5 9") << true;
    // An empty classIds skips the table check, since there is no database to read.
    QTest::newRow("no database") << QStringLiteral("renumber --table item") << QStringLiteral("none") << 2
                                 << QStringLiteral("no game database") << QString() << false;
    // A refused argument list ends before any backup is made.
    QTest::newRow("unknown table") << QStringLiteral("renumber --table suits") << QStringLiteral("plain") << 2
                                   << QStringLiteral("usage: selvin-cli") << QStringLiteral("12 5 9") << false;
    QTest::newRow("no table") << QStringLiteral("renumber") << QStringLiteral("plain") << 2
                              << QStringLiteral("usage: selvin-cli") << QStringLiteral("12 5 9") << false;
    QTest::newRow("help") << QStringLiteral("help renumber") << QStringLiteral("plain") << 0
                          << QStringLiteral("Exit status: 0 done, 2 refused") << QStringLiteral("12 5 9") << false;
}

void CliRenumberTest::renumber()
{
    QFETCH(QString, args);
    QFETCH(QString, database);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(QString, classIds);
    QFETCH(bool, backup);
    const test::CliServer server(KeyStyle::UniqueBesideRowid);
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString file = server.database();
    QList<test::RowValues> items;
    // Stored order 12, 5, 9 differs from key order, so the result shows whether renumbering
    // follows stored order.
    for (const auto &[id, name] : {std::pair{12, QStringLiteral("铁剑")}, std::pair{5, QStringLiteral("木剑")},
                                   std::pair{9, QStringLiteral("短剑")}})
        items.append({{QStringLiteral("ClassID"), QString::number(id)}, {QStringLiteral("Name"), name}});
    QVERIFY(test::insertRows(file, QStringLiteral("item"), items));
    // BEFORE UPDATE, unlike the insert trigger used by the import test, so it fires while keys are
    // being rewritten.
    if (database == u"guarded")
        QVERIFY(!test::makeDatabase(file, QStringLiteral("CREATE TRIGGER guard BEFORE UPDATE ON item WHEN "
                                                         "OLD.Name = '木剑' BEGIN SELECT RAISE(ABORT, 'locked'); END;"))
                     .isEmpty());
    if (database == u"none")
        QVERIFY(QFile::remove(file));

    const test::CliRun run = server.run(args.split(u' '));
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    QVERIFY2(run.out.contains(printed) || run.err.contains(printed), qPrintable(run.out + run.err));
    if (!classIds.isEmpty()) {
        QStringList ids;
        // _rowid_ order is stored order, which renumbering must keep.
        for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT ClassID FROM item ORDER BY _rowid_")))
            ids << row.first();
        QCOMPARE(ids.join(u' '), classIds);
    }
    // Only subfolders count as backups; loose files in Back are ignored.
    const QStringList backups =
        QDir(root + QStringLiteral("/Mud2/DB/Back")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(backups.size(), backup ? 1 : 0);
    // Each backup folder's name starts with the fixed prefix 排序_.
    if (backup)
        QVERIFY(backups.first().startsWith(QStringLiteral("排序_")));
}

QTEST_GUILESS_MAIN(CliRenumberTest)
#include "tst_cli_renumber.moc"
