/*
 * Runs the duplicates command of selvin-cli against one server shared by every data row and checks
 * each row's exit status and exact standard output. initTestCase seeds the item table once with
 * repeated names. The data function pairs argument lists with the expected status and output. The
 * test function puts "duplicates" in front of each list and runs it through the shared CliServer,
 * so every row sees the same seeded table.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

// selvin-cli duplicates, run as a user would: what it prints and its exit status.
class CliDuplicatesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsTheRowsTheFilterShows_data();
    void listsTheRowsTheFilterShows();

private:
    // Built once with the test object and kept for all rows, so the rows seeded in initTestCase
    // are what each data row searches.
    test::CliServer mServer;
};

void CliDuplicatesTest::initTestCase()
{
    QVERIFY(mServer.isValid());
    const QString database = mServer.database();
    QList<test::RowValues> items;
    // ClassIDs 0 to 4 take these names in order: 0 and 2 share one name, 3 and 4 share another,
    // and 1 stands alone. That gives "0\n2\n3\n4\n" for choice 0.
    const QStringList names = {QStringLiteral("木剑"), QStringLiteral("短剑"), QStringLiteral("木剑"),
                               QStringLiteral("O'Neil"), QStringLiteral("O'Neil")};
    for (int i = 0; i < names.size(); ++i)
        items.append({{QStringLiteral("ClassID"), QString::number(i)}, {QStringLiteral("Name"), names.at(i)}});
    QVERIFY(test::insertRows(database, QStringLiteral("item"), items));
}

void CliDuplicatesTest::listsTheRowsTheFilterShows_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("repeated names, in table order")
        << QStringList{QStringLiteral("--table"), QStringLiteral("item"), QStringLiteral("--choice"), QStringLiteral("0")}
        << 0 << QStringLiteral("0\n2\n3\n4\n");
    // Status 1 with empty standard output is how a search that finds nothing is told apart from a
    // refusal.
    QTest::newRow("no repeated triggers")
        << QStringList{QStringLiteral("--table"), QStringLiteral("item"), QStringLiteral("--choice"), QStringLiteral("1")}
        << 1 << QString(); // "暂无重复数据！" goes to standard error
    // Nothing is seeded into monster, so choice 0 finds nothing there and ends with status 1.
    QTest::newRow("no humanoids")
        << QStringList{QStringLiteral("--table"), QStringLiteral("monster"), QStringLiteral("--choice"), QStringLiteral("0")}
        << 1 << QString();
    // Status 2 with nothing on standard output marks arguments the command refuses, both here and
    // for the unknown table below.
    QTest::newRow("no such choice")
        << QStringList{QStringLiteral("--table"), QStringLiteral("skill"), QStringLiteral("--choice"), QStringLiteral("2")}
        << 2 << QString();
    QTest::newRow("no such table")
        << QStringList{QStringLiteral("--table"), QStringLiteral("suits"), QStringLiteral("--choice"), QStringLiteral("0")}
        << 2 << QString();
}

void CliDuplicatesTest::listsTheRowsTheFilterShows()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    const test::CliRun run = mServer.run(QStringList{QStringLiteral("duplicates")} + args);
    const QString &printed = run.out;
    // The status is checked first, and describe() prints the whole run on failure. The exact
    // comparison that follows fails on any extra text on standard output.
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    QCOMPARE(printed, out);
}

QTEST_GUILESS_MAIN(CliDuplicatesTest)
#include "tst_cli_duplicates.moc"
