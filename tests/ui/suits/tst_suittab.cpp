/*
 * Qt Test cases for the suits tab. Each Env opens the suits table and adds four suits with chosen
 * cells. It sets the suit counter, then clears Save and the edit history so the tab starts with
 * nothing modified and nothing to undo. It routes reported errors into a list and only then builds
 * the SuitTab over the context, the edits, a SuitsFile and the catalogue. Tests reach widgets by
 * object name and drive the suits grid, the record view, the navigator, the category boxes, the
 * panel and the dialogs. They then read back cells of the suits RowSet, suite.Save and suite.Cout,
 * the prompter's questions, shell calls, emitted signals and written files.
 */
#include "fixtures/suitrows.h"
#include "db/rowset.h"
#include "suits/skilladddialog.h"
#include "suits/suitkeyworddialog.h"
#include "suits/suitgridarea.h"
#include "suits/suitsfile.h"
#include "suits/suittable.h"
#include "suits/suitpanel.h"
#include "suits/suitskillgrid.h"
#include "suits/suittab.h"
#include "suitcontext.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "grid/recordview.h"
#include "support/filebytes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace selvin;

namespace {

// Builds a QString from a UTF-16 literal, so the Chinese texts reach Qt without any narrow-string
// conversion.
QString u(const char16_t *text) { return QString::fromUtf16(text); }

struct Env : test::SuitContext {
    // Declared before tab, so the tab that uses it is destroyed first.
    SuitsFile file{setup, suite, suits};
    QStringList errors;
    std::unique_ptr<ui::SuitTab> tab;

    Env()
    {
        openSuitTable(suits);
        // Suit numbers 1 to 4. Each cell is given by its column title and turned into a column
        // index by addRow.
        addRow(1, u(u"赤月套"), {{u(u"衣服"), u(u"赤月战衣")}, {u(u"HP"), u(u"70000")}, {u(u"显示方式"), u(u"215")},
                                {u(u"激活颜色"), u(u"210")}, {u(u"麻痹"), u(u"1")}, {u(u"套装注释"), u(u"套装已激活.")}});
        addRow(2, u(u"天魔套"), {{u(u"武器"), u(u"天魔剑")}, {u(u"HP"), u(u"5")}, {u(u"显示方式"), u(u"0")},
                                {u(u"激活颜色"), u(u"9")}, {u(u"麻痹"), u(u"0")}});
        addRow(3, u(u"圣战套"), {{u(u"右手镯"), u(u"圣战手镯")}});
        addRow(4, u(u"法神套"), {{u(u"左手镯"), u(u"法神手镯")}, {u(u"套装注释"), u(u"法神; 套装")}});
        // One past the highest number added, the number the next new suit takes, as
        // newSuitTakesItsDefaults shows.
        suite.Cout = 5;
        suite.Save = false; // the rows above are the loaded file
        // Without this the rows added above would be undo steps, and undoAndRedoByKeysAndButtons
        // expects both buttons disabled at the start.
        edits.history().clear();
        // Refusals are collected here so tests can compare the exact messages.
        context.reportError = [this](const QString &error) { errors << error; };
        // The tab is built last, over a table that is already filled.
        tab = std::make_unique<ui::SuitTab>(context, edits, file, catalog);
    }
    void addRow(int number, const QString &name, const QMap<QString, QString> &cells)
    {
        QMap<int, QString> byColumn;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            byColumn.insert(suits.columnIndex(it.key()), it.value());
        test::addSuitRow(suits, number, name, byColumn);
    }
    // Lists the suits the RowSet holds now, so a category filter or a search shortens the list.
    QStringList names() const
    {
        QStringList shown;
        for (int r = 0; r < suits.recordCount(); ++r)
            shown << suits.text(r, SuitColumn::Name);
        return shown;
    }
    template<typename T> T *find(const QString &name) const { return tab->findChild<T *>(name); }
    // Reads a cell by column title through the RowSet's own column lookup.
    QString cell(int row, const QString &column) const { return suits.text(row, suits.columnIndex(column)); }
    // Types a path into the custom-file field and leaves it.
    void commitFile(const QString &text)
    {
        auto *field = find<QLineEdit>(QStringLiteral("SuiteFileEdit"));
        field->setText(text);
        // Emits the signal directly, as leaving the field would, so no focus change is needed.
        emit field->editingFinished();
    }
};

} // namespace

class TestSuitTab : public QObject {
    Q_OBJECT
private slots:
    void layoutNamesAndTexts();
    void dialogsCaptionsAndSizes();
    void fillWritesNothingThenEditsWriteBack();
    void panelFollowsEveryMoveOfTheCurrentSuit_data();
    void panelFollowsEveryMoveOfTheCurrentSuit();
    void reloadShowsTheNewFilesSkills();
    void storedTextsLongerThanTheTypingLimitStayWhole();
    void ctrlSSavesWithTheTypedText();
    void unknownDisplayModeKeepsRadios();
    void fileFieldLoadsOnCommitAndAsksFirst();
    void reloadAndClearAskBeforeDroppingEdits_data();
    void reloadAndClearAskBeforeDroppingEdits();
    void incompleteTableIsShown();
    void gridLayoutAndItemColumnsSwitch();
    void categoriesFilterTheSuits();
    void navigatorDeleteCountsNextSuitNumber();
    void gridDeleteKeyAsksAndMarksModified();
    void newSuitTakesItsDefaults();
    void f1CopiesTheCurrentSuit();
    void keywordDialogRefusesAndReplaces();
    void slotNamesWiderThanTheSlotAreRefused();
    void numbersOutsideTheColumnTypeAreRefused();
    void leavingAViewPostsAndShowsTheSuit();
    void exportWritesTheFileAsLastRead();
    void openTextOnlyForAnExistingFile();
    void undoAndRedoByKeysAndButtons();
};

void TestSuitTab::layoutNamesAndTexts()
{
    Env env;
    const QList<std::pair<const char *, const char16_t *>> buttons = {
        {"Button15", u"清空路径"}, {"Button12", u"重载"}, {"Button13", u"导出"}, {"Button17", u"打开文本"},
        {"Button16", u"新增技能"}, {"Button14", u"新增套装"}, {"SuitesSave", u"保存数据"}, {"Button19", u"全显"}};
    for (const auto &[name, text] : buttons) {
        auto *b = env.find<QPushButton>(QLatin1String(name));
        QVERIFY2(b, name);
        QCOMPARE(b->text(), u(text));
    }
    // 新增技能 stays disabled until a suit is shown, as fillWritesNothingThenEditsWriteBack checks
    // after showCurrentSuit.
    QVERIFY(!env.find<QPushButton>(QStringLiteral("Button16"))->isEnabled());
    // Twenty-four attribute boxes, each up to 65535 and each with a percent label.
    for (int i = 1; i <= 24; ++i) {
        auto *abi = env.find<QSpinBox>(QStringLiteral("Abi%1").arg(i));
        QVERIFY(abi);
        QCOMPARE(abi->maximum(), 65535);
        QCOMPARE(env.find<QLabel>(QStringLiteral("AbiPercent%1").arg(i))->text(), QStringLiteral("%"));
    }
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("Flag16"))->text(), u(u"身上不掉"));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("SZFL6"))->text(), u(u"手镯"));
    QVERIFY(env.find<QCheckBox>(QStringLiteral("SZFL15")));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("CheckBox36"))->text(), u(u"隐藏侧边栏"));
    QCOMPARE(env.find<QCheckBox>(QStringLiteral("CheckBox34"))->text(), u(u"隐藏物品字段"));
    QCOMPARE(env.find<QRadioButton>(QStringLiteral("RadioButton2"))->text(), u(u"百分比计算"));
    // Before any suit is shown, this colour box holds 215.
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("ZBFColor"))->value(), 215);
}

void TestSuitTab::dialogsCaptionsAndSizes()
{
    Env env;
    ui::SkillAddDialog *add = env.tab->skillGrid()->addDialog();
    QCOMPARE(add->objectName(), QStringLiteral("TForm8"));
    QCOMPARE(add->windowTitle(), u(u"技能添加"));
    QCOMPARE(add->size(), QSize(407, 298));
    ui::SuitKeywordDialog *replace = env.tab->keywordDialog();
    QCOMPARE(replace->objectName(), QStringLiteral("TForm9"));
    QCOMPARE(replace->windowTitle(), u(u"套装关键字替换"));
    QCOMPARE(replace->size(), QSize(475, 335));
    QCOMPARE(replace->findChild<QPushButton *>(QStringLiteral("Button1"))->text(), u(u"开始替换"));
}

void TestSuitTab::fillWritesNothingThenEditsWriteBack()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(0));
    env.tab->showCurrentSuit();
    // Filling shows the row without writing: the value above the editor's range stays stored.
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("Abi1"))->value(), 65535);
    QCOMPARE(env.cell(0, u(u"HP")), u(u"70000"));
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("ZBFColor"))->value(), 210);
    QVERIFY(env.find<QCheckBox>(QStringLiteral("Flag1"))->isChecked());
    // One text per slot joined by commas: 赤月战衣 followed by 17 commas, the other slots being empty.
    QCOMPARE(env.find<QLabel>(QStringLiteral("ItemsLine"))->text(), u(u"赤月战衣,,") + QString(15, u','));
    QVERIFY(env.find<QPushButton>(QStringLiteral("Button16"))->isEnabled());
    QVERIFY(!env.suite.Save);

    // Every change in the panel is written to the current suit at once.
    env.find<QSpinBox>(QStringLiteral("Abi1"))->setValue(12);
    QCOMPARE(env.cell(0, u(u"HP")), u(u"12"));
    QVERIFY(env.suite.Save);
    env.find<QLineEdit>(QStringLiteral("GroupName"))->setText(u(u"新名"));
    QCOMPARE(env.cell(0, u(u"套装名称")), u(u"新名"));
    // Flag1 follows 麻痹, so unchecking it stores 0.
    env.find<QCheckBox>(QStringLiteral("Flag1"))->click();
    QCOMPARE(env.cell(0, u(u"麻痹")), u(u"0"));
    // Each write is posted, so the table does not stay in edit state.
    QCOMPARE(env.suits.state(), RowSet::State::Browse);
}

void TestSuitTab::panelFollowsEveryMoveOfTheCurrentSuit_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("suit"); // the suit current afterwards
    // Right-clicking row 3 makes 法神套 current even though a menu opens.
    QTest::newRow("right click") << QStringLiteral("right click") << u(u"法神套");
    // PgDn from row 0 reaches the last of the four suits.
    QTest::newRow("PgDn") << QStringLiteral("PgDn") << u(u"法神套");
    // 手镯 keeps 圣战套 and 法神套, and the first of them becomes current.
    QTest::newRow("category") << QStringLiteral("category") << u(u"圣战套");
    QTest::newRow("search") << QStringLiteral("search") << u(u"法神套");
    // Next from row 0 lands on 天魔套.
    QTest::newRow("navigator") << QStringLiteral("navigator") << u(u"天魔套");
}

// However the current suit moves, typing in the panel writes into the suit it then shows.
void TestSuitTab::panelFollowsEveryMoveOfTheCurrentSuit()
{
    QFETCH(QString, move);
    QFETCH(QString, suit);
    Env env;
    // The number of skill rows expected for each suit once the texts below are stored: two for row
    // 1, one each for rows 2 and 3, none for row 0.
    const QMap<QString, int> skills = {{u(u"赤月套"), 0}, {u(u"天魔套"), 2}, {u(u"圣战套"), 1}, {u(u"法神套"), 1}};
    for (int row : {1, 2, 3}) {
        QVERIFY(env.suits.setCurrentRow(row));
        const QString text = row == 1 ? QStringLiteral("7,1,1,1|8,1,1,1") : QStringLiteral("%1,1,1,1").arg(row);
        QVERIFY(env.suits.setText(SuitColumn::Skills, text) && env.suits.post());
    }
    // A large shown tab keeps every row visible for the clicks.
    env.tab->resize(1400, 800);
    env.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.tab.get()));
    ui::GridView *view = env.tab->suitsGrid()->tableView();
    const auto clickRow = [view](int row, Qt::MouseButton button) {
        const QRect cell = view->visualRect(view->model()->index(row, SuitColumn::FirstSlot));
        QTest::mouseClick(view->viewport(), button, {}, cell.center());
    };
    // Starts from a shown row 0, so each move has a known origin.
    clickRow(0, Qt::LeftButton);
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupName"))->text(), u(u"赤月套"));

    if (move == QLatin1String("right click")) {
        clickRow(3, Qt::RightButton);
        env.find<QMenu>(QStringLiteral("SuitMenu"))->close();
    } else if (move == QLatin1String("PgDn")) {
        QTest::keyClick(view, Qt::Key_PageDown);
    } else if (move == QLatin1String("category")) {
        env.find<QCheckBox>(QStringLiteral("SZFL6"))->click(); // 手镯
    } else if (move == QLatin1String("search")) {
        QTest::sendKeyEvent(QTest::Click, env.tab->suitsGrid()->searchBox(), Qt::Key_unknown, u(u"法神"),
                            Qt::NoModifier);
    } else {
        env.find<QToolButton>(QStringLiteral("SuitNavigatorNext"))->click();
    }
    QCOMPARE(env.cell(env.suits.currentRow(), u(u"套装名称")), suit);
    auto *name = env.find<QLineEdit>(QStringLiteral("GroupName"));
    QCOMPARE(name->text(), suit);
    QCOMPARE(env.tab->skillGrid()->skills().recordCount(), skills.value(suit));

    // Typing X must land in the suit now current, whichever move made it current.
    QTest::keyClicks(name, QStringLiteral("X"));
    // Clearing the search and categories brings back all four suits, so every name can be
    // compared.
    QVERIFY(env.suits.setSearch(QString()));
    env.tab->clearCategories();
    QStringList expected = {u(u"赤月套"), u(u"天魔套"), u(u"圣战套"), u(u"法神套")};
    expected.replace(expected.indexOf(suit), suit + QStringLiteral("X"));
    QCOMPARE(env.names(), expected);
    // Row 0 has no skills, so moving away from it never wrote another suit's skill rows into it.
    QVERIFY(env.cell(0, u(u"技能")).isEmpty());
}

// After a reload the skill grid lists the new file's suit: an edit there is that suit's.
void TestSuitTab::reloadShowsTheNewFilesSkills()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1));
    // Row 1 shows two skills before the reload.
    QVERIFY(env.suits.setText(SuitColumn::Skills, QStringLiteral("7,1,1,1|8,1,1,1")) && env.suits.post());
    env.tab->showCurrentSuit();
    QCOMPARE(env.tab->skillGrid()->skills().recordCount(), 2);

    const QString source = env.dir.filePath(QStringLiteral("other.txt"));
    // The new file holds a single suit with one skill, 9, written in GBK.
    QVERIFY(test::writeBytes(source, test::gbk(u(u"[SuiteItems]\r\nCount=1\r\n[0]\r\nSuiteName=新套\r\n"
                                                  "UseItems=新衣,\r\nSkillPlus=9,1,1,1\r\n"))));
    env.file.setCustomText(source);
    // The tab is prepared before SuitsFile reloads the table under it.
    env.tab->prepareForLoad();
    QVERIFY(env.file.reload(env.prompter));
    RowSet &skills = env.tab->skillGrid()->skills();
    QCOMPARE(skills.recordCount(), 1);
    // The grid lists skill 9 from the new file, not the two skills of the old row 1.
    QCOMPARE(skills.text(0, SuitSkillColumn::Skill), QStringLiteral("9"));
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupName"))->text(), u(u"新套"));

    QAbstractItemModel *model = env.tab->skillGrid()->grid()->model();
    QVERIFY(model->setData(model->index(0, SuitSkillColumn::Level), QStringLiteral("5")));
    // Settling writes the grid's rows into 技能 of the suit now current, row 0 of the new file,
    // giving "9,5,1,1".
    env.tab->skillGrid()->settle();
    QCOMPARE(env.cell(0, u(u"技能")), QStringLiteral("9,5,1,1"));
}

// The limit of 100 characters is for typing: a longer stored hint is shown and kept whole.
void TestSuitTab::storedTextsLongerThanTheTypingLimitStayWhole()
{
    Env env;
    // 120 characters, past the 100 that can be typed.
    const QString longHint = QString(120, u'长');
    QVERIFY(env.suits.setCurrentRow(1));
    QVERIFY(env.suits.setText(SuitColumn::Hint, longHint) && env.suits.post());
    env.tab->showCurrentSuit();
    auto *hint = env.find<QLineEdit>(QStringLiteral("GroupHint"));
    QCOMPARE(hint->text(), longHint);
    QCOMPARE(env.cell(1, u(u"套装注释")), longHint);

    // Moving to the end and deleting one character stores 119: editing a long hint shortens it
    // normally.
    hint->end(false);
    QTest::keyClick(hint, Qt::Key_Backspace);
    QCOMPARE(env.cell(1, u(u"套装注释")), QString(119, u'长'));
    QTest::keyClicks(hint, QStringLiteral("ab")); // typing does not make it longer again
    QCOMPARE(env.cell(1, u(u"套装注释")), QString(119, u'长'));

    hint->clear();
    // Typing 101 characters into an empty hint keeps only the first 100.
    QTest::keyClicks(hint, QString(101, u'a'));
    QCOMPARE(env.cell(1, u(u"套装注释")), QString(100, u'a'));
}

void TestSuitTab::ctrlSSavesWithTheTypedText()
{
    Env env;
    QSignalSpy saves(env.tab.get(), &ui::SuitTab::saveRequested);
    env.tab->show();
    env.tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.tab.get()));
    QTableView *record = env.tab->recordView();
    // The record view lists the suit's columns as rows with the values in column 1, so this index
    // is the name's value cell.
    const QModelIndex name = record->model()->index(SuitColumn::Name, 1);
    record->setCurrentIndex(name);
    record->edit(name);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(u(u"改名"));
    // Ctrl+S inside the open editor commits its text and posts it before the single saveRequested,
    // leaving the table out of edit state.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(env.cell(0, u(u"套装名称")), u(u"改名")); // the open editor's text is in the table
    QVERIFY(!env.suits.isEditing());
}

void TestSuitTab::unknownDisplayModeKeepsRadios()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1));
    env.tab->showCurrentSuit();
    // Row 1 stores 显示方式 0, which checks RadioButton1.
    QVERIFY(env.find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
    QVERIFY(env.suits.setCurrentRow(0)); // 215: neither mode
    env.tab->showCurrentSuit();
    // For 215 neither radio matches, so they keep their last state and the cell stays 215.
    QVERIFY(env.find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
    QCOMPARE(env.cell(0, u(u"显示方式")), u(u"215"));
    env.find<QRadioButton>(QStringLiteral("RadioButton2"))->click();
    // Clicking RadioButton2 stores 1.
    QCOMPARE(env.cell(0, u(u"显示方式")), u(u"1"));
}

void TestSuitTab::fileFieldLoadsOnCommitAndAsksFirst()
{
    Env env;
    QSignalSpy loads(env.tab.get(), &ui::SuitTab::loadRequested);
    auto *field = env.find<QLineEdit>(QStringLiteral("SuiteFileEdit"));
    QTest::keyClicks(field, QStringLiteral("/srv/a.txt")); // typing alone loads nothing
    QCOMPARE(loads.count(), 0);
    // Only committing the field requests a load and sets the custom file.
    emit field->editingFinished();
    QCOMPARE(loads.count(), 1);
    QCOMPARE(env.tab->customFile(), QStringLiteral("/srv/a.txt"));
    emit field->editingFinished(); // unchanged text: nothing again
    QCOMPARE(loads.count(), 1);

    // With unsaved changes a new path first asks. No restores the previous path and loads nothing.
    env.suite.Save = true;
    env.prompter.queueAnswers({false});
    env.commitFile(QStringLiteral("/srv/b.txt"));
    QCOMPARE(loads.count(), 1);
    QCOMPARE(field->text(), QStringLiteral("/srv/a.txt"));
    QCOMPARE(env.prompter.texts(), QStringList{u(u"套装已修改，尚未保存，是否放弃修改并重新载入")});

    // Yes loads the new path.
    env.prompter.queueAnswers({true});
    env.commitFile(QStringLiteral("/srv/b.txt"));
    QCOMPARE(loads.count(), 2);
    QCOMPARE(env.tab->customFile(), QStringLiteral("/srv/b.txt"));
}

void TestSuitTab::reloadAndClearAskBeforeDroppingEdits_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("loads");
    QTest::addColumn<QString>("fieldAfter");
    // Reload asks when changes are unsaved and loads only on Yes, keeping the path either way.
    QTest::newRow("reload-no") << QStringLiteral("Button12") << false << 0 << QStringLiteral("/srv/a.txt");
    QTest::newRow("reload-yes") << QStringLiteral("Button12") << true << 1 << QStringLiteral("/srv/a.txt");
    QTest::newRow("clear-no") << QStringLiteral("Button15") << false << 0 << QStringLiteral("/srv/a.txt");
    // Clear empties the path and loads only on Yes.
    QTest::newRow("clear-yes") << QStringLiteral("Button15") << true << 1 << QString();
}

void TestSuitTab::reloadAndClearAskBeforeDroppingEdits()
{
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(int, loads);
    QFETCH(QString, fieldAfter);
    Env env;
    // Committed while Save is still false, so this load asks nothing; the spy is created
    // afterwards and counts only the button's load.
    env.commitFile(QStringLiteral("/srv/a.txt"));
    QSignalSpy spy(env.tab.get(), &ui::SuitTab::loadRequested);
    env.suite.Save = true;
    env.prompter.queueAnswers({answer});
    QTest::mouseClick(env.find<QPushButton>(button), Qt::LeftButton);
    // Exactly one question for each button press.
    QCOMPARE(env.prompter.shown().size(), 1);
    QCOMPARE(spy.count(), loads);
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("SuiteFileEdit"))->text(), fieldAfter);
}

void TestSuitTab::incompleteTableIsShown()
{
    Env env;
    env.tab->show();
    auto *hint = env.find<QLabel>(QStringLiteral("IncompleteHint"));
    QVERIFY(!hint->isVisible());
    // A non-empty reason shows the hint with that text, and an empty one hides it again.
    env.tab->setIncomplete(QStringLiteral("bad number"));
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("bad number")));
    env.tab->setIncomplete(QString());
    QVERIFY(!hint->isVisible());
}

void TestSuitTab::gridLayoutAndItemColumnsSwitch()
{
    Env env;
    ui::DataGrid *grid = env.tab->suitsGrid();
    QCOMPARE(grid->frozenColumnCount(), 2);
    QVERIFY(grid->hasRowCheckMarks());
    QCOMPARE(grid->emptyText(), u(u"暂无数据"));
    QCOMPARE(grid->columnWidth(SuitColumn::Hint), 200);
    // The record view's first column, holding the column titles, is 99 wide.
    QCOMPARE(env.tab->recordView()->columnWidth(0), 99);
    auto hiddenColumns = [grid] {
        QList<int> hidden;
        for (int c = 0; c < SuitColumn::Count; ++c) {
            if (grid->isColumnHidden(c))
                hidden << c;
        }
        return hidden;
    };
    QTest::sendKeyEvent(QTest::Click, grid->searchBox(), Qt::Key_unknown, u(u"法神"), Qt::NoModifier);
    QCOMPARE(env.names(), QStringList{u(u"法神套")});
    // By default the grid hides the name and skills columns.
    QCOMPARE(hiddenColumns(), (QList<int>{SuitColumn::Name, SuitColumn::Skills}));
    auto *hideItems = env.find<QCheckBox>(QStringLiteral("CheckBox34"));
    // 隐藏物品字段 also hides every slot column, from FirstSlot to LastSlot.
    hideItems->click();
    QList<int> withSlots{SuitColumn::Name};
    for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c)
        withSlots << c;
    withSlots << SuitColumn::Skills;
    QCOMPARE(hiddenColumns(), withSlots);
    // Opening the table again keeps the slots hidden.
    openSuitTable(env.suits); // a reload keeps the switch
    QCOMPARE(hiddenColumns(), withSlots);
    hideItems->click();
    QCOMPARE(hiddenColumns(), (QList<int>{SuitColumn::Name, SuitColumn::Skills}));

    // The swatches show the game's colours: 215 is 10FF00.
    QCOMPARE(env.find<QLabel>(QStringLiteral("ZBFColorSwatch"))->palette().color(QPalette::Window), QColor(0x10FF00));
}

void TestSuitTab::categoriesFilterTheSuits()
{
    Env env;
    auto box = [&env](int n) { return env.find<QCheckBox>(QStringLiteral("SZFL%1").arg(n)); };
    // Checked categories combine with or: suits with a 衣服 or with a bracelet remain.
    box(1)->click(); // 衣服
    box(6)->click(); // 手镯
    QCOMPARE(env.names(), (QStringList{u(u"赤月套"), u(u"圣战套"), u(u"法神套")}));
    box(1)->click();
    // Unchecking 衣服 leaves only the suits with a bracelet, and the expression is kept in
    // TZFieldSeach.
    QCOMPARE(env.names(), (QStringList{u(u"圣战套"), u(u"法神套")}));
    QVERIFY(!box(1)->isChecked());
    QVERIFY(box(6)->isChecked());
    QCOMPARE(env.setup.TZFieldSeach, u(u"左手镯 <> '' or 右手镯 <> ''"));

    // 全显 shows every suit and unchecks the categories.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button19")), Qt::LeftButton);
    QCOMPARE(env.suits.recordCount(), 4);
    QVERIFY(!box(6)->isChecked());
    box(2)->click(); // 武器
    QCOMPARE(env.names(), QStringList{u(u"天魔套")});

    // clearCategories unchecks the boxes and empties the stored expression, so every suit is
    // listed again.
    env.tab->clearCategories(); // what a load or a save ends with
    QCOMPARE(env.suits.recordCount(), 4);
    QVERIFY(!box(2)->isChecked());
    QVERIFY(env.setup.TZFieldSeach.isEmpty());
}

void TestSuitTab::navigatorDeleteCountsNextSuitNumber()
{
    Env env;
    auto *remove = env.find<QToolButton>(QStringLiteral("SuitNavigatorDelete"));
    // With three rows marked, No to the question deletes nothing and leaves the suits unmodified.
    env.prompter.queueAnswers({false});
    env.tab->suitsGrid()->setMarkedRows({0, 1, 2});
    remove->click();
    QCOMPARE(env.suits.recordCount(), 4);
    QCOMPARE(env.prompter.shown().at(0).text,
             u(u"批量删除需整行选择，否则仅删除单行数据\r\n是否继续删除选中的数据? "));
    QCOMPARE(env.prompter.shown().at(0).caption, u(u" 删除数据"));
    QVERIFY(!env.suite.Save);

    // The second press deletes the three marked rows. The counter becomes 2, one past the one suit
    // left.
    remove->click();
    QCOMPARE(env.names(), QStringList{u(u"法神套")});
    QCOMPARE(env.suite.Cout, 2);
    QVERIFY(env.suite.Save);
    // The panel shows the row that is current now.
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupName"))->text(), u(u"法神套"));

    // With no marks the press deletes the current row alone, emptying the table and resetting the
    // counter to 1.
    env.tab->suitsGrid()->clearMarks();
    remove->click();
    QCOMPARE(env.suits.recordCount(), 0);
    QCOMPARE(env.suite.Cout, 1);
}

void TestSuitTab::gridDeleteKeyAsksAndMarksModified()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1));
    auto *remove = env.tab->suitsGrid()->findChild<QAction *>(QStringLiteral("SuitDeleteRows"));
    QCOMPARE(remove->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // No then Yes: the first trigger keeps the suits and the second deletes the current row, 天魔套.
    env.prompter.queueAnswers({false, true});
    remove->trigger();
    QCOMPARE(env.suits.recordCount(), 4);
    remove->trigger();
    QCOMPARE(env.names(), (QStringList{u(u"赤月套"), u(u"圣战套"), u(u"法神套")}));
    // Deleting through the grid leaves the counter at 5.
    QCOMPARE(env.suite.Cout, 5);
    QVERIFY(env.suite.Save);
}

void TestSuitTab::newSuitTakesItsDefaults()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(0));
    env.tab->showCurrentSuit();
    // 新增套装 and the navigator's insert each append a suit.
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button14")), Qt::LeftButton);
    env.find<QToolButton>(QStringLiteral("SuitNavigatorInsert"))->click();
    QCOMPARE(env.suits.recordCount(), 6);
    for (int row : {4, 5}) {
        const QStringList cells = env.suits.rowTexts(row);
        QCOMPARE(cells.at(SuitColumn::Number), QString::number(row + 1));
        QCOMPARE(cells.at(SuitColumn::Name), u(u"待编辑"));
        // The four columns from ItemColor start as 215, 215, 1 and 1.
        QCOMPARE(cells.mid(SuitColumn::ItemColor, 4), (QStringList{u(u"215"), u(u"215"), u(u"1"), u(u"1")}));
        QCOMPARE(cells.at(SuitColumn::Hint), u(u"套装已激活."));
        QVERIFY(cells.at(SuitColumn::FirstSlot).isEmpty());
        QVERIFY(cells.at(SuitColumn::FirstAttribute).isEmpty());
    }
    // The new suits are numbered 5 and 6, and the counter moves on to 7.
    QCOMPARE(env.suite.Cout, 7);
    QVERIFY(env.suite.Save);
    // The last new suit becomes current and the panel shows it.
    QCOMPARE(env.suits.currentRow(), 5);
    // The panel writes into the new suit, so it shows the new suit.
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupHint"))->text(), u(u"套装已激活."));
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("Abi1"))->value(), 0);
}

void TestSuitTab::f1CopiesTheCurrentSuit()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1)); // no hint
    // F1 on the grid copies the current suit, row 1.
    QTest::keyClick(env.tab->suitsGrid()->tableView(), Qt::Key_F1);
    QVERIFY(env.suits.setCurrentRow(3)); // a hint with a blank and a semicolon
    // The action copies row 3 in the same way.
    env.tab->suitsGrid()->findChild<QAction *>(QStringLiteral("SuitDuplicate"))->trigger();
    QCOMPARE(env.suits.recordCount(), 6);
    const QStringList first = env.suits.rowTexts(4);
    QCOMPARE(first.at(SuitColumn::Number), u(u"5"));
    QCOMPARE(first.at(SuitColumn::Name), u(u"天魔套"));
    QCOMPARE(first.at(SuitColumn::FirstSlot + 1), u(u"天魔剑"));
    // The empty hint of 天魔套 is replaced by the default in the copy.
    QCOMPARE(first.at(SuitColumn::Hint), u(u"套装已激活."));
    QCOMPARE(first.at(SuitColumn::FirstAttribute + 1), u(u"0"));
    // A hint with a blank and a semicolon is copied unchanged.
    QCOMPARE(env.suits.rowTexts(5).at(SuitColumn::Hint), u(u"法神; 套装"));
    QCOMPARE(env.suite.Cout, 7);
    // Copying leaves the source suit current.
    QCOMPARE(env.suits.currentRow(), 3); // the source stays current
    QVERIFY(env.suite.Save);
}

void TestSuitTab::keywordDialogRefusesAndReplaces()
{
    Env env;
    ui::SuitKeywordDialog *dialog = env.tab->keywordDialog();
    auto *keywords = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *replacements = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    auto *start = dialog->findChild<QPushButton *>(QStringLiteral("Button1"));
    QCOMPARE(dialog->parentWidget()->window(), env.tab->window());

    // Blank lines do not count, which leaves one keyword and no replacement: the empty message.
    keywords->setPlainText(u(u"赤月\n  \n"));
    replacements->setPlainText(u(u" \n"));
    start->click();
    // Three keywords against two replacements give the count message, and nothing is replaced.
    keywords->setPlainText(u(u"赤\n月\n套"));
    replacements->setPlainText(u(u"红\n紫"));
    start->click();
    QCOMPARE(env.prompter.texts(), (QStringList{u(u"替换的数据为空！"), u(u"替换的数据数量不相等！")}));
    QCOMPARE(env.cell(0, u(u"套装名称")), u(u"赤月套"));

    env.prompter.clear();
    // A search is active, yet the replacement below reaches 赤月套, which lies outside it.
    env.tab->suitsGrid()->setSearchText(u(u"天魔"));
    QVERIFY(env.suits.setSearch(u(u"天魔")));
    keywords->setPlainText(u(u"赤月\n\n战衣"));
    // The blank keyword line is dropped and the leading blank of " 战甲" is trimmed, so 赤月 becomes
    // 天魔 and 战衣 becomes 战甲.
    replacements->setPlainText(u(u"天魔\n 战甲"));
    start->click();
    QCOMPARE(env.prompter.texts(), QStringList{u(u"替换完成！")});
    // The keyword box is rewritten as the lists were used, without the blank line.
    QCOMPARE(keywords->toPlainText(), u(u"赤月\n战衣")); // the lists as they were used
    // The search survives the replacement.
    QCOMPARE(env.suits.searchText(), u(u"天魔"));
    QVERIFY(env.suits.setSearch(QString()));
    QCOMPARE(env.cell(0, u(u"套装名称")), u(u"天魔套"));
    QCOMPARE(env.cell(0, u(u"衣服")), u(u"天魔战衣"));
    QVERIFY(env.suite.Save);
}

void TestSuitTab::slotNamesWiderThanTheSlotAreRefused()
{
    Env env;
    // Eleven characters that take 22 bytes, more than the 20 a slot holds.
    const QString wide = u(u"一二三四五六七八九十一"); // 22 bytes
    QAbstractItemModel *grid = env.tab->suitsGrid()->model();
    // Refused in the grid and in the record view alike, each with its own reported error and no
    // stored change.
    QVERIFY(!grid->setData(grid->index(0, SuitColumn::FirstSlot), wide));
    QVERIFY(env.suits.setCurrentRow(1));
    QAbstractItemModel *record = env.tab->recordView()->model();
    QVERIFY(!record->setData(record->index(SuitColumn::FirstSlot + 1, 1), wide));
    QCOMPARE(env.cell(0, u(u"衣服")), u(u"赤月战衣"));
    QCOMPARE(env.cell(1, u(u"武器")), u(u"天魔剑"));
    QCOMPARE(env.errors.size(), 2);
    QCOMPARE(env.errors.at(0), slotNameRefusal(wide));
    QVERIFY(env.errors.at(1).contains(QStringLiteral("20")));
    QVERIFY(!env.suits.isEditing());

    // Ten characters, 20 bytes, fit. The name column has no such byte limit.
    QVERIFY(grid->setData(grid->index(0, SuitColumn::FirstSlot), u(u"一二三四五六七八九十"))); // 20 bytes fit
    QVERIFY(grid->setData(grid->index(0, SuitColumn::Name), wide + wide)); // names are not slots
}

// A value the column's type cannot hold would stop the next load at this suit.
void TestSuitTab::numbersOutsideTheColumnTypeAreRefused()
{
    Env env;
    QAbstractItemModel *grid = env.tab->suitsGrid()->model();
    QAbstractItemModel *record = env.tab->recordView()->model();
    const int colour = env.suits.columnIndex(u(u"激活颜色"));
    const int taoism = env.suits.columnIndex(u(u"道术"));
    const int paralysis = env.suits.columnIndex(u(u"麻痹"));
    // 激活颜色 and 麻痹 hold 0 to 255, and 道术 holds 0 to 4294967295. Each value outside is refused with
    // a message naming the field and its range.
    QVERIFY(!grid->setData(grid->index(0, colour), QStringLiteral("300")));
    QVERIFY(!grid->setData(grid->index(0, paralysis), QStringLiteral("256")));
    QVERIFY(env.suits.setCurrentRow(1));
    QVERIFY(!record->setData(record->index(taoism, 1), QStringLiteral("-5")));
    QVERIFY(!record->setData(record->index(taoism, 1), QStringLiteral("4294967296")));
    QCOMPARE(env.errors,
             (QStringList{u(u"“300”超出了字段 激活颜色 能存放的数值（0 到 255 的整数）"),
                          u(u"“256”超出了字段 麻痹 能存放的数值（0 到 255 的整数）"),
                          u(u"“-5”超出了字段 道术 能存放的数值（0 到 4294967295 的整数）"),
                          u(u"“4294967296”超出了字段 道术 能存放的数值（0 到 4294967295 的整数）")}));
    // The refused values leave the cells as they were.
    QCOMPARE(env.cell(0, u(u"激活颜色")), QStringLiteral("210"));
    QVERIFY(env.cell(1, u(u"道术")).isEmpty());
    QVERIFY(!env.suits.isEditing());

    // The ends of each range fit.
    QVERIFY(grid->setData(grid->index(0, colour), QStringLiteral("255")));
    QVERIFY(record->setData(record->index(taoism, 1), QStringLiteral("4294967295")));
}

void TestSuitTab::leavingAViewPostsAndShowsTheSuit()
{
    Env env;
    QVERIFY(env.suits.setCurrentRow(1));
    QTableView *view = env.tab->recordView();
    const int hp = env.suits.columnIndex(u(u"HP"));
    view->setCurrentIndex(view->model()->index(hp, 1));
    // Setting HP in the record view leaves the table in edit state until the current cell moves.
    QVERIFY(view->model()->setData(view->model()->index(hp, 1), QStringLiteral("33")));
    QVERIFY(env.suits.isEditing());
    // Moving to the next row of the record view posts the edit, and the panel shows 33.
    view->setCurrentIndex(view->model()->index(hp + 1, 1));
    QVERIFY(!env.suits.isEditing());
    QCOMPARE(env.cell(1, u(u"HP")), QStringLiteral("33"));
    QCOMPARE(env.find<QSpinBox>(QStringLiteral("Abi1"))->value(), 33);
    QVERIFY(env.suite.Save);

    env.tab->show();
    auto *grid = env.tab->suitsGrid()->tableView();
    QVERIFY(!view->isRowHidden(SuitColumn::Skills));
    const QRect cell = grid->visualRect(grid->model()->index(0, SuitColumn::Number + 2));
    // Clicking a suit in the grid makes row 0 current and shows it in the panel; after the click
    // the record view hides its 技能 row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(view->isRowHidden(SuitColumn::Skills));
    QCOMPARE(env.suits.currentRow(), 0);
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupName"))->text(), u(u"赤月套"));

    QVERIFY(grid->model()->setData(grid->model()->index(0, SuitColumn::Hint), u(u"新提示")));
    QVERIFY(env.suits.isEditing());
    // When the grid loses focus, a pending grid edit is posted and the panel shows it.
    emit env.tab->suitsGrid()->focusLeft();
    QVERIFY(!env.suits.isEditing());
    QCOMPARE(env.find<QLineEdit>(QStringLiteral("GroupHint"))->text(), u(u"新提示"));
}

void TestSuitTab::exportWritesTheFileAsLastRead()
{
    Env env;
    const QString source = env.dir.filePath(QStringLiteral("suits.txt"));
    // A leading comment line and an unknown key, Other=7, check what the export writes.
    const QString text = u(u"; 注释\r\n[SuiteItems]\r\nCount=2\r\n\r\n[0]\r\nSuiteName=赤月套\r\nOther=7\r\n"
                             "UseItems=赤月战衣,\r\n[1]\r\nSuiteName=空\r\n");
    QVERIFY(test::writeBytes(source, test::gbk(text)));
    env.file.setCustomText(source);
    QVERIFY(env.file.reload(env.prompter));
    QVERIFY(env.suits.setCurrentRow(0));
    // The name edit is not saved yet, so the first export must not contain it.
    QVERIFY(env.edits.setCell(SuitColumn::Name, u(u"改过的")));

    const QString target = env.dir.filePath(QStringLiteral("out/导出"));
    QVERIFY(QDir().mkpath(env.dir.filePath(QStringLiteral("out"))));
    QString filter, suffix;
    // The zero timer runs inside the export dialog's loop, records its filter and suffix, and
    // accepts a chosen file.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        filter = dialog->nameFilters().join(u'|');
        suffix = dialog->defaultSuffix();
        dialog->selectFile(target);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button13")), Qt::LeftButton);
    QCOMPARE(filter, u(u"套装文本 (*.txt)"));
    QCOMPARE(suffix, QStringLiteral("txt"));
    // The export gets the .txt suffix and holds the file as read, Other=7 included, without the
    // leading comment line and with a blank line after each section.
    QCOMPARE(test::readBytes(target + QStringLiteral(".txt")),
             test::gbk(u(u"[SuiteItems]\r\nCount=2\r\n\r\n[0]\r\nSuiteName=赤月套\r\nOther=7\r\nUseItems=赤月战衣,\r\n\r\n"
                         "[1]\r\nSuiteName=空\r\n\r\n")));
    QVERIFY(env.errors.isEmpty());

    // After a save 导出 writes what the save wrote, the edit included.
    QCOMPARE(env.file.saveSuitsFile(env.prompter, env.clock), SuitsSaveResult::Saved);
    QVERIFY(test::readBytes(source).contains(test::gbk(u(u"SuiteName=改过的\r\n"))));
    QVERIFY(env.tab->exportTo(target + QStringLiteral("2.txt")));
    QCOMPARE(test::readBytes(target + QStringLiteral("2.txt")), test::readBytes(source));

    // Exporting into a missing folder fails and reports one error.
    QVERIFY(!env.tab->exportTo(env.dir.filePath(QStringLiteral("missing/a.txt"))));
    QCOMPARE(env.errors.size(), 1);
}

void TestSuitTab::openTextOnlyForAnExistingFile()
{
    Env env;
    auto *open = env.find<QPushButton>(QStringLiteral("Button17"));
    env.setup.SuitePath = env.dir.filePath(QStringLiteral("none.txt"));
    // No shell call is made while the file does not exist.
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(env.shell.calls().isEmpty());
    QVERIFY(test::writeBytes(env.setup.SuitePath, QByteArray("[SuiteItems]\r\n")));
    QTest::mouseClick(open, Qt::LeftButton);
    // Once the file exists, a single call opens it in the text editor.
    QCOMPARE(env.shell.calls(),
             (QList<test::RecordingShell::Call>{{test::RecordingShell::Verb::TextEditor, env.setup.SuitePath}}));
}

// Ctrl+Z / Ctrl+Y / Ctrl+Shift+Z and the two buttons step through the suits history, the
// step's name on the button; an edit still open in the record view is a step first; after a
// save nothing is offered.
void TestSuitTab::undoAndRedoByKeysAndButtons()
{
    Env env;
    env.tab->show();
    env.tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.tab.get()));
    QPushButton *undo = env.find<QPushButton>(QStringLiteral("SuitsUndo"));
    QPushButton *redo = env.find<QPushButton>(QStringLiteral("SuitsRedo"));
    QCOMPARE(undo->text(), u(u"撤销"));
    QCOMPARE(redo->text(), u(u"重做"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    QVERIFY(env.suits.setCurrentRow(0));
    // An edit made through SuitEdits becomes an undo step whose tooltip names the suit and the
    // column.
    QVERIFY(env.edits.setCell(SuitColumn::Hint, u(u"新注释")));
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->toolTip(), u(u"修改 套装 赤月套 的 套装注释"));

    QTableView *record = env.tab->recordView();
    const QModelIndex name = record->model()->index(SuitColumn::Name, 1);
    QVERIFY(env.suits.setCurrentRow(1));
    record->setCurrentIndex(name);
    record->edit(name);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(u(u"改名"));
    // Pressing undo first turns the open editor's text into a step and then undoes that step. Row
    // 1 keeps its name and row 0's hint stays.
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(env.cell(1, u(u"套装名称")), u(u"天魔套"));
    QCOMPARE(env.cell(0, u(u"套装注释")), u(u"新注释"));
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->toolTip(), u(u"修改 套装 天魔套 的 套装名称"));

    QTableView *grid = env.tab->suitsGrid()->tableView();
    grid->setFocus();
    // Ctrl+Y redoes the rename, Ctrl+Z undoes it and Ctrl+Shift+Z redoes it again.
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(env.cell(1, u(u"套装名称")), u(u"改名"));
    QCOMPARE(undo->toolTip(), u(u"修改 套装 天魔套 的 套装名称"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(env.cell(1, u(u"套装名称")), u(u"天魔套"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(env.cell(1, u(u"套装名称")), u(u"改名"));

    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("Button14")), Qt::LeftButton);
    QCOMPARE(env.suits.recordCount(), 5);
    QCOMPARE(undo->toolTip(), u(u"新增 套装"));
    // Undoing 新增套装 removes the suit and puts the counter back to 5; redo adds it again.
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(env.suits.recordCount(), 4);
    QCOMPARE(env.suite.Cout, 5);
    QTest::mouseClick(redo, Qt::LeftButton);
    QCOMPARE(env.suits.recordCount(), 5);

    // After the save the history offers nothing, so Ctrl+Z changes nothing.
    QVERIFY(env.edits.save([] { return true; }));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(env.suits.recordCount(), 5);
    QCOMPARE(env.cell(1, u(u"套装名称")), u(u"改名"));
}

// Creates the application and runs every slot of the test class; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSuitTab)
#include "tst_suittab.moc"
