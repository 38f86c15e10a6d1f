/*
 * Checks ReplaceSuitKeywords on a suit table of one row. replace() fills row 0 from each data
 * row's name, clothes, helmet and hint cells, and splits the keyword and replacement texts on
 * '\n'. It then runs the replacement through SuitEdits and a ScriptedPrompter that records the
 * texts shown, and compares those texts, the cells and the modified flag. The last test narrows
 * the table by category and search first, and checks that only the visible row changes.
 */
#include "suits/suitrecords.h"
#include "suits/suitcategories.h"
#include "db/rowset.h"
#include "fixtures/suitrows.h"
#include "platform/setup.h"
#include "suits/suitediting.h"
#include "suits/suitkeywords.h"
#include "suits/suittable.h"
#include "support/scriptedprompter.h"

#include <QTest>

using namespace selvin;
using namespace selvin::test;

namespace {
// Slot columns count from SuitColumn::FirstSlot; the tests use the first slot and the one four
// columns on.
constexpr int Clothes = SuitColumn::FirstSlot;
constexpr int Helmet = SuitColumn::FirstSlot + 4; // 头盔
} // namespace

class TestSuitKeywords : public QObject {
    Q_OBJECT
private slots:
    void replace_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("replacements");
        QTest::addColumn<QStringList>("cells"); // name, 衣服, 头盔, hint
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        const QStringList done{QStringLiteral("替换完成！")};
        // 赤月 occurs in the name, in the helmet slot and twice in the hint, but never in the
        // clothes slot, so "ABC" shows that a cell without a match is left alone.
        const QStringList base{QStringLiteral("赤月套"), QStringLiteral("ABC"), QStringLiteral("赤月头盔"),
                               QStringLiteral("赤月之力，赤月之魂")};
        QTest::newRow("everywhere, every occurrence")
            << QStringLiteral("赤月") << QStringLiteral("天魔") << base
            << QStringList{QStringLiteral("天魔套"), QStringLiteral("ABC"), QStringLiteral("天魔头盔"),
                           QStringLiteral("天魔之力，天魔之魂")}
            << done;
        // Keywords pair with replacements by position; 赤 matches first, so each cell takes 红 and 紫
        // appears nowhere.
        QTest::newRow("first matching keyword only")
            << QStringLiteral("赤\n赤月") << QStringLiteral("红\n紫") << base
            << QStringList{QStringLiteral("红月套"), QStringLiteral("ABC"), QStringLiteral("红月头盔"),
                           QStringLiteral("红月之力，红月之魂")}
            << done;
        // Found without regard to case, replaced with it: nothing changes, no later keyword is tried.
        QTest::newRow("case") << QStringLiteral("abc\nABC") << QStringLiteral("x\ny") << base << base << done;
        // Both blank lines, the one of spaces too, are dropped, leaving 赤月 and 头盔 to pair with 天魔
        // and 帽. Four keyword lines against two replacement lines therefore raise no count
        // message, and 帽 never appears.
        QTest::newRow("blank lines dropped before pairing")
            << QStringLiteral("\n赤月\n  \n头盔") << QStringLiteral("天魔\n帽") << base
            << QStringList{QStringLiteral("天魔套"), QStringLiteral("ABC"), QStringLiteral("天魔头盔"),
                           QStringLiteral("天魔之力，天魔之魂")}
            << done;
        // The leading space stays part of the keyword, and no cell holds " 赤月", so nothing
        // changes, yet the done message still appears.
        QTest::newRow("blanks belong to the keyword") << QStringLiteral(" 赤月") << QStringLiteral("天魔") << base
                                                      << base << done;
        QTest::newRow("unequal") << QStringLiteral("a\nb\nc") << QStringLiteral("x\ny") << base << base
                                 << QStringList{QStringLiteral("替换的数据数量不相等！")};
        // The space and the empty string left by the split are both blank, so the empty message
        // comes rather than the count message for two lines against one.
        QTest::newRow("empty") << QStringLiteral(" \n") << QStringLiteral("x") << base << base
                               << QStringList{QStringLiteral("替换的数据为空！")};
        // A separator in a replacement would split a slot and shift the later ones at the next load.
        QTest::newRow("comma in a replacement: nothing replaced")
            << QStringLiteral("赤月\n头盔") << QStringLiteral("天魔\n头,盔") << base << base
            << QStringList{QStringLiteral("替换为“头,盔”含有分隔符“,”，替换后会打乱套装文件中的物品或技能，未替换。")};
        QTest::newRow("bar in a replacement") << QStringLiteral("赤月") << QStringLiteral("天|魔") << base << base
                                              << QStringList{QStringLiteral(
                                                     "替换为“天|魔”含有分隔符“|”，替换后会打乱套装文件中的物品或技能，未替换。")};
        // Only '\n' splits lines here, so the '\r' stays inside the replacement, and the message
        // names a line break instead of a character.
        QTest::newRow("line break in a replacement") << QStringLiteral("赤月") << QStringLiteral("天\r魔") << base << base
                                                     << QStringList{QStringLiteral(
                                                            "替换为“天\r魔”含有分隔符换行，替换后会打乱套装文件中的物品或技能，未替换。")};
        // Only the helmet holds 头盔. Its result would be 赤月 followed by five copies of 头盔, twelve
        // characters, which is reported as past the 20-byte limit together with row 0 and the
        // column name. The cell keeps its text, and the done message still comes first.
        QTest::newRow("slot result too long kept")
            << QStringLiteral("头盔") << QStringLiteral("头盔头盔头盔头盔头盔") << base
            << QStringList{QStringLiteral("赤月套"), QStringLiteral("ABC"), QStringLiteral("赤月头盔"),
                           QStringLiteral("赤月之力，赤月之魂")}
            << QStringList{QStringLiteral("替换完成！"),
                           QStringLiteral("以下替换结果超过物品名称的20个字节，未替换：\n0 头盔：赤月头盔头盔头盔头盔头盔")};
    }
    void replace()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, replacements);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        RowSet suits;
        openSuitTable(suits);
        addSuitRow(suits, 0, cells.at(0), {{Clothes, cells.at(1)}, {Helmet, cells.at(2)}, {SuitColumn::Hint, cells.at(3)}});
        TSuite suite;
        SuitEdits edits(suits, suite);
        ScriptedPrompter prompter;
        QStringList keywordLines = keywords.split(QLatin1Char('\n'));
        QStringList replacementLines = replacements.split(QLatin1Char('\n'));
        ReplaceSuitKeywords(edits, keywordLines, replacementLines, prompter);
        QCOMPARE(prompter.texts(), messages);
        const QStringList row = suits.rowTexts(0);
        QCOMPARE((QStringList{row.at(SuitColumn::Name), row.at(Clothes), row.at(Helmet), row.at(SuitColumn::Hint)}),
                 expected);
        // The edits count as modified exactly when a cell changed, so a refused or unmatched
        // replacement must leave isModified() false.
        QCOMPARE(edits.isModified(), expected != cells);
    }

    // Rows the category filter hides stay as they are; the search text comes back.
    void onlyFilteredRowsAndSearchRestored()
    {
        RowSet suits;
        openSuitTable(suits);
        addSuitRow(suits, 0, QStringLiteral("赤月甲"), {{Clothes, QStringLiteral("赤月衣")}});
        addSuitRow(suits, 1, QStringLiteral("赤月盔"), {{Helmet, QStringLiteral("赤月头盔")}});
        TSuite suite;
        TSetup setup;
        SuitEdits edits(suits, suite);
        SuitCategoryFilters filters;
        // The 衣服 filter and then the search 甲 leave only row 0 in view: row 1 fills no clothes
        // slot, and its name lacks 甲.
        filters.toggle(QStringLiteral("衣服"));
        QVERIFY(TZFieldSeach(suits, filters, setup));
        QVERIFY(suits.setSearch(QStringLiteral("甲")));
        ScriptedPrompter prompter;
        QStringList keywords{QStringLiteral("赤月")};
        QStringList replacements{QStringLiteral("天魔")};
        ReplaceSuitKeywords(edits, keywords, replacements, prompter);
        QCOMPARE(suits.searchText(), QStringLiteral("甲"));
        QVERIFY(suits.setSearch(QString()));
        QVERIFY(TZFieldSeach(suits, SuitCategoryFilters{}, setup));
        QCOMPARE(suits.text(0, Clothes), QStringLiteral("天魔衣"));
        QCOMPARE(suits.text(1, SuitColumn::Name), QStringLiteral("赤月盔"));
        QCOMPARE(suits.text(1, Helmet), QStringLiteral("赤月头盔"));
    }
};

QTEST_GUILESS_MAIN(TestSuitKeywords)
#include "tst_suitkeywords.moc"
