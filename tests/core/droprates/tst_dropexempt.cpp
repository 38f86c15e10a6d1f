/*
 * Checks the drop-exempt name list and its lookup. The set holds upper-case ASCII names next to
 * names in other scripts, and the lookup cases show that only ASCII letters are case-folded, with
 * no trimming and no partial matching.
 */
#include "droprates/dropexempt.h"

#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

class TestDropExempt : public QObject {
    Q_OBJECT

private slots:
    void names();
    void lookup_data();
    void lookup();
    void foldsAsciiLettersOnly();
};

void TestDropExempt::names()
{
    // ASCII entries appear here only in upper case, while the lookup rows below accept them in any
    // case.
    const QSet<QString> expected = {u"MAINDOOR"_s, u"LEFTWALL"_s, u"CENTERWALL"_s, u"RIGHTWALL"_s,
                                    u"城门"_s,     u"左城墙"_s,   u"中城墙"_s,     u"右城墙"_s,
                                    u"带刀护卫"_s, u"卫士"_s};
    QCOMPARE(DropExemptNames(), expected);
}

void TestDropExempt::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exempt");

    QTest::newRow("as listed") << u"MainDoor"_s << true;
    QTest::newRow("lower case") << u"maindoor"_s << true;
    QTest::newRow("upper case") << u"MAINDOOR"_s << true;
    QTest::newRow("mixed case") << u"cEnTeRwAlL"_s << true;
    QTest::newRow("chinese") << u"城门"_s << true;
    QTest::newRow("guard") << u"带刀护卫"_s << true;
    // Rows from here on are refused: a name not in the set, a listed name with a suffix or a
    // leading blank, an empty string, and full-width letters, which the case folding leaves
    // unchanged.
    QTest::newRow("other monster") << u"鸡"_s << false;
    QTest::newRow("prefix only") << u"城门1"_s << false;
    QTest::newRow("padded") << u" MainDoor"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("full-width letters") << u"ＭａｉｎＤｏｏｒ"_s << false;
}

void TestDropExempt::lookup()
{
    QFETCH(QString, name);
    QFETCH(bool, exempt);
    QCOMPARE(isDropExempt(name), exempt);
}

// Only a-z fold; every other letter, full-width and accented ones included, stays as it is.
void TestDropExempt::foldsAsciiLettersOnly()
{
    QCOMPARE(upperAscii(u"mainDoor 城门 é ß ａ ǆ 1_z"_s), u"MAINDOOR 城门 é ß ａ ǆ 1_Z"_s);
}

QTEST_GUILESS_MAIN(TestDropExempt)
#include "tst_dropexempt.moc"
