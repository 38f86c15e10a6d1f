/*
 * Tests RowCondition, which compiles SQL-like condition text against a list of column names and
 * then evaluates it row by row. compile either yields a result that tests false, with an error
 * naming the offending token or column, or a condition that reports the indices it reads through
 * columnsUsed and says through isTrivial whether it holds for every row. A row is matched through
 * two callbacks, one giving a cell's text by column index and one telling whether that cell is
 * NULL. The cases run the real item and suit category conditions against their columns, then pin
 * precedence, numeric and text comparison, NULL handling, error messages and the limits on very
 * long or deeply nested text over a small five-column view.
 */
#include "tables/categories.h"
#include "suits/suitcategories.h"
#include "db/referenceschema.h"
#include "db/rowcondition.h"

#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// Item schema column names in schema order; compile resolves each name in the condition text to
// its index in this list.
QStringList itemColumns()
{
    QStringList names;
    for (const ReferenceColumn &column : referenceColumns(GameTable::Item))
        names << column.name;
    return names;
}

// Columns for the suit conditions; suitCategoryConditionsCompile picks the slots a category should
// read by matching the end of each name against the category caption.
const QStringList suitSlots = {u"衣服"_s, u"武器"_s, u"勋章"_s, u"项链"_s, u"头盔"_s, u"左手镯"_s,
                               u"右手镯"_s, u"左戒指"_s, u"右戒指"_s, u"毒符"_s, u"腰带"_s, u"靴子"_s,
                               u"宝石"_s, u"斗笠"_s, u"军鼓"_s, u"马牌"_s, u"时装"_s};

// Columns of the small view most cases run against; a null QString in a row is NULL.
const QStringList plainColumns = {u"a"_s, u"b"_s, u"c"_s, u"Name"_s, u"Price"_s};
// A null QString, unlike the empty u""_s, marks a NULL cell; the evaluate cases show that the two
// compare differently.
const QString Null;

// Adapts a QStringList row to the two callbacks, which read cells by index only when the condition
// asks for them.
bool matchesRow(const RowCondition &condition, const QStringList &row)
{
    return condition.matches([&](int column) { return QStringView(row.at(column)); },
                             [&](int column) { return row.at(column).isNull(); });
}

// A row of `columns` with the named cells set and every other cell NULL.
QStringList rowOf(const QStringList &columns, const QList<std::pair<QString, QString>> &cells)
{
    // Starts every cell as NULL, then sets the named ones; each name in cells must appear in
    // columns.
    QStringList row;
    for (int k = 0; k < columns.size(); ++k)
        row << Null;
    for (const auto &[name, value] : cells)
        row[columns.indexOf(name)] = value;
    return row;
}

// Maps indices from columnsUsed back to names, keeping their order, so the checks can be written
// with names.
QStringList namesOf(const QList<int> &columns, const QStringList &names)
{
    QStringList result;
    for (int column : columns)
        result << names.at(column);
    return result;
}

} // namespace

class TestRowCondition : public QObject {
    Q_OBJECT

private slots:
    void itemCategoryConditionsCompile();
    void suitCategoryConditionsCompile();
    void bloodStoneCategory_data();
    void bloodStoneCategory();
    void evaluate_data();
    void evaluate();
    void errors_data();
    void errors();
    void columnsUsedAndForms();
    void longGeneratedConditions();
};

// Every item condition resolves its differently cased names to the real columns, alone and
// joined the way the category filter joins them.
void TestRowCondition::itemCategoryConditionsCompile()
{
    const QStringList columns = itemColumns();
    QStringList joined;
    for (const ItemCategory &category : itemCategories()) {
        QString error;
        // Each item category must compile, must read StdMode, and may read nothing besides
        // StdMode, Shape and AniCount.
        const auto condition = RowCondition::compile(category.condition, columns, &error);
        QVERIFY2(condition, qPrintable(category.caption + u": "_s + error));
        const QStringList used = namesOf(condition->columnsUsed(), columns);
        QVERIFY2(used.contains(u"StdMode"_s), qPrintable(category.caption));
        for (const QString &name : used)
            QVERIFY2(QStringList({u"StdMode"_s, u"Shape"_s, u"AniCount"_s}).contains(name), qPrintable(name));
        joined << category.condition;
    }
    // 28 item categories are expected. Their or-join compiles as one condition: StdMode 48 matches
    // at least one category and 99 matches none.
    QCOMPARE(joined.size(), 28);

    const auto all = RowCondition::compile(joined.join(u" or "_s), columns);
    QVERIFY(all);
    QVERIFY(matchesRow(*all, rowOf(columns, {{u"StdMode"_s, u"48"_s}})));
    QVERIFY(!matchesRow(*all, rowOf(columns, {{u"StdMode"_s, u"99"_s}})));
}

// Each suit condition reads exactly the slots its caption stands for.
void TestRowCondition::suitCategoryConditionsCompile()
{
    QCOMPARE(suitCategories().size(), 15);
    for (const SuitCategory &category : suitCategories()) {
        QString error;
        const auto condition = RowCondition::compile(category.condition, suitSlots, &error);
        QVERIFY2(condition, qPrintable(category.caption + u": "_s + error));
        QStringList expected;
        for (const QString &slot : suitSlots) {
            // A slot counts when its name ends with the caption, so one caption can pick several
            // slots. The comparison below also needs columnsUsed in ascending suitSlots order.
            if (slot.endsWith(category.caption))
                expected << slot;
        }
        QCOMPARE(namesOf(condition->columnsUsed(), suitSlots), expected);

        // A slot is filled when it holds a name: NULL and the empty text both count as empty.
        QStringList row = rowOf(suitSlots, {});
        // An all-NULL row fails, then a row with empty text in every chosen slot also fails.
        // Filling only the last chosen slot makes it match, so one filled slot is enough.
        QVERIFY(!matchesRow(*condition, row));
        for (const QString &slot : expected)
            row[suitSlots.indexOf(slot)] = u""_s;
        QVERIFY(!matchesRow(*condition, row));
        row[suitSlots.indexOf(expected.last())] = u"屠龙"_s;
        QVERIFY(matchesRow(*condition, row));
    }
}

void TestRowCondition::bloodStoneCategory_data()
{
    // Category 16 matches StdMode 7 with Shape 1 or 3 but not 0, 4 or 10, and matches StdMode 53
    // only with AniCount 2. A NULL AniCount and any other StdMode fail.
    QTest::addColumn<QString>("stdMode");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("aniCount");
    QTest::addColumn<bool>("expected");

    QTest::newRow("7, shape 1") << u"7"_s << u"1"_s << u"0"_s << true;
    QTest::newRow("7, shape 3") << u"7"_s << u"3"_s << u"9"_s << true;
    QTest::newRow("7, shape 0") << u"7"_s << u"0"_s << u"2"_s << false;
    QTest::newRow("7, shape 4") << u"7"_s << u"4"_s << u"2"_s << false;
    QTest::newRow("53, anicount 2") << u"53"_s << u"9"_s << u"2"_s << true;
    QTest::newRow("53, anicount 4") << u"53"_s << u"2"_s << u"4"_s << false;
    QTest::newRow("53, anicount NULL") << u"53"_s << u"2"_s << Null << false;
    QTest::newRow("other stdmode") << u"8"_s << u"2"_s << u"2"_s << false;
    QTest::newRow("10 is not 1 as text") << u"7"_s << u"10"_s << u"0"_s << false;
}

void TestRowCondition::bloodStoneCategory()
{
    QFETCH(QString, stdMode);
    QFETCH(QString, shape);
    QFETCH(QString, aniCount);
    QFETCH(bool, expected);

    const QStringList columns = itemColumns();
    // The category is chosen by its position in itemCategories, so reordering that list changes
    // which condition this test reads.
    const auto condition = RowCondition::compile(itemCategories().at(16).condition, columns);
    QVERIFY(condition);
    const QStringList row = rowOf(columns, {{u"Name"_s, u"stone"_s}, {u"StdMode"_s, stdMode},
                                            {u"Shape"_s, shape}, {u"AniCount"_s, aniCount}});
    QCOMPARE(matchesRow(*condition, row), expected);
}

void TestRowCondition::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row"); // a, b, c, Name, Price
    QTest::addColumn<bool>("expected");

    // and binds tighter than or
    const QString precedence = u"a=1 or b=2 and c=3"_s;
    // The text parses as a=1 or (b=2 and c=3): with a=0, b=2 and c=0 the and fails, and so does
    // the whole.
    QTest::newRow("precedence: left alone") << precedence << QStringList{u"1"_s, u"0"_s, u"0"_s} << true;
    QTest::newRow("precedence: half of and") << precedence << QStringList{u"0"_s, u"2"_s, u"0"_s} << false;
    QTest::newRow("precedence: whole and") << precedence << QStringList{u"0"_s, u"2"_s, u"3"_s} << true;
    const QString grouped = u"(a=1 or b=2) and c=3"_s;
    QTest::newRow("parentheses: outside fails") << grouped << QStringList{u"1"_s, u"0"_s, u"0"_s} << false;
    QTest::newRow("parentheses: both") << grouped << QStringList{u"1"_s, u"0"_s, u"3"_s} << true;
    QTest::newRow("nested parentheses")
        << u"((a=1) and ((b=2 or c=3)))"_s << QStringList{u"1"_s, u"0"_s, u"3"_s} << true;
    // Keywords and column names match without regard to letter case.
    QTest::newRow("letter case of names and keywords")
        << u"A=1 AND B=2 Or NAME='x'"_s << QStringList{u"1"_s, u"2"_s} << true;
    // Blanks include tab and newline, and may be left out next to parentheses, comparison signs
    // and a closing quote, as in 'x'or.
    QTest::newRow("blanks anywhere")
        << u"\t a >=1 and(b<= 2 )OR\nName='x'or c <> 3"_s << QStringList{u"1"_s, u"2"_s, u"3"_s} << true;
    // Double quotes and square brackets both delimit a column name, which still matches without
    // regard to case: "name" finds Name.
    QTest::newRow("quoted and bracketed names")
        << u"\"name\"='x' and [A]=1"_s << QStringList{u"1"_s, Null, Null, u"x"_s} << true;

    // numbers
    QTest::newRow("numeric, not text order") << u"a<10"_s << QStringList{u"9"_s} << true;
    // Against a number literal the cell is read as a number after trimming, so " 5 " and "5.0"
    // equal 5. A cell of "5x", "abc", empty text or NULL fails every comparison, even <>.
    QTest::newRow("cell with blanks") << u"a=5"_s << QStringList{u" 5 "_s} << true;
    QTest::newRow("cell 5.0 equals 5") << u"a=5"_s << QStringList{u"5.0"_s} << true;
    QTest::newRow("non-numeric cell") << u"a=5"_s << QStringList{u"5x"_s} << false;
    QTest::newRow("non-numeric cell, <>") << u"a<>5"_s << QStringList{u"abc"_s} << false;
    QTest::newRow("empty cell") << u"a<>5"_s << QStringList{u""_s} << false;
    QTest::newRow("NULL cell, <>") << u"a<>5"_s << QStringList{Null} << false;
    QTest::newRow("number <>") << u"a<>5"_s << QStringList{u"6"_s} << true;
    QTest::newRow("decimal >= hit") << u"Price>=1.5"_s << QStringList{Null, Null, Null, Null, u"1.5"_s} << true;
    QTest::newRow("decimal >= miss") << u"Price>=1.5"_s << QStringList{Null, Null, Null, Null, u"1.49"_s} << false;
    QTest::newRow("whole cell, decimal literal") << u"Price>1.5"_s << QStringList{Null, Null, Null, Null, u"2"_s} << true;
    // The cell "-.5" reads as -0.5; literals may carry a sign, stand on the left, and cells may
    // use an exponent, so "1.0e+5" equals 100000.
    QTest::newRow("negative decimal") << u"Price = -0.5"_s << QStringList{Null, Null, Null, Null, u"-.5"_s} << true;
    QTest::newRow("signed literal") << u"a>-1 and b=+3"_s << QStringList{u"-0.5"_s, u"3"_s} << true;
    QTest::newRow("literal on the left") << u"10 > a"_s << QStringList{u"9"_s} << true;
    QTest::newRow("exponent in cell") << u"a=100000"_s << QStringList{u"1.0e+5"_s} << true;
    // 9007199254740993 is 2^53+1 and has no exact double; rounded to double it would equal the
    // cell's 2^53 and the < would fail, so this case holds only when the comparison stays exact.
    QTest::newRow("beyond 2^53 stays exact")
        << u"a<9007199254740993"_s << QStringList{u"9007199254740992.0"_s} << true;

    // texts
    QTest::newRow("doubled quote") << u"Name='O''Neil'"_s << QStringList{Null, Null, Null, u"O'Neil"_s} << true;
    // Inside a literal, a doubled quote is one quote character. Text comparison is exact and
    // case-sensitive, and a number cell against a text literal compares as text: '5' matches 5 but
    // not 5.0.
    QTest::newRow("doubled quote is one") << u"Name='O''Neil'"_s << QStringList{Null, Null, Null, u"O''Neil"_s} << false;
    QTest::newRow("texts are case-sensitive") << u"Name='O''Neil'"_s << QStringList{Null, Null, Null, u"o'neil"_s} << false;
    QTest::newRow("number cell as text") << u"a='5'"_s << QStringList{u"5"_s} << true;
    QTest::newRow("text compare is exact") << u"a='5'"_s << QStringList{u"5.0"_s} << false;
    QTest::newRow("CJK text") << u"Name='木剑'"_s << QStringList{Null, Null, Null, u"木剑"_s} << true;
    // Empty text equals '' and NULL equals nothing; <> '' holds only for a cell that is neither
    // NULL nor empty.
    QTest::newRow("empty equals ''") << u"Name=''"_s << QStringList{Null, Null, Null, u""_s} << true;
    QTest::newRow("NULL is not ''") << u"Name=''"_s << QStringList{} << false;
    QTest::newRow("NULL <> '' is false") << u"Name<>''"_s << QStringList{} << false;
    QTest::newRow("empty <> '' is false") << u"Name<>''"_s << QStringList{Null, Null, Null, u""_s} << false;
    QTest::newRow("filled <> ''") << u"Name<>''"_s << QStringList{Null, Null, Null, u"x"_s} << true;
    // Text orders by code point, so B (U+0042) comes before b (U+0062).
    QTest::newRow("upper before lower") << u"Name<'b'"_s << QStringList{Null, Null, Null, u"B"_s} << true;
    // U+1F600 must sort after U+FF21 even though its first UTF-16 unit, 0xD83D, is below 0xFF21;
    // comparing UTF-16 units directly would put it first.
    QTest::newRow("code point order")
        << u"Name>'\uFF21'"_s << QStringList{Null, Null, Null, u"\U0001F600"_s} << true;

    // column against column
    QTest::newRow("columns numeric") << u"a=b"_s << QStringList{u"5"_s, u"5.0"_s} << true;
    // Two columns compare as numbers when both read as numbers, so 9 < 10; otherwise they compare
    // as case-sensitive text, and NULL on either side fails.
    QTest::newRow("columns numeric order") << u"a<b"_s << QStringList{u"9"_s, u"10"_s} << true;
    QTest::newRow("columns as text") << u"a<b"_s << QStringList{u"b"_s, u"a"_s} << false;
    QTest::newRow("columns text case") << u"a=b"_s << QStringList{u"x"_s, u"X"_s} << false;
    QTest::newRow("columns NULL") << u"a=b"_s << QStringList{} << false;

    // literals only
    QTest::newRow("1=1") << u"1=1"_s << QStringList{} << true;
    // Comparisons between literals also work, and a number against numeric text compares as
    // numbers, so 1 equals '1.0'.
    QTest::newRow("'a'='b'") << u"'a'='b'"_s << QStringList{} << false;
    QTest::newRow("number and numeric text") << u"1='1.0'"_s << QStringList{} << true;

    // Text of only blanks compiles to a condition that holds for every row.
    QTest::newRow("blank text holds") << u"  "_s << QStringList{} << true;

    // or-groups of one column against literals are looked up in a list
    const QString names = u"Name='a' or Name='d' or Name='c' or Name='b' or a=7"_s;
    // The listed values are out of order and followed by a term on another column. Any listed
    // value must hit, a miss must still fall through to a=7, and NULL misses.
    QTest::newRow("text list hit") << names << QStringList{Null, Null, Null, u"c"_s} << true;
    QTest::newRow("text list miss") << names << QStringList{Null, Null, Null, u"e"_s} << false;
    QTest::newRow("text list other term") << names << QStringList{u"7"_s, Null, Null, u"e"_s} << true;
    QTest::newRow("text list NULL") << names << QStringList{} << false;
    // Values match numerically, so 2.50 hits 2.5 and 1.0 hits 1. The text cell x misses, since the
    // Name='x' term reads a different column.
    const QString modes = u"a=41 or a=1 or a=49 or a=2.5 or Name='x'"_s;
    QTest::newRow("number list hit") << modes << QStringList{u"49"_s} << true;
    QTest::newRow("number list decimal hit") << modes << QStringList{u"2.50"_s} << true;
    QTest::newRow("number list 1.0") << modes << QStringList{u"1.0"_s} << true;
    QTest::newRow("number list miss") << modes << QStringList{u"42"_s} << false;
    QTest::newRow("number list text cell") << modes << QStringList{u"x"_s} << false;
}

void TestRowCondition::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QStringList, row);
    QFETCH(bool, expected);

    // Pads short rows with NULL up to the five plainColumns, so data rows list only their leading
    // cells.
    while (row.size() < plainColumns.size())
        row << Null;
    // Seeding the error with stale text checks that a successful compile clears it instead of
    // leaving it as it was.
    QString error = u"stale"_s;
    const auto condition = RowCondition::compile(text, plainColumns, &error);
    QVERIFY2(condition, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(matchesRow(*condition, row), expected);
}

void TestRowCondition::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named"); // what the reason must name

    // Each row holds text that must not compile, plus what the message must contain: the unknown
    // name as written, the offending token, or an unterminated literal from its opening quote
    // onward.
    QTest::newRow("unknown column") << u"a=1 or Stdmod=5"_s << u"Stdmod"_s;
    QTest::newRow("unknown quoted column") << u"[Na me]='x'"_s << u"Na me"_s;
    QTest::newRow("missing )") << u"(a=1 or b=2"_s << u")"_s;
    QTest::newRow("extra )") << u"a=1)"_s << u")"_s;
    QTest::newRow("wrong token before )") << u"(a=1 b=2)"_s << u"b"_s;
    QTest::newRow("empty parentheses") << u"()"_s << u")"_s;
    QTest::newRow("dangling and") << u"a=1 and"_s << u"and"_s;
    QTest::newRow("dangling or") << u"a=1 OR "_s << u"OR"_s;
    QTest::newRow("dangling comparison") << u"a="_s << u"="_s;
    QTest::newRow("or or") << u"a=1 or or b=2"_s << u"or"_s;
    QTest::newRow("two comparisons") << u"a=1 b=2"_s << u"b"_s;
    QTest::newRow("no comparison") << u"a"_s << u"a"_s;
    QTest::newRow("double =") << u"a==1"_s << u"="_s;
    QTest::newRow("unterminated string") << u"Name='abc"_s << u"'abc"_s;
    QTest::newRow("unterminated string, doubled quote") << u"Name='it''s"_s << u"'it''s"_s;
    QTest::newRow("unterminated name") << u"\"Name=1"_s << u"\"Name=1"_s;
    // 5abc is reported as one bad token, and != is not an operator, so the message names the !.
    QTest::newRow("number glued to a word") << u"a=5abc"_s << u"5abc"_s;
    QTest::newRow("unknown character") << u"a!=1"_s << u"!"_s;
    QTest::newRow("lone sign") << u"a=-"_s << u"-"_s;
    // A keyword cannot begin an expression.
    QTest::newRow("keyword at the start") << u"and a=1"_s << u"and"_s;
}

void TestRowCondition::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, named);

    QString error;
    // Only the presence of the named piece is checked, not the rest of the wording.
    QVERIFY(!RowCondition::compile(text, plainColumns, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

void TestRowCondition::columnsUsedAndForms()
{
    // This parses as c=1 or (NAME=a and c<>'x'), where a is a column, not text. The columns read
    // are c=2, Name=3 and a=0, returned sorted with the repeated c listed once.
    const auto condition = RowCondition::compile(u"c=1 or NAME=a and c<>'x'"_s, plainColumns);
    QVERIFY(condition);
    QCOMPARE(condition->columnsUsed(), (QList<int>{0, 2, 3}));
    QVERIFY(!condition->isTrivial());

    // The default condition and blank text hold for every row and read nothing.
    const RowCondition always;
    // A default-constructed condition is trivial and reads no columns.
    QVERIFY(always.isTrivial());
    QVERIFY(always.columnsUsed().isEmpty());
    // Empty text with an empty column list still compiles, to a trivial condition.
    const auto blank = RowCondition::compile(u""_s, {});
    QVERIFY(blank && blank->isTrivial());

    // The lambda form reads the same cells as the std::function form.
    const QStringList row = {u"1"_s, u"0"_s, u"1"_s, u"a"_s, Null};
    // reads counts only text fetches, not NULL checks. With c set to 1 the first or-term holds, so
    // a single fetch is expected.
    int reads = 0;
    const bool viaLambdas = condition->matchesRow(
        [&](int column) { ++reads; return QStringView(row.at(column)); },
        [&](int column) { return row.at(column).isNull(); });
    QVERIFY(viaLambdas);
    QCOMPARE(viaLambdas, matchesRow(*condition, row));
    QCOMPARE(reads, 1); // or stops at the first term that holds
}

// Duplicate filters join one term per duplicated value; generated text must neither blow the
// stack nor crawl.
void TestRowCondition::longGeneratedConditions()
{
    // 5000 or-terms on Name; n4321 must hit and n5000, one past the last term, must miss.
    QStringList terms;
    for (int k = 0; k < 5000; ++k)
        terms << u"Name='n%1'"_s.arg(k);
    const auto chain = RowCondition::compile(terms.join(u" or "_s), plainColumns);
    QVERIFY(chain);
    QVERIFY(matchesRow(*chain, {Null, Null, Null, u"n4321"_s, Null}));
    QVERIFY(!matchesRow(*chain, {Null, Null, Null, u"n5000"_s, Null}));

    // Wraps a=1 in depth pairs of parentheses, so nested(2) gives ((a=1)).
    const auto nested = [](int depth) {
        return QString(depth, u'(') + u"a=1"_s + QString(depth, u')');
    };
    // 100 levels compile, while 100000 levels must be refused with a message instead of
    // overflowing the stack.
    QVERIFY(RowCondition::compile(nested(100), plainColumns));
    QString error;
    QVERIFY(!RowCondition::compile(nested(100000), plainColumns, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestRowCondition)
#include "tst_rowcondition.moc"
