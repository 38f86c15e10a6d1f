/*
 * Tests the text helpers for splitting off tokens, taking bracketed text, comparing prefixes,
 * trimming blanks, clamping numbers and filling in empty strings. Each helper has a _data slot of
 * named rows and a slot that applies it to every row with QCOMPARE. The row names state the rule
 * each row fixes: which separators are eaten, which characters fold or trim, the length limit of
 * NextToken, and how ClampRound rounds and saturates.
 */
#include "common/texthelpers.h"

#include <QTest>

#include <limits>

using namespace selvin;

class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void nextToken_data();
    void nextToken();
    void nextTokenWalksARateLine();
    void extractBetween_data();
    void extractBetween();
    void sameTextPrefix_data();
    void sameTextPrefix();
    void trimBlanks_data();
    void trimBlanks();
    void clampInt_data();
    void clampInt();
    void clampRound_data();
    void clampRound();
    void ifEmpty();
};

void TestTextHelpers::nextToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");

    const QString rate = QStringLiteral("/ \t");
    // Leading separators are skipped, then the token runs to the next separator and only that one
    // is eaten: "  100/ 2 x" gives "100" and " 2 x".
    QTest::newRow("leading blanks, one separator eaten")
        << QStringLiteral("  100/ 2 x") << rate << QStringLiteral("100") << QStringLiteral(" 2 x");
    // With nothing but separators both token and rest are empty.
    QTest::newRow("only separators") << QStringLiteral("///") << rate << QString() << QString();
    QTest::newRow("empty") << QString() << rate << QString() << QString();
    QTest::newRow("token to the end") << QStringLiteral("  abc") << rate << QStringLiteral("abc") << QString();
    QTest::newRow("separator at the very end")
        << QStringLiteral("abc/") << rate << QStringLiteral("abc") << QString();
    QTest::newRow("tab ends the token")
        << QStringLiteral("1\t\t金创药") << rate << QStringLiteral("1") << QStringLiteral("\t金创药");
    // Only ',' separates here, so the blanks belong to the token.
    QTest::newRow("blanks kept when blank is no separator")
        << QStringLiteral(" a b ,c") << QStringLiteral(",") << QStringLiteral(" a b ") << QStringLiteral("c");
    // Separators before the token collapse, but after it only one is eaten: ",,x,,y" gives "x" and
    // ",y".
    QTest::newRow("leading separators collapse")
        << QStringLiteral(",,x,,y") << QStringLiteral(",") << QStringLiteral("x") << QStringLiteral(",y");
    // With no separators the whole text is the token, blanks included.
    QTest::newRow("no separators given")
        << QStringLiteral(" a/b ") << QString() << QStringLiteral(" a/b ") << QString();
    // 20476 x's plus "/y" make 20478 characters and split normally; one more x makes 20479 and
    // both parts come back empty.
    QTest::newRow("20478 characters still cut")
        << QString(20476, u'x') + QStringLiteral("/y") << rate << QString(20476, u'x') << QStringLiteral("y");
    QTest::newRow("20479 characters refused")
        << QString(20477, u'x') + QStringLiteral("/y") << rate << QString() << QString();
}

void TestTextHelpers::nextToken()
{
    QFETCH(QString, text);
    QFETCH(QString, separators);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    const TokenSplit split = NextToken(text, separators);
    QCOMPARE(split.token, token);
    QCOMPARE(split.rest, rest);
}

// How drop files use it: numerator, denominator, then the untouched item part.
void TestTextHelpers::nextTokenWalksARateLine()
{
    const QString rate = QStringLiteral("/ \t");
    const TokenSplit first = NextToken(QStringLiteral("1/50\t 屠龙 # 备注"), rate);
    // The first call took "1" and ate the '/'; this one takes "50" and eats the tab, leaving " 屠龙
    // # 备注" with its leading blank.
    const TokenSplit second = NextToken(first.rest, rate);
    QCOMPARE(first.token, QStringLiteral("1"));
    QCOMPARE(second.token, QStringLiteral("50"));
    QCOMPARE(second.rest, QStringLiteral(" 屠龙 # 备注"));
}

void TestTextHelpers::extractBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("rest");

    // inner is the text between the first '[' and the next ']', rest what follows that ']'.
    QTest::newRow("include reference") << QStringLiteral("#CALL [a\\b.txt] x")
                                       << QStringLiteral("a\\b.txt") << QStringLiteral(" x");
    // Without a closing bracket inner is empty and rest starts at the '['.
    QTest::newRow("no closing bracket") << QStringLiteral("#CALL [a.txt") << QString()
                                        << QStringLiteral("[a.txt");
    QTest::newRow("first pair wins") << QStringLiteral("[a]]b[c]") << QStringLiteral("a")
                                     << QStringLiteral("]b[c]");
    // A ']' before any '[' is passed over: "x]y[z]" gives "z" and an empty rest.
    QTest::newRow("close before open is ignored") << QStringLiteral("x]y[z]") << QStringLiteral("z")
                                                  << QString();
    QTest::newRow("empty brackets") << QStringLiteral("[]") << QString() << QString();
    // Without an opening bracket both parts are empty, the text is not kept.
    QTest::newRow("no opening bracket") << QStringLiteral("#CALL a.txt]") << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("just the opening bracket") << QStringLiteral("[") << QString() << QStringLiteral("[");
    QTest::newRow("one other character") << QStringLiteral("]") << QString() << QString();
}

void TestTextHelpers::extractBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, inner);
    QFETCH(QString, rest);
    const BetweenSplit split = ExtractBetween(text, u'[', u']');
    QCOMPARE(split.inner, inner);
    QCOMPARE(split.rest, rest);
}

void TestTextHelpers::sameTextPrefix_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("same");

    const QString call = QStringLiteral("#CALL");
    // Compares the first n characters, folding only ASCII letters.
    QTest::newRow("case folded") << QStringLiteral("#call [x]") << call << 5 << true;
    // An n of zero or below gives false, not a match of nothing.
    QTest::newRow("n = 0") << QStringLiteral("#call [x]") << call << 0 << false;
    QTest::newRow("negative n") << QStringLiteral("#call") << call << -1 << false;
    // If either string is shorter than n the answer is false, even for two equal strings.
    QTest::newRow("text shorter than n") << QStringLiteral("#cal") << call << 5 << false;
    QTest::newRow("both shorter than n") << call << call << 6 << false;
    QTest::newRow("differs after n") << QStringLiteral("#CALLx") << QStringLiteral("#CALLy") << 5 << true;
    QTest::newRow("differs inside n") << QStringLiteral("#CELL") << call << 5 << false;
    // Three characters: the two CJK ones match exactly and 'a' folds to 'A'.
    QTest::newRow("non-ASCII exact") << QStringLiteral("物品a") << QStringLiteral("物品A") << 3 << true;
    // Letters outside ASCII, including full-width ones, compare exactly.
    QTest::newRow("non-ASCII letters not folded") << QStringLiteral("ä") << QStringLiteral("Ä") << 1 << false;
    QTest::newRow("full-width letters not folded") << QStringLiteral("ａ") << QStringLiteral("Ａ") << 1 << false;
}

void TestTextHelpers::sameTextPrefix()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, n);
    QFETCH(bool, same);
    QCOMPARE(SameTextPrefix(a, b, n), same);
}

void TestTextHelpers::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    // Spaces, tabs, carriage returns and line feeds go from both ends; blanks inside stay.
    QTest::newRow("blanks, tabs, line ends") << QStringLiteral(" \t x y \r\n") << QStringLiteral("x y");
    // The ideographic space counts as content and stays at both ends.
    QTest::newRow("ideographic space is content") << QStringLiteral("　名字　") << QStringLiteral("　名字　");
    QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
}

void TestTextHelpers::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimBlanks(text), trimmed);
}

void TestTextHelpers::clampInt_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("result");

    QTest::newRow("inside") << 5 << 0 << 10 << 5;
    QTest::newRow("below") << -3 << 0 << 999999999 << 0;
    QTest::newRow("above") << 11 << 0 << 10 << 10;
    // When low equals high the result is that bound, whatever the value.
    QTest::newRow("low == high gives low") << 7 << 4 << 4 << 4;
    // The lowest int is raised to low without overflow.
    QTest::newRow("extremes") << std::numeric_limits<int>::min() << -5 << 5 << -5;
}

void TestTextHelpers::clampInt()
{
    QFETCH(int, value);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, result);
    QCOMPARE(ClampInt(value, low, high), result);
}

void TestTextHelpers::clampRound_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("result");

    const int top = 1000000;
    QTest::newRow("0.4 clamps before rounding") << 0.4 << 1 << top << 1;
    // Halves round to the even neighbour: 1.5 to 2, 2.5 to 2, 3.5 to 4.
    QTest::newRow("1.5 to even") << 1.5 << 1 << top << 2;
    QTest::newRow("2.5 to even") << 2.5 << 1 << top << 2;
    QTest::newRow("3.5 to even") << 3.5 << 1 << top << 4;
    QTest::newRow("2.6 up") << 2.6 << 1 << top << 3;
    QTest::newRow("2.4 down") << 2.4 << 1 << top << 2;
    // Negative halves go to even as well, -2.5 to -2.
    QTest::newRow("negative half to even") << -2.5 << -10 << 10 << -2;
    // Rounding 1000000.4 gives 1000000, equal to high, so the clamp leaves it.
    QTest::newRow("just above high") << 1000000.4 << 1 << top << top;
    // Values beyond the int range saturate to high or low instead of overflowing.
    QTest::newRow("far beyond int") << 1e300 << 1 << top << top;
    QTest::newRow("far below int") << -1e300 << 1 << top << 1;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1 << top << top;
    // NaN compares false against both bounds and comes back as low.
    QTest::newRow("NaN gives low") << std::numeric_limits<double>::quiet_NaN() << 1 << top << 1;
    QTest::newRow("low == high gives high") << 0.0 << 7 << 7 << 7;
}

void TestTextHelpers::clampRound()
{
    QFETCH(double, value);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, result);
    QCOMPARE(ClampRound(value, low, high), result);
}

void TestTextHelpers::ifEmpty()
{
    // Only an empty string becomes "0"; a blank is not empty and stays.
    QCOMPARE(ZeroIfEmpty(QString()), QStringLiteral("0"));
    QCOMPARE(ZeroIfEmpty(QStringLiteral(" ")), QStringLiteral(" "));
    // DefaultIfEmpty swaps in its second argument only for empty text.
    QCOMPARE(DefaultIfEmpty(QString(), QStringLiteral("无")), QStringLiteral("无"));
    QCOMPARE(DefaultIfEmpty(QStringLiteral("x"), QStringLiteral("无")), QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
