#include "fixtures/opentable.h"
#include "tables/rowduplication.h"

#include <QTest>

using namespace selvin;

namespace {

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
};

void TestRowDuplication::copiesTheCurrentRowWithTheNextKey()
{
    test::OpenTable t;
    QList<test::RowValues> rows = numbered(0, 100);
    rows[42][QStringLiteral("Name")] = QStringLiteral("屠龙");
    rows[42][QStringLiteral("Weight")] = QStringLiteral("7");
    rows[43][QStringLiteral("Name")] = QStringLiteral("O'Brien");
    rows[43][QStringLiteral("Weight")] = QString(); // NULL
    QVERIFY(t.open(GameTable::Item, rows));
    TableWork work = t.work(GameTable::Item);

    QVERIFY(t.view.setCurrentRow(42));
    QVERIFY(CopyDatas(work).done);
    QCOMPARE(t.view.currentRow(), 42); // the cursor is back on the source row
    QVERIFY(CopyDatas(work).done);
    QVERIFY(t.view.setCurrentRow(43));
    QVERIFY(CopyDatas(work).done);

    QCOMPARE(t.rows(QStringLiteral("select ClassID, ClassName, Name, typeof(Weight), Weight from item "
                                   "where ClassID >= 100 order by ClassID")),
             (QList<QStringList>{
                 {QStringLiteral("100"), QStringLiteral("Item_100"), QStringLiteral("屠龙*"), QStringLiteral("integer"), QStringLiteral("7")},
                 {QStringLiteral("101"), QStringLiteral("Item_101"), QStringLiteral("屠龙*"), QStringLiteral("integer"), QStringLiteral("7")},
                 // a null is copied as the empty text, as the statement's literals once wrote it
                 {QStringLiteral("102"), QStringLiteral("Item_102"), QStringLiteral("O'Brien*"), QStringLiteral("text"), QString()},
             }));
    QCOMPARE(t.view.recordCount(), 103); // re-read: the new rows are shown
    QVERIFY(t.prompter.shown().isEmpty());
}

void TestRowDuplication::keyCountsEveryRowWhateverTheFilter()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, numbered(0, 10)));
    QVERIFY(t.view.setFilter(QStringLiteral("ClassID=3")));
    QVERIFY(t.view.setFiltered(true));
    QVERIFY(t.view.setSearch(QStringLiteral("物品3")));
    QCOMPARE(t.view.recordCount(), 1);
    TableWork work = t.work(GameTable::Item);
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
    QVERIFY(t.open(GameTable::Item, numbered(1, 100))); // 1..100: the next key 100 is taken
    TableWork work = t.work(GameTable::Item);
    QVERIFY(t.view.setCurrentRow(5));
    const TableRunResult result = CopyDatas(work);
    QVERIFY(!result.done);
    QVERIFY(result.failure.contains(QStringLiteral("UNIQUE")));
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("请检查ClassID值是否连贯")});
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item")), QList<QStringList>{{QStringLiteral("100")}});
    QCOMPARE(t.view.currentRow(), 5);
}

void TestRowDuplication::emptyViewDoesNothing()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, numbered(0, 2)));
    QVERIFY(t.view.setSearch(QStringLiteral("nothing like this")));
    TableWork work = t.work(GameTable::Item);
    const TableRunResult result = CopyDatas(work);
    QVERIFY(!result.done);
    QVERIFY(result.failure.isEmpty());
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item")), QList<QStringList>{{QStringLiteral("2")}});
}

QTEST_GUILESS_MAIN(TestRowDuplication)
#include "tst_rowduplication.moc"
