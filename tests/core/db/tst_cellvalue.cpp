/*
 * Checks the single rule that turns a column's declared type and a typed text into a stored value
 * or a refusal. One data table pairs a declared type, a width flag and a text with the expected
 * result written as one line. valueOrRefusal passes each result through describe, so a value and a
 * refusal are compared as one string. everyWriterTakesTheSameRule reuses the same rows and checks
 * that the grid's setText, importCellOf and suitValueRefusal (where a suit column has that type)
 * accept a text exactly when cellValueOf accepts it.
 */
#include "db/cellvalue.h"
#include "db/rowset.h"
#include "suits/suitediting.h"
#include "suits/suittable.h"
#include "transfer/importfill.h"

#include <QTest>

using namespace selvin;
using namespace Qt::Literals::StringLiterals;

namespace {

// A value as one line: "NULL", "int 5", "real 1.5", "text abc", or the refusal text.
QString describe(const CellValue &value, const QString &declaredType, const QString &text, CellRange range)
{
    // Refused cells are rendered with cellRefusalText under the column name "F", the same name the
    // expected texts in the data table carry. A refusal therefore matches only when both its
    // wording and its arguments match.
    switch (value.kind) {
    case CellValue::Refused:
        return cellRefusalText(u"F"_s, declaredType, text, range);
    case CellValue::Null:
        return u"NULL"_s;
    case CellValue::Integer:
        return u"int "_s + QString::number(value.integer);
    case CellValue::Real:
        return u"real "_s + QString::number(value.real);
    case CellValue::Text:
        return u"text "_s + value.text;
    }
    // Reached only if the kind is none of the five handled cases; the empty string then fails any
    // expected text.
    return {};
}

} // namespace

class TestCellValue : public QObject {
    Q_OBJECT

private slots:
    void valueOrRefusal_data();
    void valueOrRefusal();
    void everyWriterTakesTheSameRule_data() { valueOrRefusal_data(); }
    void everyWriterTakesTheSameRule();
};

void TestCellValue::valueOrRefusal_data()
{
    QTest::addColumn<QString>("declaredType");
    // In valueOrRefusal, true selects CellRange::Declared and false selects CellRange::Stored.
    QTest::addColumn<bool>("declaredWidth"); // the batch change's rule
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // notTaken is the refusal for text the type cannot read at all. outOfRange is the refusal for
    // a number the type reads but cannot hold, with the range text given by the row.
    const auto notTaken = [](const QString &text, const QString &type) {
        return u"“%1”不是字段 F (%2) 可接受的值"_s.arg(text, type);
    };
    const auto outOfRange = [](const QString &text, const QString &range) {
        return u"“%1”超出了字段 F 能存放的数值（%2 的整数）"_s.arg(text, range);
    };
    // SQL whole-number types: any 64-bit number as stored, the named width for the batch change.
    QTest::newRow("INTEGER whole") << u"INTEGER"_s << false << u" 42 "_s << u"int 42"_s;
    QTest::newRow("INTEGER empty is NULL") << u"INTEGER"_s << false << u"  "_s << u"NULL"_s;
    QTest::newRow("INTEGER 64-bit") << u"INTEGER"_s << false << u"9007199254740993"_s << u"int 9007199254740993"_s;
    // 9223372036854775808 is one more than the largest signed 64-bit value, so it is refused as
    // not taken rather than as out of range.
    QTest::newRow("INTEGER past 64 bits") << u"INTEGER"_s << false << u"9223372036854775808"_s
                                          << notTaken(u"9223372036854775808"_s, u"INTEGER"_s);
    QTest::newRow("INT fraction") << u"INT"_s << false << u"1.5"_s << notTaken(u"1.5"_s, u"INT"_s);
    QTest::newRow("INTEGER word") << u"INTEGER"_s << false << u"abc"_s << notTaken(u"abc"_s, u"INTEGER"_s);
    // Under the stored range TINYINT holds 300. The next rows show the declared width narrowing it
    // to 0 to 255.
    QTest::newRow("TINYINT 300 as stored") << u"TINYINT"_s << false << u"300"_s << u"int 300"_s;
    QTest::newRow("TINYINT 255 declared") << u"TINYINT"_s << true << u"255"_s << u"int 255"_s;
    QTest::newRow("TINYINT 300 declared") << u"TINYINT"_s << true << u"300"_s << outOfRange(u"300"_s, u"0 到 255"_s);
    QTest::newRow("TINYINT -1 declared") << u"TINYINT"_s << true << u"-1"_s << outOfRange(u"-1"_s, u"0 到 255"_s);
    // Under the declared width a fraction in a SMALLINT gets the out-of-range text, not the
    // not-taken text that INT gives for 1.5 under the stored range.
    QTest::newRow("SMALLINT fraction declared")
        << u"SMALLINT"_s << true << u"2.5"_s << outOfRange(u"2.5"_s, u"-32768 到 32767"_s);
    QTest::newRow("SMALLINT 40000 declared")
        << u"SMALLINT"_s << true << u"40000"_s << outOfRange(u"40000"_s, u"-32768 到 32767"_s);
    QTest::newRow("INTEGER 32-bit declared")
        << u"INTEGER"_s << true << u"2147483648"_s << outOfRange(u"2147483648"_s, u"-2147483648 到 2147483647"_s);
    // The suit tables' types hold exactly their width either way.
    QTest::newRow("UINT8 256") << u"UINT8"_s << false << u"256"_s << outOfRange(u"256"_s, u"0 到 255"_s);
    QTest::newRow("UINT32 top") << u"UINT32"_s << false << u"4294967295"_s << u"int 4294967295"_s;
    QTest::newRow("UINT32 negative") << u"UINT32"_s << false << u"-5"_s << outOfRange(u"-5"_s, u"0 到 4294967295"_s);
    QTest::newRow("UINT32 above")
        << u"UINT32"_s << false << u"4294967296"_s << outOfRange(u"4294967296"_s, u"0 到 4294967295"_s);
    QTest::newRow("INT32 word") << u"INT32"_s << false << u"x"_s << notTaken(u"x"_s, u"INT32"_s);
    // Real and numeric columns.
    QTest::newRow("REAL fraction") << u"REAL"_s << false << u"1.5"_s << u"real 1.5"_s;
    // A whole number in a REAL column stays real, so describe prints "real 3", not "int 3".
    QTest::newRow("REAL whole is real") << u"REAL"_s << true << u"3"_s << u"real 3"_s;
    QTest::newRow("REAL infinity") << u"REAL"_s << false << u"inf"_s << notTaken(u"inf"_s, u"REAL"_s);
    // A comma decimal is refused like a word. Only a dot separates the fraction.
    QTest::newRow("REAL comma") << u"REAL"_s << false << u"1,5"_s << notTaken(u"1,5"_s, u"REAL"_s);
    // NUMERIC picks the kind from the text: whole text gives an integer and a fraction gives a
    // real.
    QTest::newRow("NUMERIC whole") << u"NUMERIC(10,2)"_s << false << u"7"_s << u"int 7"_s;
    QTest::newRow("NUMERIC fraction") << u"NUMERIC(10,2)"_s << false << u"7.25"_s << u"real 7.25"_s;
    // Text columns keep the text exactly, spaces and all.
    QTest::newRow("VARCHAR spaces kept") << u"VARCHAR(20)"_s << false << u" 木剑 "_s << u"text  木剑 "_s;
    // A null text in a TEXT column is an empty text value, while blank text in an INTEGER column
    // is NULL.
    QTest::newRow("TEXT empty is text") << u"TEXT"_s << false << QString() << u"text "_s;
    QTest::newRow("no type takes text") << QString() << false << u"12"_s << u"text 12"_s;
}

void TestCellValue::valueOrRefusal()
{
    QFETCH(QString, declaredType);
    QFETCH(bool, declaredWidth);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Maps the boolean data column onto the enum that cellValueOf and cellRefusalText take.
    const CellRange range = declaredWidth ? CellRange::Declared : CellRange::Stored;
    QCOMPARE(describe(cellValueOf(declaredType, text, range), declaredType, text, range), expected);
}

// The grid's editing, the import and the suit editor accept and refuse alike.
void TestCellValue::everyWriterTakesTheSameRule()
{
    QFETCH(QString, declaredType);
    QFETCH(bool, declaredWidth);
    QFETCH(QString, text);
    // The writers below use the stored range, so rows that need the declared width would give a
    // different answer than the single-range cellValueOf used here.
    if (declaredWidth)
        QSKIP("the batch change's rule, shown by its own tests");
    const CellValue value = cellValueOf(declaredType, text);
    // The column is named "F" so that the grid's error text can be compared with cellRefusalText
    // built for "F".
    const RowSetColumn column{u"F"_s, declaredType, valueKindOf(declaredType)};

    RowSet grid(u"grid"_s);
    // A one-row in-memory set with a placeholder "1" provides a current row to edit; the
    // placeholder is replaced by the tested text.
    grid.openMemory({column});
    grid.appendRowTexts({u"1"_s});
    QVERIFY(grid.setCurrentRow(0));
    QString error;
    // setText reports acceptance, and the error string is expected to stay empty whenever the text
    // is accepted.
    QCOMPARE(grid.setText(0, text, &error), !value.refused());
    QCOMPARE(error, value.refused() ? cellRefusalText(u"F"_s, declaredType, text) : QString());

    ImportCell cell;
    QCOMPARE(importCellOf(column, text, &cell), !value.refused());

    // A suit column of the same declared type, where there is one.
    const QList<RowSetColumn> &suits = suitTableColumns();
    // Finds the first suit column with exactly the same declared type. Its distance from the start
    // of the list is the index that suitValueRefusal takes, and an empty refusal means accepted.
    const auto suit = std::find_if(suits.cbegin(), suits.cend(),
                                   [&](const RowSetColumn &c) { return c.declaredType == declaredType; });
    if (suit != suits.cend())
        QCOMPARE(suitValueRefusal(int(suit - suits.cbegin()), text).isEmpty(), !value.refused());
}

QTEST_GUILESS_MAIN(TestCellValue)
#include "tst_cellvalue.moc"
