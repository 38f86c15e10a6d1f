/*
 * Tests the batch change helpers. batchSequence turns a base and increment into value texts, and
 * batchSelectionRefusal decides from a column's declared type and the selected column range
 * whether a batch change may run. ApplyBatchValues writes those texts into chosen view rows of one
 * column through TableWork. The write tests open a real item table through OpenTable and compare
 * the database, the view and the prompter after each run: success shows nothing, and a value the
 * column cannot hold or a row the database refuses leaves every row as it was.
 */
#include "db/rowset.h"
#include "fixtures/opentable.h"
#include "tables/batchchange.h"

#include <QTest>

using namespace selvin;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds count rows with ClassID 0 to count-1, names 物品0 upward and StdMode and Weight set to 1,
// so "Weight <> 1" finds exactly the rows a batch changed.
QList<test::RowValues> items(int count)
{
    QList<test::RowValues> rows;
    for (int i = 0; i < count; ++i) {
        rows << test::RowValues{{QStringLiteral("ClassID"), QString::number(i)},
                                {QStringLiteral("Name"), QStringLiteral("物品%1").arg(i)},
                                {QStringLiteral("StdMode"), QStringLiteral("1")},
                                {QStringLiteral("Weight"), QStringLiteral("1")}};
    }
    return rows;
}

} // namespace

class TestBatchChange : public QObject {
    Q_OBJECT

private slots:
    void sequenceStepsFromTheWrittenText_data();
    void sequenceStepsFromTheWrittenText();
    void selectionRefusals_data();
    void selectionRefusals();
    void writesTheSelectedRowsTopToBottom();
    void valueTheColumnCannotHoldWritesNothing();
    void refusedRowRollsTheBatchBack();
};

void TestBatchChange::sequenceStepsFromTheWrittenText_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("increment");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("10 by 5") << 10.0 << 5.0 << QStringList{u"10"_s, u"15"_s, u"20"_s, u"25"_s};
    QTest::newRow("no increment") << 10.0 << 0.0 << QStringList{u"10"_s, u"10"_s, u"10"_s, u"10"_s};
    // A negative increment counts down: 100, 70, 40, 10.
    QTest::newRow("100 down by 30") << 100.0 << -30.0 << QStringList{u"100"_s, u"70"_s, u"40"_s, u"10"_s};
    // Each step starts from the 15-digit text of the one before, not from the exact sum.
    QTest::newRow("steps from the text") << 999999999999999.0 << 1.0
                                         << QStringList{u"999999999999999"_s, u"1E15"_s, u"1E15"_s, u"1E15"_s};
}

void TestBatchChange::sequenceStepsFromTheWrittenText()
{
    QFETCH(double, base);
    QFETCH(double, increment);
    QFETCH(QStringList, values);
    // The number of expected texts sets how many values are asked for.
    QCOMPARE(batchSequence(base, increment, int(values.size())), values);
}

void TestBatchChange::selectionRefusals_data()
{
    const QString notNumber = QStringLiteral("该功能仅可修改数值");
    const QString notOneColumn = QStringLiteral("该功能仅可修改单列数据(需框选单列1个以上数据)");
    QTest::addColumn<QString>("declaredType");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("refusal");
    // The 8-, 16- and 32-bit integer types and REAL pass with no refusal.
    QTest::newRow("8-bit") << u"TINYINT"_s << 4 << 4 << QString();
    QTest::newRow("16-bit") << u"SMALLINT"_s << 4 << 4 << QString();
    QTest::newRow("32-bit") << u"INTEGER"_s << 4 << 4 << QString();
    QTest::newRow("double") << u"REAL"_s << 4 << 4 << QString();
    QTest::newRow("text") << u"VARCHAR(50)"_s << 4 << 4 << notNumber;
    // BIGINT, NUMERIC, dates and blobs are all refused as not numeric, the same as text.
    QTest::newRow("64-bit") << u"BIGINT"_s << 4 << 4 << notNumber;
    QTest::newRow("currency") << u"NUMERIC(10,2)"_s << 4 << 4 << notNumber;
    QTest::newRow("date") << u"DATETIME"_s << 4 << 4 << notNumber;
    QTest::newRow("blob") << u"BLOB"_s << 4 << 4 << notNumber;
    // A numeric column spanning two selected columns is refused for not being a single column.
    QTest::newRow("two columns") << u"INTEGER"_s << 4 << 5 << notOneColumn;
    // With a text column focused, the type refusal is given even though two columns are selected.
    QTest::newRow("two columns, text focused") << u"TEXT"_s << 4 << 5 << notNumber;
}

void TestBatchChange::selectionRefusals()
{
    QFETCH(QString, declaredType);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QString, refusal);
    // The value kind is derived from the declared type text, as a column read from the table would
    // carry it.
    const RowSetColumn column{QStringLiteral("Weight"), declaredType, valueKindOf(declaredType)};
    QCOMPARE(batchSelectionRefusal(column, left, right), refusal);
}

void TestBatchChange::writesTheSelectedRowsTopToBottom()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, items(10)));
    QVERIFY(t.view.setSearch(QStringLiteral("物品"))); // rows as shown are what is selected
    // With ClassID 3 to 9 shown, view row 1 is ClassID 4, which is how rows 1 to 4 reach ClassID 4
    // to 7.
    QVERIFY(t.view.setFilter(QStringLiteral("ClassID >= 3")));
    QVERIFY(t.view.setFiltered(true));
    const int weight = t.view.columnIndex(QStringLiteral("Weight"));
    TableWork work = t.work(GameTable::Item);
    const TableRunResult result =
        ApplyBatchValues(work, weight, {1, 2, 3, 4}, batchSequence(100, -30, 4)); // ClassID 4..7
    QVERIFY2(result.done, qPrintable(result.failure));
    // Only the rows whose Weight moved from 1 are listed, so untouched rows would show up as
    // missing.
    QCOMPARE(t.rows(QStringLiteral("select ClassID, Weight from item where Weight <> 1 order by ClassID")),
             (QList<QStringList>{{u"4"_s, u"100"_s}, {u"5"_s, u"70"_s}, {u"6"_s, u"40"_s}, {u"7"_s, u"10"_s}}));
    QCOMPARE(t.view.text(1, weight), QStringLiteral("100")); // the view is re-read
    // A successful run shows no message.
    QVERIFY(t.prompter.shown().isEmpty());
}

void TestBatchChange::valueTheColumnCannotHoldWritesNothing()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, items(5)));
    const int stdMode = t.view.columnIndex(QStringLiteral("StdMode")); // TINYINT
    TableWork work = t.work(GameTable::Item);
    // The sequence is 150, 200, 250, 300 for ClassID 0 to 3; 300 is the first value too large for
    // TINYINT.
    const TableRunResult result = ApplyBatchValues(work, stdMode, {0, 1, 2, 3}, batchSequence(150, 50, 4));
    QVERIFY(!result.done);
    QVERIFY2(result.failure.contains(QStringLiteral("“250”")) == false, "250 fits: the first misfit is 300");
    QVERIFY(result.failure.contains(QStringLiteral("“300”")));
    // The message names the offending row by its ClassID and name.
    QVERIFY(result.failure.contains(QStringLiteral("ClassID 3（物品3）")));
    QCOMPARE(t.prompter.texts(), QStringList{result.failure});
    // No row changed, not even the three whose values fit.
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item where StdMode <> 1")), QList<QStringList>{{u"0"_s}});
}

void TestBatchChange::refusedRowRollsTheBatchBack()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, items(5)));
    // The sequence 10, 15, 20, 25 hits this trigger on the fourth row, ClassID 3.
    QVERIFY(t.connection.exec(QStringLiteral(
        "CREATE TRIGGER no25 BEFORE UPDATE OF Weight ON item WHEN new.Weight = 25 "
        "BEGIN SELECT RAISE(ABORT, 'weight 25 is not allowed'); END")));
    const int weight = t.view.columnIndex(QStringLiteral("Weight"));
    TableWork work = t.work(GameTable::Item);
    const TableRunResult result = ApplyBatchValues(work, weight, {0, 1, 2, 3}, batchSequence(10, 5, 4));
    QVERIFY(!result.done);
    QVERIFY(result.failure.contains(QStringLiteral("ClassID 3（物品3）")));
    QVERIFY(result.failure.contains(QStringLiteral("weight 25 is not allowed")));
    // The three updates before the refusal were rolled back as well.
    QCOMPARE(t.rows(QStringLiteral("select count(*) from item where Weight <> 1")), QList<QStringList>{{u"0"_s}});
    // The view still shows the value read before the run.
    QCOMPARE(t.view.text(0, weight), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestBatchChange)
#include "tst_batchchange.moc"
