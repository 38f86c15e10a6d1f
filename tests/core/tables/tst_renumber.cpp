/*
 * Tests RenumberTable, which renumbers the ClassIDs of a table's rows in view order and rewrites
 * ClassName to match. Each test builds a throwaway server root through Server, runs the
 * renumbering once, then reads the file back ordered by name so results do not depend on the new
 * numbers. The tests check the numbers stored, the prompts shown, the backup folder written before
 * any change, and the view's search and filter state afterwards. They also check that a refusal at
 * any point, or a process stopped partway, leaves the table exactly as it was.
 */
#include "common/databasebackup.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "platform/clock.h"
#include "platform/serverpath.h"
#include "platform/setup.h"
#include "support/childprocess.h"
#include "support/scriptedprompter.h"
#include "tables/renumber.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;

namespace {

// A fixed time for FixedClock, so the backup folder's name is known in advance and can be compared
// exactly.
const QDateTime kNow(QDate(2025, 3, 4), QTime(5, 6, 7));

// A server root whose table holds rows named r0, r1, ... with the given ClassIDs, inserted in
// that order (the view's order unless ClassID is the rowid).
struct Server {
    QTemporaryDir dir;
    QString file;
    GameTable table = GameTable::Item;
    SqliteConnection connection;
    RowSet view;
    TSetup setup;
    FixedClock clock{kNow};
    test::ScriptedPrompter prompter;
    // Every (done, total) pair the run reports, in order; the tests look only at whether it is
    // empty and at its last entry.
    QList<std::pair<int, int>> progress;

    // Builds the root, optionally runs extraSql on the new database, inserts one row per id, and
    // opens the connection and view; it returns false at the first step that fails.
    bool make(GameTable t, KeyStyle style, const QList<qint64> &ids, const QString &extraSql = QString())
    {
        table = t;
        file = test::makeServerRoot(dir.path(), style);
        // extraSql runs before the rows go in, so a table it drops and recreates is the one that
        // receives them.
        if (file.isEmpty() || (!extraSql.isEmpty() && test::makeDatabase(file, extraSql).isEmpty()))
            return false;
        // The skill table keeps its display name in SkillName, while the other tables use Name.
        const QString nameColumn = t == GameTable::Skill ? QStringLiteral("SkillName") : QStringLiteral("Name");
        QList<test::RowValues> rows;
        for (int i = 0; i < ids.size(); ++i)
            rows.append({{QStringLiteral("ClassID"), QString::number(ids.at(i))},
                         {QStringLiteral("ClassName"), QStringLiteral("old")},
                         {nameColumn, QStringLiteral("r%1").arg(i)}});
        // The run finds the root, and so the backup folder, through setup.Path.
        setup.Path = dir.path();
        return test::insertRows(file, tableName(t), rows) && connection.open(file)
               && view.openTable(connection, tableName(t));
    }

    TableRunResult run()
    {
        // Runs on the same connection and view the test holds, so after the run the test can
        // inspect the view's cursor, search and filter.
        TableWork work{connection, view, table, setup, clock, prompter,
                       [this](int done, int total) { progress.append({done, total}); }};
        return RenumberTable(work);
    }

    // "name ClassID ClassName typeof(ClassID)" per row, by name.
    QStringList stored() const
    {
        // Ordering by name instead of ClassID keeps the before and after lists comparable line by
        // line, whatever numbers the run assigns.
        const QString name = table == GameTable::Skill ? QStringLiteral("SkillName") : QStringLiteral("Name");
        QStringList lines;
        for (const QStringList &row : test::selectAll(
                 file, QStringLiteral("SELECT %1, ClassID, ClassName, typeof(ClassID) FROM %2 ORDER BY %1")
                           .arg(name, tableName(table))))
            lines << row.join(u' ');
        return lines;
    }

    QStringList backups() const
    {
        // Names of the folders directly under Mud2/DB/Back; each successful backup shows up here
        // as one entry.
        return QDir(dir.filePath(QStringLiteral("Mud2/DB/Back"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

} // namespace

class TestRenumber : public QObject {
    Q_OBJECT

private slots:
    void numbersRowsInViewOrder_data();
    void numbersRowsInViewOrder();
    void searchAndCategoryFilterPutBack();
    void duplicateFilterRenumbersShownRowsOnly();
    void hiddenRowHoldingNewNumberRefuses();
    void refusedRowRollsBackEverything();
    void emptyTableStillBacksUp();
    void backupFolderOutOfTheRootRefuses();
#ifdef Q_OS_UNIX
    void runStoppedHalfwayLeavesTableAsBefore();
#endif
};

void TestRenumber::numbersRowsInViewOrder_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("keyStyle");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("extraSql");
    QTest::addColumn<QStringList>("expected");
    const auto item = int(GameTable::Item);
    const auto monster = int(GameTable::Monster);
    const auto skill = int(GameTable::Skill);
    const auto rowidKey = int(KeyStyle::IntegerPrimaryKey);
    const auto uniqueKey = int(KeyStyle::UniqueBesideRowid);

    // Gaps are closed from 0 in view order: 5, 9 and 12 become 0, 1 and 2, and ClassName becomes
    // Item_ followed by the new number.
    QTest::newRow("items with gaps") << item << rowidKey << QList<qint64>{5, 9, 12} << QString()
                                     << QStringList{QStringLiteral("r0 0 Item_0 integer"), QStringLiteral("r1 1 Item_1 integer"),
                                                    QStringLiteral("r2 2 Item_2 integer")};
    // Monster numbers start at 200000 whatever the old values: 7 and 300000 become 200000 and
    // 200001, with the mon_ prefix.
    QTest::newRow("monsters from 200000") << monster << rowidKey << QList<qint64>{7, 300000} << QString()
                                          << QStringList{QStringLiteral("r0 200000 mon_200000 integer"),
                                                         QStringLiteral("r1 200001 mon_200001 integer")};
    // Skill numbers start at 100000, and rows keep their view order even when it is not sorted:
    // 100005 goes first, then 3.
    QTest::newRow("skills from 100000") << skill << uniqueKey << QList<qint64>{100005, 3} << QString()
                                        << QStringList{QStringLiteral("r0 100000 Skill_100000 integer"),
                                                       QStringLiteral("r1 100001 Skill_100001 integer")};
    // Each new number is still held by a row further down the view.
    QTest::newRow("items reversed") << item << uniqueKey << QList<qint64>{3, 2, 1, 0} << QString()
                                    << QStringList{QStringLiteral("r0 0 Item_0 integer"), QStringLiteral("r1 1 Item_1 integer"),
                                                   QStringLiteral("r2 2 Item_2 integer"), QStringLiteral("r3 3 Item_3 integer")};
    // r2 already holds 200000, the number r0 must take, and with IntegerPrimaryKey the ClassID is
    // the rowid, so rows must be moved out of each other's way.
    QTest::newRow("monsters moving up onto the rowid key")
        << monster << rowidKey << QList<qint64>{199998, 199999, 200000} << QString()
        << QStringList{QStringLiteral("r0 200000 mon_200000 integer"), QStringLiteral("r1 200001 mon_200001 integer"),
                       QStringLiteral("r2 200002 mon_200002 integer")};
    // The extra SQL recreates skill with a TEXT ClassID; the new numbers must be stored as text,
    // not converted to integers.
    QTest::newRow("a key declared as text stays text")
        << skill << uniqueKey << QList<qint64>{100001, 100000}
        << QStringLiteral("DROP TABLE skill; CREATE TABLE skill (ClassID TEXT NOT NULL UNIQUE, ClassName TEXT, "
                          "SkillName TEXT);")
        << QStringList{QStringLiteral("r0 100000 Skill_100000 text"), QStringLiteral("r1 100001 Skill_100001 text")};
}

void TestRenumber::numbersRowsInViewOrder()
{
    QFETCH(int, table);
    QFETCH(int, keyStyle);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, extraSql);
    QFETCH(QStringList, expected);
    Server server;
    QVERIFY(server.make(GameTable(table), KeyStyle(keyStyle), ids, extraSql));

    const TableRunResult result = server.run();
    QVERIFY2(result.done, qPrintable(result.failure));
    QCOMPARE(server.stored(), expected);
    // Exactly one prompt is expected, the completion message, with an empty caption.
    QCOMPARE(server.prompter.texts(), QStringList{QStringLiteral("排序完成！")});
    QCOMPARE(server.prompter.shown().first().caption, QString());
    // The view shows what the file holds, from its first row.
    QCOMPARE(server.view.text(0, 0), expected.first().section(u' ', 1, 1));
    QCOMPARE(server.view.currentRow(), 0);
    // One backup is made per run, named by the fixed prefix followed by backupTimeText of the
    // clock's time.
    QCOMPARE(server.backups(), QStringList{QStringLiteral("排序_") + backupTimeText(kNow)});
    QVERIFY(!server.progress.isEmpty());
    // The final report must have done equal to total.
    QCOMPARE(server.progress.last().first, server.progress.last().second);
}

void TestRenumber::searchAndCategoryFilterPutBack()
{
    Server server;
    QVERIFY(server.make(GameTable::Item, KeyStyle::UniqueBesideRowid, {30, 20, 10}));
    // r0 and r2 are weapons (the category); the search shows r2 only.
    QVERIFY(test::makeDatabase(server.file, QStringLiteral("UPDATE item SET StdMode=5 WHERE Name IN ('r0','r2');")) != QString());
    QVERIFY(server.view.refresh());
    const QString category = QStringLiteral("StdMode=5");
    // The category filter is also the one stored in setup.FieldSeach; that sets it apart from the
    // duplicate filter in the next test, which stays in force.
    server.setup.FieldSeach = category;
    QVERIFY(server.view.setFilter(category));
    QVERIFY(server.view.setFiltered(true));
    QVERIFY(server.view.setSearch(QStringLiteral("r2")));
    QCOMPARE(server.view.recordCount(), 1);

    QVERIFY(server.run().done);
    // All three rows are renumbered in stored order, though the search showed only r2, so neither
    // the search nor the category limited the run.
    QCOMPARE(server.stored(), (QStringList{QStringLiteral("r0 0 Item_0 integer"), QStringLiteral("r1 1 Item_1 integer"),
                                           QStringLiteral("r2 2 Item_2 integer")}));
    QCOMPARE(server.view.searchText(), QStringLiteral("r2"));
    QCOMPARE(server.view.filter(), category);
    QVERIFY(server.view.isFiltered());
    QCOMPARE(server.view.recordCount(), 1);
    // After the run the search and category are restored, and the single row shown, r2, now shows
    // its new number 2.
    QCOMPARE(server.view.text(0, 0), QStringLiteral("2"));
}

void TestRenumber::duplicateFilterRenumbersShownRowsOnly()
{
    // A duplicate filter on the monster view stays in force; the hidden row keeps its number.
    Server server;
    // The filter shows r0 and r2 only; r1, holding 5, is hidden.
    QVERIFY(server.make(GameTable::Monster, KeyStyle::UniqueBesideRowid, {200007, 5, 200003}));
    const QString duplicates = QStringLiteral("Name='r0' or Name='r2'");
    QVERIFY(server.view.setFilter(duplicates));
    QVERIFY(server.view.setFiltered(true));

    QVERIFY(server.run().done);
    // Only the shown rows get numbers, 200007 and 200003 becoming 200000 and 200001, while hidden
    // r1 keeps 5 and its ClassName old.
    QCOMPARE(server.stored(), (QStringList{QStringLiteral("r0 200000 mon_200000 integer"),
                                           QStringLiteral("r1 5 old integer"),
                                           QStringLiteral("r2 200001 mon_200001 integer")}));
    QCOMPARE(server.view.filter(), duplicates);
    QCOMPARE(server.view.recordCount(), 2);
}

void TestRenumber::hiddenRowHoldingNewNumberRefuses()
{
    Server server;
    // Only r0 and r2 are shown, so they would take 0 and 1, but 1 is held by the hidden r1.
    QVERIFY(server.make(GameTable::Item, KeyStyle::UniqueBesideRowid, {7, 1, 8}));
    QVERIFY(server.view.setFilter(QStringLiteral("Name='r0' or Name='r2'")));
    QVERIFY(server.view.setFiltered(true));
    const QStringList before = server.stored();

    const TableRunResult result = server.run();
    QVERIFY(!result.done);
    // The refusal leaves every row as it was, and its text is both the one prompt shown and the
    // result's failure.
    QCOMPARE(server.stored(), before);
    QCOMPARE(server.prompter.texts().size(), 1);
    QCOMPARE(result.failure, server.prompter.texts().first());
    // The row in the way is named by its stored ClassID and its name.
    QVERIFY2(result.failure.contains(QStringLiteral("ClassID 1（r1）")), qPrintable(result.failure));
    // The backup is still made, so it must come before the check that refuses.
    QCOMPARE(server.backups(), QStringList{QStringLiteral("排序_") + backupTimeText(kNow)});
    QCOMPARE(server.view.recordCount(), 2);
}

void TestRenumber::refusedRowRollsBackEverything()
{
    Server server;
    // The trigger aborts the update that would set ClassName to Item_2; that is r2's new number,
    // since 3, 2, 1, 0 become 0, 1, 2, 3.
    QVERIFY(server.make(GameTable::Item, KeyStyle::UniqueBesideRowid, {3, 2, 1, 0},
                        QStringLiteral("CREATE TRIGGER guard BEFORE UPDATE OF ClassName ON item "
                                       "WHEN NEW.ClassName = 'Item_2' BEGIN SELECT RAISE(ABORT, 'row is locked'); END;")));
    QVERIFY(server.view.setSearch(QStringLiteral("r")));
    const QStringList before = server.stored();

    const TableRunResult result = server.run();
    QVERIFY(!result.done);
    QCOMPARE(server.stored(), before);
    // The message names r2 by its ClassID before the run, 1, and carries SQLite's abort text.
    const QString expected = refusedRunMessage(QStringLiteral("ClassID 1（r2）"), QStringLiteral("row is locked"));
    QCOMPARE(server.prompter.texts(), QStringList{expected});
    QCOMPARE(result.failure, expected);
    // The view was re-read and its search is back; the connection takes new work.
    QCOMPARE(server.view.searchText(), QStringLiteral("r"));
    QCOMPARE(server.view.text(0, 0), QStringLiteral("3"));
    // BEGIN IMMEDIATE fails if a transaction is still open on this connection, so success shows
    // the failed run ended its transaction.
    QVERIFY(server.connection.exec(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")));
    // The refused run still leaves its one backup behind.
    QCOMPARE(server.backups().size(), 1);
}

void TestRenumber::emptyTableStillBacksUp()
{
    Server server;
    // No rows at all still count as a finished run, with the usual prompt and a backup.
    QVERIFY(server.make(GameTable::Skill, KeyStyle::IntegerPrimaryKey, {}));
    QVERIFY(server.run().done);
    QCOMPARE(server.prompter.texts(), QStringList{QStringLiteral("排序完成！")});
    QCOMPARE(server.backups(), QStringList{QStringLiteral("排序_") + backupTimeText(kNow)});
}

// A backup folder that is a link out of the root is not written to, and nothing is renumbered.
void TestRenumber::backupFolderOutOfTheRootRefuses()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#endif
    Server server;
    QVERIFY(server.make(GameTable::Item, KeyStyle::IntegerPrimaryKey, {5, 9}));
    QTemporaryDir outside;
    // Back becomes a symbolic link to a directory outside the server root.
    QVERIFY(QFile::link(outside.path(), server.dir.filePath(QStringLiteral("Mud2/DB/Back"))));
    const QStringList before = server.stored();

    const TableRunResult result = server.run();
    QVERIFY(!result.done);
    QCOMPARE(server.stored(), before);
    QCOMPARE(server.prompter.texts(), QStringList{result.failure});
    // The failure begins with the backup-failure prefix and gives outsideRootReason as its cause.
    QVERIFY2(result.failure.startsWith(QStringLiteral("无法备份数据库：")) && result.failure.contains(outsideRootReason()),
             qPrintable(result.failure));
    // Nothing was written through the link.
    QVERIFY(QDir(outside.path()).isEmpty());
}

#ifdef Q_OS_UNIX
void TestRenumber::runStoppedHalfwayLeavesTableAsBefore()
{
    // Large enough for progress reports between the phases; stopped at the second one, after
    // every row was moved aside and before any got its final number.
    QList<qint64> ids;
    // 5000 ids, from 4999 down to 0, so every new number is held by a row further down before the
    // run moves it.
    for (qint64 id = 4999; id >= 0; --id)
        ids << id;
    Server server;
    QVERIFY(server.make(GameTable::Item, KeyStyle::UniqueBesideRowid, ids));
    const QStringList before = server.stored();
    // The run goes in a child process so it can be cut off partway while the test keeps the file
    // to check.
    const int status = test::runInChild([&] {
        int reports = 0;
        TableWork work{server.connection, server.view, server.table, server.setup, server.clock, server.prompter,
                       [&](int, int) {
                           // The second progress report stops the child while it is still inside
                           // RenumberTable.
                           if (++reports == 2)
                               test::stopChildNow();
                       }};
        RenumberTable(work);
        // Reached only if RenumberTable returns; the test expects status 0.
        return 1;
    });
    QCOMPARE(status, 0);
    // The file read back after the child stopped must match the rows before the run.
    QCOMPARE(server.stored(), before);
}
#endif

QTEST_GUILESS_MAIN(TestRenumber)
#include "tst_renumber.moc"
