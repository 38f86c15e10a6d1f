/*
 * Tests CopyDatas, which inserts a copy of the view's current row with the next free ClassID. Each
 * test opens a table through test::OpenTable, runs the copy with the TableWork it provides, then
 * reads the file back with SQL and checks the view. The expected key is the table's base plus its
 * full row count: 100 for items 0 to 99, 200003 for three monsters, 100010 for ten skills. The
 * copy gets ClassName from that key and an asterisk after its name. The tests also cover how the
 * new row enters the view: it is inserted into the grid without a re-read unless its key sorts
 * below stored ones, and the source row stays current.
 */
#include "fixtures/opentable.h"
#include "tables/rowduplication.h"

#include "db/rowsetmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// Rows keyed first to first + count - 1, each with ClassName x and, in nameColumn, a name ending
// in its index from 0.
QList<test::RowValues> numbered(int first, int count, const QString &nameColumn = QStringLiteral("Name"))
{
    QList<test::RowValues> rows;
    for (int i = 0; i < count; ++i) {
        rows << test::RowValues{{QStringLiteral("ClassID"), QString::number(first + i)},
                                {QStringLiteral("ClassName"), QStringLiteral("x")},
                                {nameColumn, QStringLiteral("物品%1").arg(i)}};
    }
    return rows;
}

} // namespace

class TestRowDuplication : public QObject {
    Q_OBJECT

private slots:
    void copiesTheCurrentRowWithTheNextKey();
    void keyCountsEveryRowWhateverTheFilter();
    void keysOfEachTable_data();
    void keysOfEachTable();
    void takenKeyAddsNothing();
    void emptyViewDoesNothing();
    void newRowJoinsTheViewUnread_data();
    void newRowJoinsTheViewUnread();
};

void TestRowDuplication::copiesTheCurrentRowWithTheNextKey()
{
    test::OpenTable t;
    // Row 42 gets a name and an integer Weight, and row 43 a name with a quote and a NULL Weight,
    // so both values must reach the copy.
    QList<test::RowValues> rows = numbered(0, 100);
    rows[42][QStringLiteral("Name")] = QStringLiteral("屠龙");
    rows[42][QStringLiteral("Weight")] = QStringLiteral("7");
    rows[43][QStringLiteral("Name")] = QStringLiteral("O'Brien");
    rows[43][QStringLiteral("Weight")] = QString(); // NULL
    QVERIFY(t.open(GameTable::Item, rows));
    TableWork work = t.work(GameTable::Item);

    QVERIFY(t.view.setCurrentRow(42));
    QVERIFY(CopyDatas(work).done);
    // The copy leaves the cursor on row 42, so the second call copies it again, giving keys 100
    // and 101.
    QCOMPARE(t.view.currentRow(), 42); // the cursor is back on the source row
    QVERIFY(CopyDatas(work).done);
    QVERIFY(t.view.setCurrentRow(43));
    QVERIFY(CopyDatas(work).done);

    // Each copy gets its own key and Item_ name; Weight 7 stays an integer.
    QCOMPARE(t.rows(QStringLiteral("select ClassID, ClassName, Name, typeof(Weight), Weight from item "
                                   "where ClassID >= 100 order by ClassID")),
             (QList<QStringList>{
                 {QStringLiteral("100"), QStringLiteral("Item_100"), QStringLiteral("屠龙*"), QStringLiteral("integer"), QStringLiteral("7")},
                 {QStringLiteral("101"), QStringLiteral("Item_101"), QStringLiteral("屠龙*"), QStringLiteral("integer"), QStringLiteral("7")},
                 // a null is copied as the empty text, as the statement's literals once wrote it
                 {QStringLiteral("102"), QStringLiteral("Item_102"), QStringLiteral("O'Brien*"), QStringLiteral("text"), QString()},
             }));
    // 100 rows plus three copies, all shown after the view is read again.
    QCOMPARE(t.view.recordCount(), 103); // re-read: the new rows are shown
    QVERIFY(t.prompter.shown().isEmpty());
}

void TestRowDuplication::keyCountsEveryRowWhateverTheFilter()
{
    test::OpenTable t;
    // Ten items keyed 0 to 9; the filter and search then show only ClassID 3.
    QVERIFY(t.open(GameTable::Item, numbered(0, 10)));
    QVERIFY(t.view.setFilter(QStringLiteral("ClassID=3")));
    QVERIFY(t.view.setFiltered(true));
    QVERIFY(t.view.setSearch(QStringLiteral("物品3")));
    QCOMPARE(t.view.recordCount(), 1);
    TableWork work = t.work(GameTable::Item);
    // The new key is 10, the count of every stored row, not of the one row shown.
    QVERIFY(CopyDatas(work).done);
    QCOMPARE(t.rows(QStringLiteral("select ClassName, Name from item where ClassID = 10")),
             (QList<QStringList>{{QStringLiteral("Item_10"), QStringLiteral("物品3*")}}));
}

void TestRowDuplication::keysOfEachTable_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QStringList>("added");
    // Three monsters from 200000 give the key 200003; ten skills from 100000 give 100010, with the
    // name in SkillName.
    QTest::newRow("monster") << int(GameTable::Monster) << 200000 << 3 << QStringLiteral("Name")
                             << QStringList{QStringLiteral("200003"), QStringLiteral("mon_200003"), QStringLiteral("物品0*")};
    QTest::newRow("skill") << int(GameTable::Skill) << 100000 << 10 << QStringLiteral("SkillName")
                           << QStringList{QStringLiteral("100010"), QStringLiteral("Skill_100010"), QStringLiteral("物品0*")};
}

void TestRowDuplication::keysOfEachTable()
{
    QFETCH(int, table);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QString, nameColumn);
    QFETCH(QStringList, added);
    test::OpenTable t;
    const auto game = GameTable(table);
    QVERIFY(t.open(game, numbered(first, count, nameColumn)));
    TableWork work = t.work(game);
    QVERIFY(CopyDatas(work).done);
    QCOMPARE(t.rows(QStringLiteral("select ClassID, ClassName, %1 from %2 order by ClassID desc limit 1")
                        .arg(nameColumn, tableName(game))),
             QList<QStringList>{added});
}

void TestRowDuplication::takenKeyAddsNothing()
{
    test::OpenTable t;
    // With keys 1 to 100 the row count is 100, and 100 is already stored.
    QVERIFY(t.open(GameTable::Item, numbered(1, 100))); // 1..100: the next key 100 is taken
    TableWork work = t.work(GameTable::Item);
    QVERIFY(t.view.setCurrentRow(5));
    const TableRunResult result = CopyDatas(work);
    QVERIFY(!result.done);
    // The insert's UNIQUE constraint error is in the failure, while the prompt shown is the fixed
    // advice message.
    QVERIFY(result.failure.contains(QStringLiteral("UNIQUE")));
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("请检查ClassID值是否连贯")});
    // No row is added, and the cursor stays on row 5.
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item")), QList<QStringList>{{QStringLiteral("100")}});
    QCOMPARE(t.view.currentRow(), 5);
}

void TestRowDuplication::emptyViewDoesNothing()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, numbered(0, 2)));
    // The search matches nothing, so there is no current row to copy.
    QVERIFY(t.view.setSearch(QStringLiteral("nothing like this")));
    TableWork work = t.work(GameTable::Item);
    const TableRunResult result = CopyDatas(work);
    QVERIFY(!result.done);
    // Nothing is prompted and no failure text is returned, only done set to false.
    QVERIFY(result.failure.isEmpty());
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item")), QList<QStringList>{{QStringLiteral("2")}});
}

// F1 takes the new row into the view without reading the table again: the grid gets one
// inserted row where a full read would show it (or none when the search or filter hides
// it), the source row still current. A key below the stored ones is read with the table.
void TestRowDuplication::newRowJoinsTheViewUnread_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<int>("insertedRows");
    QTest::newRow("shown last") << QList<int>{0, 1, 2} << QString() << QString()
                                << QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s} << 1;
    QTest::newRow("found by the search") << QList<int>{0, 1, 2} << u"物品1"_s << QString() << QStringList{u"1"_s, u"3"_s} << 1;
    QTest::newRow("hidden by the filter") << QList<int>{0, 1, 2} << QString() << u"ClassID<3"_s
                                          << QStringList{u"0"_s, u"1"_s, u"2"_s} << 0;
    // With four rows the new key is 4, below the stored 100; the expected -1 turns off the signal
    // checks, since this case re-reads the table.
    QTest::newRow("key among the stored") << QList<int>{0, 1, 2, 100} << QString() << QString()
                                          << QStringList{u"0"_s, u"1"_s, u"2"_s, u"4"_s, u"100"_s} << -1;
}

void TestRowDuplication::newRowJoinsTheViewUnread()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, search);
    QFETCH(QString, filter);
    QFETCH(QStringList, shownAfter);
    QFETCH(int, insertedRows);
    QList<test::RowValues> rows;
    for (int key : keys)
        rows << numbered(key, 1).first();
    // Every row from numbered(key, 1) has the same name, so row 1 is renamed for the search to
    // find only it.
    rows[1][u"Name"_s] = u"物品1"_s;
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, rows));
    RowSetModel model(&t.view);
    // The tester checks that each signal the model sends during the copy is consistent with its
    // rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(t.view.setSearch(search));
    QVERIFY(t.view.setFilter(filter));
    QVERIFY(t.view.setFiltered(!filter.isEmpty()));
    // Row 1 is current unless a search is set, which leaves only one row shown, at index 0.
    QVERIFY(t.view.setCurrentRow(search.isEmpty() ? 1 : 0));
    // The bookmark is compared after the copy to show the source row is still current.
    const RowSet::Bookmark source = t.view.bookmark();
    QSignalSpy replaced(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    TableWork work = t.work(GameTable::Item);
    QVERIFY(CopyDatas(work).done);

    QStringList shown;
    for (int r = 0; r < t.view.recordCount(); ++r)
        shown << t.view.text(r, 0);
    QCOMPARE(shown, shownAfter);
    QCOMPARE(t.view.bookmark(), source);
    // Where the new row joined without a re-read, the model must not reset and must announce
    // exactly the expected inserts.
    if (insertedRows >= 0) {
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(inserted.count(), insertedRows);
    }
}

QTEST_GUILESS_MAIN(TestRowDuplication)
#include "tst_rowduplication.moc"
