/*
 * Tests SuitEdits and the suit category filter on a RowSet of suits. Covered are filtering with
 * TZFieldSeach, new and copied suits with their default cells, deletion, the next-number counter
 * TSuite.Cout, the modified flag and the byte limit on slot names. init runs before every slot. It
 * builds five suits, each with one item, sets Cout to 5 and clears TSetup, so each slot starts
 * from the same table.
 */
#include "suits/suitrecords.h"
#include "suits/suitcategories.h"
#include "db/rowset.h"
#include "fixtures/suitrows.h"
#include "platform/setup.h"
#include "suits/suitediting.h"
#include "suits/suittable.h"

#include <QTest>

using namespace selvin;
using namespace selvin::test;

namespace {
// Slot columns are offsets from FirstSlot. The two bracelets are at +5 and +6.
constexpr int Clothes = SuitColumn::FirstSlot;       // 衣服
constexpr int Weapon = SuitColumn::FirstSlot + 1;    // 武器
constexpr int LeftBracelet = SuitColumn::FirstSlot + 5;
constexpr int RightBracelet = SuitColumn::FirstSlot + 6;

// Only rows the current filter keeps are counted, so the result shows what a filter hides.
QStringList shownNames(const RowSet &suits)
{
    QStringList names;
    for (int row = 0; row < suits.recordCount(); ++row)
        names << suits.text(row, SuitColumn::Name);
    return names;
}
} // namespace

class TestSuitEditing : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        mSuits = std::make_unique<RowSet>();
        openSuitTable(*mSuits);
        addSuitRow(*mSuits, 0, QStringLiteral("衣"), {{Clothes, QStringLiteral("布衣")}});
        addSuitRow(*mSuits, 1, QStringLiteral("剑"), {{Weapon, QStringLiteral("木剑")}});
        addSuitRow(*mSuits, 2, QStringLiteral("左"), {{LeftBracelet, QStringLiteral("手镯")}});
        addSuitRow(*mSuits, 3, QStringLiteral("右"), {{RightBracelet, QStringLiteral("手镯")}});
        // The suit 空 holds an empty string in its weapon slot, not NULL.
        addSuitRow(*mSuits, 4, QStringLiteral("空"), {{Weapon, QString()}});
        mSuite = TSuite{};
        // Cout is the number the next new suit gets, one past the five rows.
        mSuite.Cout = 5;
        mSetup = TSetup{};
    }

    void categoryFilters()
    {
        SuitCategoryFilters filters;
        filters.toggle(QStringLiteral("衣服"));
        // "手镯" covers both bracelet columns, as the filter text below shows.
        filters.toggle(QStringLiteral("手镯"));
        QVERIFY(TZFieldSeach(*mSuits, filters, mSetup));
        QCOMPARE(shownNames(*mSuits), (QStringList{QStringLiteral("衣"), QStringLiteral("左"), QStringLiteral("右")}));
        QVERIFY(mSuits->isFiltered());
        // The filter is also kept as text in setup: an OR of "<> ''" tests, one per column.
        QCOMPARE(mSetup.TZFieldSeach, QStringLiteral("衣服 <> '' or 左手镯 <> '' or 右手镯 <> ''"));

        // Toggling a category a second time takes it out of the filter.
        filters.toggle(QStringLiteral("衣服"));
        QVERIFY(TZFieldSeach(*mSuits, filters, mSetup));
        QCOMPARE(shownNames(*mSuits), (QStringList{QStringLiteral("左"), QStringLiteral("右")}));

        // 全显, then 武器: the empty-text weapon of 空 does not count as an item.
        filters.clear();
        QVERIFY(TZFieldSeach(*mSuits, filters, mSetup));
        QVERIFY(!mSuits->isFiltered());
        QCOMPARE(mSuits->recordCount(), 5);
        filters.toggle(QStringLiteral("武器"));
        QVERIFY(TZFieldSeach(*mSuits, filters, mSetup));
        QCOMPARE(shownNames(*mSuits), QStringList{QStringLiteral("剑")});
    }

    void newSuitAndDuplicateDefaults()
    {
        SuitEdits edits(*mSuits, mSuite);
        // The new suit is added at the end and becomes the current row. It takes the old Cout, 5,
        // as its number and raises Cout to 6.
        QVERIFY(edits.newSuit());
        const int added = mSuits->recordCount() - 1;
        QCOMPARE(mSuits->currentRow(), added);
        const QStringList row = mSuits->rowTexts(added);
        QCOMPARE(row.at(SuitColumn::Number), QStringLiteral("5"));
        QCOMPARE(row.at(SuitColumn::Name), QStringLiteral("待编辑"));
        QCOMPARE(row.mid(SuitColumn::ItemColor, 4),
                 (QStringList{QStringLiteral("215"), QStringLiteral("215"), QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(row.at(SuitColumn::Hint), QStringLiteral("套装已激活."));
        // Item slots of a new suit are NULL, not empty strings.
        QVERIFY(mSuits->isNull(added, Clothes));
        QCOMPARE(mSuite.Cout, 6);
        QVERIFY(edits.isModified());

        // A copy keeps blanks and semicolons of its texts, fills an empty hint and numbers.
        mSuite.Save = false;
        QVERIFY(mSuits->setCurrentRow(0));
        QVERIFY(edits.setCell(SuitColumn::Name, QStringLiteral(" 名;字 ")));
        QVERIFY(edits.setCell(SuitColumn::Skills, QStringLiteral("1,2,3,4")));
        QVERIFY(mSuits->setCurrentRow(0));
        // The copy goes to the end with number 6, but the current row stays on the source row 0.
        QVERIFY(edits.duplicateSuit());
        QCOMPARE(mSuits->currentRow(), 0);
        const QStringList copy = mSuits->rowTexts(mSuits->recordCount() - 1);
        QCOMPARE(copy.at(SuitColumn::Number), QStringLiteral("6"));
        QCOMPARE(copy.at(SuitColumn::Name), QStringLiteral(" 名;字 "));
        QCOMPARE(copy.at(Clothes), QStringLiteral("布衣"));
        QCOMPARE(copy.at(SuitColumn::Skills), QStringLiteral("1,2,3,4"));
        QCOMPARE(copy.at(SuitColumn::Hint), QStringLiteral("套装已激活."));
        // Attribute cells of the copy read "0".
        QCOMPARE(copy.at(SuitColumn::FirstAttribute), QStringLiteral("0"));
        QCOMPARE(mSuite.Cout, 7);
    }

    void deleteCountsNextNumber()
    {
        SuitEdits edits(*mSuits, mSuite);
        // Deleting the marked rows 0, 2 and 3 lowers Cout from 5 to 2.
        QVERIFY(edits.deleteSuits({0, 2, 3}));
        QCOMPARE(shownNames(*mSuits), (QStringList{QStringLiteral("剑"), QStringLiteral("空")}));
        QCOMPARE(mSuite.Cout, 2);
        QVERIFY(mSuits->setCurrentRow(1));
        // With no rows marked, the current row is deleted: here row 1, 空.
        QVERIFY(edits.deleteSuits({}));
        QCOMPARE(shownNames(*mSuits), QStringList{QStringLiteral("剑")});
        QCOMPARE(mSuite.Cout, 1);
        QVERIFY(edits.isModified());
    }

    // Every way of changing the table marks the suits as changed; loading does not, and a
    // failed save keeps the mark.
    void everyChangeMarksModified()
    {
        SuitEdits edits(*mSuits, mSuite);
        QVERIFY(!edits.isModified());

        // An edit typed into a grid cell and posted by leaving the row.
        QVERIFY(mSuits->setCurrentRow(1));
        // setText alone only edits the row. Moving to another row posts it, and that post alone
        // sets the flag.
        QVERIFY(mSuits->setText(SuitColumn::Hint, QStringLiteral("提示")));
        QVERIFY(mSuits->setCurrentRow(2));
        QVERIFY(edits.isModified());

        // reload refills the table through the callback and clears the flag afterwards.
        edits.reload([&] {
            openSuitTable(*mSuits);
            addSuitRow(*mSuits, 0, QStringLiteral("新"), {{Clothes, QStringLiteral("布衣")}});
        });
        QVERIFY(!edits.isModified());

        // The grid's own delete key.
        QVERIFY(mSuits->deleteRows({0}));
        QVERIFY(edits.isModified());
        mSuite.Save = false;

        QVERIFY(edits.newSuit());
        // The save callback reports success. On false the flag stays set; on true it is cleared.
        QVERIFY(!edits.save([] { return false; }));
        QVERIFY(edits.isModified());
        QVERIFY(edits.save([&] { return mSuits->setText(SuitColumn::Number, QStringLiteral("0")) && mSuits->post(); }));
        QVERIFY(!edits.isModified());

        QVERIFY(edits.duplicateSuit());
        QVERIFY(edits.isModified());
    }

    void slotNamesLongerThanTheSlotAreRefused()
    {
        SuitEdits edits(*mSuits, mSuite);
        QVERIFY(mSuits->setCurrentRow(0));
        // 0x5251 is a CJK character that counts as two bytes, so ten of them fill the 20-byte slot
        // limit.
        const QString fits = QString(10, QChar(0x5251));       // 10 CJK characters: 20 bytes
        const QString tooLong = fits + QLatin1Char('a');        // 21 bytes
        QVERIFY(slotNameRefusal(fits).isEmpty());
        QString error;
        // A refused name leaves the cell and the modified flag as they were and returns a message
        // naming the limit.
        QVERIFY(!edits.setCell(Clothes, tooLong, &error));
        QVERIFY2(error.contains(QStringLiteral("20个字节")), qPrintable(error));
        QCOMPARE(mSuits->text(0, Clothes), QStringLiteral("布衣"));
        QVERIFY(!edits.isModified());
        QVERIFY(edits.setCell(Clothes, fits));
        // Names and hints are not slot texts.
        QVERIFY(edits.setCell(SuitColumn::Name, tooLong + tooLong));
    }

private:
    std::unique_ptr<RowSet> mSuits; // fresh per test: a view keeps its filter when reopened
    TSuite mSuite;
    TSetup mSetup;
};

QTEST_GUILESS_MAIN(TestSuitEditing)
#include "tst_suitediting.moc"
