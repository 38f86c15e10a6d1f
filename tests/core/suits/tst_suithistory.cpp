/*
 * Tests SuitHistory, reached through SuitEdits::history(). Each kind of change becomes one named
 * undo step, whether it is a grid post, a SuitEdits call, a keyword replacement or a skill added
 * or removed. Undo and redo must restore every stored row and TSuite.Cout exactly. Fixture builds
 * five suits, and dump renders them so before and after states compare as string lists. Other
 * slots check that a save or a reload clears the history, and that a new step after an undo drops
 * the redo steps.
 */
#include "db/rowset.h"
#include "fixtures/suitrows.h"
#include "suits/suitediting.h"
#include "suits/suithistory.h"
#include "suits/suitkeywords.h"
#include "suits/suitrecords.h"
#include "suits/suitskills.h"
#include "suits/suittable.h"
#include "support/scriptedprompter.h"

#include <QTest>

#include <functional>

using namespace selvin;
using namespace selvin::test;

namespace {

constexpr int Clothes = SuitColumn::FirstSlot;
constexpr int Weapon = SuitColumn::FirstSlot + 1;
constexpr int LeftBracelet = SuitColumn::FirstSlot + 5;
constexpr int RightBracelet = SuitColumn::FirstSlot + 6;

// Every stored row, NULL told apart from an empty text, with the next suit number.
QStringList dump(const RowSet &suits, const TSuite &suite)
{
    // The first line holds Cout, so an undo that left the counter changed would fail the
    // comparison.
    QStringList lines{QStringLiteral("next %1").arg(suite.Cout)};
    // storedRowTexts includes rows a search hides, as the test with a search needs.
    for (const QStringList &row : suits.storedRowTexts()) {
        QStringList cells;
        for (const QString &cell : row)
            cells << (cell.isNull() ? QStringLiteral("<NULL>") : cell);
        lines << cells.join(u'|');
    }
    return lines;
}

struct Fixture {
    RowSet suits;
    TSuite suite;
    ScriptedPrompter prompter;
    Fixture()
    {
        openSuitTable(suits);
        addSuitRow(suits, 0, QStringLiteral("衣"), {{Clothes, QStringLiteral("布衣")}});
        addSuitRow(suits, 1, QStringLiteral("剑"), {{Weapon, QStringLiteral("木剑")}});
        addSuitRow(suits, 2, QStringLiteral("左"), {{LeftBracelet, QStringLiteral("手镯")}});
        addSuitRow(suits, 3, QStringLiteral("右"), {{RightBracelet, QStringLiteral("手镯")}});
        // The suit 空 starts with two skills separated by "|", for the skill add and remove tests.
        addSuitRow(suits, 4, QStringLiteral("空"), {{SuitColumn::Skills, QStringLiteral("1,0,0,0|2,0,0,0")}});
        suite.Cout = 5;
    }
};

using Change = std::function<bool(Fixture &, SuitEdits &)>;

} // namespace
// Registering the std::function type lets it be used as a QTest data column.
Q_DECLARE_METATYPE(Change)

class TestSuitHistory : public QObject {
    Q_OBJECT
private slots:
    // Each kind of change is one step: undone, the table (hidden rows included) and the next
    // number are as before; redone, as after.
    void undoAndRedoEachKindOfChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name");

        QTest::newRow("cell posted by a grid") << Change([](Fixture &f, SuitEdits &) {
            // The step is named after the suit's name before the edit, 剑, not 新剑.
            return f.suits.setCurrentRow(1) && f.suits.setText(SuitColumn::Name, QStringLiteral("新剑")) && f.suits.post();
        }) << QStringLiteral("修改 套装 剑 的 套装名称");
        QTest::newRow("two cells of one row") << Change([](Fixture &f, SuitEdits &) {
            // Two cells in one post make one step whose name lists both fields.
            return f.suits.setCurrentRow(0) && f.suits.setText(Clothes, QString()) && f.suits.setText(SuitColumn::Hint, QStringLiteral("x"))
                && f.suits.post();
        }) << QStringLiteral("修改 套装 衣 的 衣服、套装注释");
        QTest::newRow("cell while a search hides rows") << Change([](Fixture &f, SuitEdits &edits) {
            // With the search on, row 0 of the view is 右, which the step name must give.
            return f.suits.setSearch(QStringLiteral("右")) && f.suits.setCurrentRow(0)
                && edits.setCell(SuitColumn::ItemColor, QStringLiteral("7"));
        }) << QStringLiteral("修改 套装 右 的 激活颜色");
        QTest::newRow("new suit") << Change([](Fixture &, SuitEdits &edits) { return edits.newSuit(); })
                                  << QStringLiteral("新增 套装");
        QTest::newRow("duplicate") << Change([](Fixture &f, SuitEdits &edits) {
            return f.suits.setCurrentRow(1) && edits.duplicateSuit();
        }) << QStringLiteral("复制 套装 剑");
        QTest::newRow("delete marked rows") << Change([](Fixture &, SuitEdits &edits) {
            return edits.deleteSuits({0, 2, 3});
        }) << QStringLiteral("删除 套装（3 行）");
        QTest::newRow("keyword replace") << Change([](Fixture &f, SuitEdits &edits) {
            QStringList keywords{QStringLiteral("手镯")};
            QStringList replacements{QStringLiteral("玉镯")};
            // 手镯 appears in two rows, so the replacement changes two cells as one step.
            return ReplaceSuitKeywords(edits, keywords, replacements, f.prompter).changedCells == 2;
        }) << QStringLiteral("关键字替换 套装（2 行）");
        QTest::newRow("skill added") << Change([](Fixture &f, SuitEdits &edits) {
            RowSet skills;
            // The skills are loaded into their own RowSet. Changes reach the suit table through
            // edits, which is what records the step.
            if (!f.suits.setCurrentRow(4) || !LoadSuitSkills(skills, f.suits.text(4, SuitColumn::Skills)))
                return false;
            QSet<qint32> present = suitSkillIds(skills);
            // Skill id 9 is not among those of 空, so the add goes ahead.
            return AddSuitSkill(skills, present, SuitSkillChoice{QStringLiteral("技能"), 9, 1, 2, 3}, edits, f.prompter);
        }) << QStringLiteral("修改 套装 空 的 技能");
        QTest::newRow("skill removed") << Change([](Fixture &f, SuitEdits &edits) {
            RowSet skills;
            return f.suits.setCurrentRow(4) && LoadSuitSkills(skills, f.suits.text(4, SuitColumn::Skills))
                && DeleteSuitSkills(skills, {0}, edits);
        }) << QStringLiteral("修改 套装 空 的 技能");
    }

    void undoAndRedoEachKindOfChange()
    {
        QFETCH(Change, change);
        QFETCH(QString, name);
        Fixture f;
        SuitEdits edits(f.suits, f.suite);
        SuitHistory &history = edits.history();
        const QStringList before = dump(f.suits, f.suite);

        QVERIFY(change(f, edits));
        const QStringList after = dump(f.suits, f.suite);
        QVERIFY(after != before);
        // One change gives exactly one step, whatever its kind.
        QCOMPARE(history.stepCount(), 1);
        QCOMPARE(history.undoName(), name);

        QVERIFY(history.undo());
        QCOMPARE(dump(f.suits, f.suite), before);
        QVERIFY(!history.canUndo());
        QCOMPARE(history.redoName(), name);
        QVERIFY(history.redo());
        QCOMPARE(dump(f.suits, f.suite), after);
        QVERIFY(history.undo());
        QCOMPARE(dump(f.suits, f.suite), before);
        // Undoing back to the starting table still leaves the suits marked as modified.
        QVERIFY(edits.isModified());
    }

    // A save or a load starts the history anew: nothing before it can be undone. A save that
    // failed keeps it.
    void savingOrLoadingClearsTheHistory()
    {
        Fixture f;
        SuitEdits edits(f.suits, f.suite);
        SuitHistory &history = edits.history();
        QVERIFY(f.suits.setCurrentRow(0));
        QVERIFY(edits.setCell(SuitColumn::Name, QStringLiteral("甲")));
        QVERIFY(edits.setCell(SuitColumn::Name, QStringLiteral("乙")));
        // The second edit is named after 甲, the name before it.
        QCOMPARE(history.undoName(), QStringLiteral("修改 套装 甲 的 套装名称"));
        QVERIFY(history.undo());
        QVERIFY(history.canRedo());

        // After the undo, both steps are kept, one to undo and one to redo. A failed save keeps
        // them both.
        QVERIFY(!edits.save([] { return false; }));
        QCOMPARE(history.stepCount(), 2);
        QVERIFY(history.canUndo());

        // A successful save drops both steps. After it, undo returns false and leaves the table as
        // saved.
        QVERIFY(edits.save([] { return true; }));
        const QStringList saved = dump(f.suits, f.suite);
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        QVERIFY(!history.undo());
        QCOMPARE(dump(f.suits, f.suite), saved);

        QVERIFY(edits.newSuit());
        QVERIFY(history.canUndo());
        // A reload also clears the new-suit step.
        edits.reload([&f] { openSuitTable(f.suits); });
        QVERIFY(!history.canUndo());
        QVERIFY(!history.undo());
    }

    // A new step after an undo drops the steps that could have been redone.
    void aNewStepEndsTheRedos()
    {
        Fixture f;
        SuitEdits edits(f.suits, f.suite);
        SuitHistory &history = edits.history();
        QVERIFY(edits.newSuit());
        // Row 0 is deleted after the new suit is added. Undo restores row 0, so row 1 is 剑 below.
        QVERIFY(edits.deleteSuits({0}));
        QVERIFY(history.undo());
        QCOMPARE(history.redoName(), QStringLiteral("删除 套装（1 行）"));
        QVERIFY(f.suits.setCurrentRow(1));
        QVERIFY(edits.setCell(SuitColumn::Hint, QStringLiteral("新注释")));
        QVERIFY(!history.canRedo());
        // The two steps are the new suit and the hint edit. The undone delete is gone.
        QCOMPARE(history.stepCount(), 2);
        QCOMPARE(history.undoName(), QStringLiteral("修改 套装 剑 的 套装注释"));
    }
};

QTEST_GUILESS_MAIN(TestSuitHistory)
#include "tst_suithistory.moc"
