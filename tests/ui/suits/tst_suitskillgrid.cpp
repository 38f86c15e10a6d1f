/*
 * Qt Test cases for the suit skill grid. Each Env opens a temporary game database holding twenty
 * skills and fills the catalogue from it. It then adds one suit whose 技能 text is the given string
 * and builds the grid over that suit. The text holds '|'-separated entries of four comma-separated
 * numbers, with the skill id first. Tests drive the grid through its view, context menu, drop-down
 * picker and add dialog. They then check the stored 技能 text, the prompter's messages and
 * suite.Save, which is false at the start because the added row counts as the loaded file.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/suitrows.h"
#include "suitcontext.h"
#include "suits/skilladddialog.h"
#include "suits/skilllist.h"
#include "suits/skillpicker.h"
#include "suits/suitskillgrid.h"
#include "suits/suittable.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace selvin;

namespace {

// Builds a QString from a UTF-16 literal, so the Chinese texts reach Qt without any narrow-string
// conversion.
QString u(const char16_t *text) { return QString::fromUtf16(text); }

// Skill ids 1..20 named 技能1..技能20, listed in that order.
QString skillRows()
{
    // One "(id,'name')" tuple per skill, for example "(3,'技能3')", joined into a single insert
    // after the create statement.
    QStringList rows;
    for (int id = 1; id <= 20; ++id)
        rows << QStringLiteral("(%1,'技能%1')").arg(id);
    return QStringLiteral("create table skill(SkillID integer, SkillName text);insert into skill values ")
           + rows.join(QLatin1Char(',')) + QLatin1Char(';');
}

// Builds a 技能 text for skills 1..count with every other field 1. For example, 2 gives
// "1,1,1,1|2,1,1,1".
QString skillsText(int count)
{
    QStringList entries;
    for (int id = 1; id <= count; ++id)
        entries << QStringLiteral("%1,1,1,1").arg(id);
    return entries.join(QLatin1Char('|'));
}

// One suit whose 技能 is the given text, shown in a skill grid inside an active window with a
// field outside the grid to move the focus to.
struct Env : test::SuitContext {
    // Owns the grid and the outside field as children. Members of Env are destroyed before the
    // SuitContext base, so the grid never outlives the context, edits or catalogue it was built
    // on.
    QWidget window;
    ui::SuitSkillGrid *grid = nullptr;
    QLineEdit *outside = nullptr;
    // Kept so a test can add skill rows to the database after the grid exists.
    QString dbFile;

    explicit Env(const QString &skills)
    {
        // The database and catalogue are ready before the grid is built, so skill ids can be shown
        // as names from the first listing.
        dbFile = test::makeDatabase(dir.filePath(QStringLiteral("g.db")), skillRows());
        QVERIFY(database.connection().open(dbFile));
        FillSkillCatalog(database.connection(), catalog);
        // The suit table is opened and the row is made current before the grid exists;
        // showCurrentSuit further down lists this row's skills.
        openSuitTable(suits);
        test::addSuitRow(suits, 0, u(u"赤月套"), {{SuitColumn::Skills, skills}});
        suits.first();
        suite.Save = false; // the row above is the loaded file
        auto *layout = new QVBoxLayout(&window);
        grid = new ui::SuitSkillGrid(context, edits, catalog, &window);
        outside = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(outside);
        window.resize(400, 300);
        // Lists the current suit's 技能 entries as grid rows; the later tests read these rows
        // through view().
        grid->showCurrentSuit();
        // Attaches the context menu; menuAttachedAndDeleteEnabled shows that a detached menu does
        // not open.
        grid->setMenuAttached(true);
    }
    bool activate()
    {
        window.show();
        window.activateWindow();
        // Tests that click or type need the window active, and they abort through QVERIFY when it
        // never becomes so.
        return QTest::qWaitForWindowActive(&window);
    }
    ui::GridView *view() const { return grid->grid()->tableView(); }
    QModelIndex at(int row, int column) const { return view()->model()->index(row, column); }
    // Reads the stored text of row 0, the only suit, not what the grid shows.
    QString skillText() const { return suits.text(0, SuitColumn::Skills); }
    QAction *action(const char *name) const { return grid->menu()->findChild<QAction *>(QLatin1String(name)); }
    // Focus is put inside the grid first, so moving it to the outside field is a real departure,
    // which is when the grid writes its rows back to 技能.
    void leaveGrid()
    {
        view()->setFocus();
        outside->setFocus();
    }
    // Runs `work` while the add dialog is open, then closes it.
    void withAddDialog(const std::function<void(ui::SkillAddDialog *)> &work)
    {
        // The zero timer is queued before the dialog opens and fires once the event loop runs with
        // the dialog showing. Rejecting it then ends the dialog, so the checks after withAddDialog
        // see the final state. Using the dialog as the timer's context drops the call if the
        // dialog is gone.
        ui::SkillAddDialog *dialog = grid->addDialog();
        QTimer::singleShot(0, dialog, [dialog, work] {
            work(dialog);
            dialog->reject();
        });
        grid->openAddDialog();
    }
};

void clickListRow(ui::DataGrid *list, int row)
{
    // Column 1 holds the name; column 0, the id, is hidden in these lists.
    const QRect cell = list->tableView()->visualRect(list->tableView()->model()->index(row, 1));
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// QTest runs the private slots in declaration order, each _data slot feeding the slot of the same
// name.
class TestSuitSkillGrid : public QObject {
    Q_OBJECT
private slots:
    void gridAndListsLayout();
    void addDialogRules_data();
    void addDialogRules();
    void pickerTakesAnySkill();
    void deleteAndClearWriteSkills_data();
    void deleteAndClearWriteSkills();
    void menuAttachedAndDeleteEnabled();
    void leavingStoresOnlyAnEdit();
    void unknownSkillKeptAndMarked();
};

void TestSuitSkillGrid::gridAndListsLayout()
{
    Env env(skillsText(2));
    ui::DataGrid *grid = env.grid->grid();
    QCOMPARE(grid->objectName(), QStringLiteral("SuitesSkillGrid"));
    QCOMPARE(grid->frozenColumnCount(), 2);
    const QList<std::pair<const char16_t *, int>> columns = {{u"技能名称", 106}, {u"效果", 65}, {u"威力", 65}, {u"抗伤", 65}};
    for (int c = 0; c < columns.size(); ++c) {
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), u(columns[c].first));
        QCOMPARE(grid->columnWidth(c), columns[c].second);
        QCOMPARE(env.at(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // The name column shows names; the widths survive the next suit's listing.
    QCOMPARE(env.at(1, 0).data().toString(), u(u"技能2"));
    // The display role gives the skill's name while the edit role keeps its id, so edits and
    // storage work on ids.
    QCOMPARE(env.at(1, 0).data(Qt::EditRole).toString(), QStringLiteral("2"));
    // Listing again must not reset the widths set up for the columns.
    env.grid->showCurrentSuit();
    QCOMPARE(grid->columnWidth(0), 106);

    const QList<QAction *> menu = env.grid->menu()->actions();
    // Five entries: add, separator, delete, separator, clear.
    QCOMPARE(menu.size(), 5);
    QCOMPARE(menu[0]->text(), u(u"添加技能"));
    QVERIFY(menu[1]->isSeparator() && menu[3]->isSeparator());
    QCOMPARE(menu[2]->text(), u(u"删除技能"));
    QCOMPARE(menu[4]->text(), u(u"清空技能"));

    QCOMPARE(env.grid->picker()->objectName(), QStringLiteral("TDropDownForm200"));
    QCOMPARE(env.grid->picker()->width(), 230);

    // The add dialog's list: re-read on showing, id hidden, names under 技能名称, filtered while typing.
    QVERIFY(test::insertRows(env.dbFile, QStringLiteral("skill"),
                             {{{QStringLiteral("SkillID"), QStringLiteral("21")}, {QStringLiteral("SkillName"), u(u"新技能")}}}));
    env.withAddDialog([](ui::SkillAddDialog *dialog) {
        ui::SkillList *list = dialog->skillList();
        // 21 rows prove the list is read from the database when the dialog shows. The catalogue
        // filled at construction has only 20.
        QCOMPARE(list->rowCount(), 21);
        QVERIFY(list->isColumnHidden(0));
        QCOMPARE(list->columnTitle(1), u(u"技能名称"));
        QCOMPARE(list->columnWidth(1), 194);
        QCOMPARE(list->tableView()->selectionBehavior(), QAbstractItemView::SelectRows);
        list->searchBox()->setFocus();
        // A key press carrying only text, with no key code, types 新 into the search box. Only 新技能
        // matches, and adding "x" matches nothing, so the empty-list text appears.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u(u"新"));
        QApplication::sendEvent(list->searchBox(), &typed);
        QCOMPARE(list->rowCount(), 1);
        QTest::keyClicks(list->searchBox(), QStringLiteral("x"));
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(list->emptyText(), u(u"暂无数据"));
    });
}

void TestSuitSkillGrid::addDialogRules_data()
{
    QTest::addColumn<int>("present");      // skills 1..present in the suit
    QTest::addColumn<QList<int>>("clicks"); // list rows chosen before each 添加; -1 chooses none
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stored");

    // List row n is skill n+1, so rows 4 and 5 add skills 5 and 6. Each takes 2, 3 and 4 from the
    // three spin boxes, in order, as its last three fields.
    QTest::newRow("two in a row") << 1 << QList<int>{4, 5} << QStringList()
                                  << QStringLiteral("1,1,1,1|5,2,3,4|6,2,3,4");
    // Pressing 添加 with no row chosen is refused with the empty-name message.
    QTest::newRow("no skill chosen") << 1 << QList<int>{-1} << QStringList{u(u"技能名称不能为空！")} << QString();
    // Row 1 is skill 2, already present, so it is refused as a repeat.
    QTest::newRow("already listed") << 2 << QList<int>{1} << QStringList{u(u"该技能已添加，请不要重复添加！")} << QString();
    // With 12 present, row 12 adds skill 13 as the thirteenth, which is still allowed.
    QTest::newRow("thirteenth") << 12 << QList<int>{12} << QStringList() << skillsText(12) + QStringLiteral("|13,2,3,4");
    // A fourteenth skill is refused with the limit message.
    QTest::newRow("fourteenth") << 13 << QList<int>{13} << QStringList{u(u"一个套装最多可添加13个技能！")} << QString();
}

void TestSuitSkillGrid::addDialogRules()
{
    QFETCH(int, present);
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    // An empty expected text means the add is refused and the suit's text stays as it was built.
    if (stored.isEmpty())
        stored = skillsText(present); // refused: nothing changes
    Env env(skillsText(present));
    QVERIFY(env.activate());
    bool stayedOpen = true;
    env.withAddDialog([&](ui::SkillAddDialog *dialog) {
        for (int row : clicks) {
            if (row >= 0)
                clickListRow(dialog->skillList(), row);
            dialog->findChild<QSpinBox *>(QStringLiteral("SkillLevel"))->setValue(2);
            dialog->findChild<QSpinBox *>(QStringLiteral("SkillPower"))->setValue(3);
            dialog->findChild<QSpinBox *>(QStringLiteral("SkillResistance"))->setValue(4);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("AddButton")), Qt::LeftButton);
            // The dialog must stay open after every press, accepted or refused.
            stayedOpen = stayedOpen && dialog->isVisible();
        }
    });
    QVERIFY(stayedOpen);
    QCOMPARE(env.prompter.texts(), messages);
    QCOMPARE(env.skillText(), stored);
    // One grid row per entry: for example, "1,1,1,1|5,2,3,4|6,2,3,4" has two separators and so
    // three rows.
    QCOMPARE(env.grid->skills().recordCount(), int(stored.count(QLatin1Char('|')) + 1));
    // The suit is marked modified exactly when an add went through without a message.
    QCOMPARE(env.suite.Save, messages.isEmpty());
}

// The picker writes any id, past the 13 of the dialog and repeats included; the dialog then
// counts what the picker entered.
void TestSuitSkillGrid::pickerTakesAnySkill()
{
    Env env(skillsText(13));
    QVERIFY(env.activate());
    RowSet &skills = env.grid->skills();
    env.view()->setFocus();
    // Down on the last of the 13 rows appends a fourteenth, empty row.
    env.view()->setCurrentIndex(env.at(12, 0));
    QTest::keyClick(env.view(), Qt::Key_Down); // a new row after the last
    QCOMPARE(skills.recordCount(), 14);
    const QRect cell = env.view()->visualRect(env.at(13, 0));
    // Clicks three pixels inside the right edge of the new row's name cell, which opens the
    // picker.
    QTest::mouseClick(env.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    ui::SkillPicker *picker = env.grid->picker();
    QVERIFY(picker->isVisible());
    ui::SkillList *list = picker->skillList();
    // The picker lists all 20 skills, including those already in the suit.
    QCOMPARE(list->rowCount(), 20);
    const QRect pick = list->tableView()->visualRect(list->tableView()->model()->index(0, 1));
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, pick.center());
    // The first click selects and the double-click takes the skill and closes the picker.
    QTest::mouseDClick(list->tableView()->viewport(), Qt::LeftButton, {}, pick.center());
    QVERIFY(!picker->isVisible());
    QCOMPARE(env.at(13, 0).data().toString(), u(u"技能1"));
    // No message at all, so the picker checks neither the count of 13 nor repeats.
    QVERIFY(env.prompter.texts().isEmpty());

    env.leaveGrid();
    // The picked entry is stored with its id and zero for the three other fields.
    QCOMPARE(env.skillText(), skillsText(13) + QStringLiteral("|1,0,0,0"));
    QVERIFY(env.suite.Save);

    // A new row left without a skill is dropped rather than stored as an unreadable entry.
    env.view()->setFocus();
    env.view()->setCurrentIndex(env.at(13, 1));
    // The first Down appends a blank row after the last. The second, from that blank row, appends
    // nothing more, so there are 15 rows.
    QTest::keyClick(env.view(), Qt::Key_Down);
    QTest::keyClick(env.view(), Qt::Key_Down);
    QCOMPARE(skills.recordCount(), 15);
    // Cleared so the check after leaving shows whether anything was written.
    env.suite.Save = false;
    env.leaveGrid();
    QVERIFY(!env.suite.Save);
    QCOMPARE(skills.recordCount(), 14);
    QCOMPARE(env.skillText(), skillsText(13) + QStringLiteral("|1,0,0,0"));

    // Back to 12 rows, the picked one among them: the dialog refuses it as a repeat.
    QVERIFY(skills.deleteRows({0, 1}));
    // Emptied so only the dialog's message is compared.
    env.prompter.clear();
    env.withAddDialog([](ui::SkillAddDialog *dialog) {
        clickListRow(dialog->skillList(), 0);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("AddButton")), Qt::LeftButton);
    });
    QCOMPARE(env.prompter.texts(), QStringList{u(u"该技能已添加，请不要重复添加！")});
}

void TestSuitSkillGrid::deleteAndClearWriteSkills_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<bool>>("answers"); // to the delete question
    QTest::addColumn<QString>("stored");

    // Marked rows 0 and 2 go without a question, leaving skill 2.
    QTest::newRow("marked rows") << "SkillDelete" << QList<int>{0, 2} << 1 << QList<bool>{} << QStringLiteral("2,1,1,1");
    // With nothing marked the current row, skill 2, is deleted.
    QTest::newRow("current row") << "SkillDelete" << QList<int>{} << 1 << QList<bool>{}
                                 << QStringLiteral("1,1,1,1|3,1,1,1");
    // Clearing removes every row whatever is marked, leaving an empty text.
    QTest::newRow("clear") << "SkillClear" << QList<int>{0} << 1 << QList<bool>{} << QString();
    // Ctrl+Delete asks first. Yes deletes marked rows 1 and 2, and No keeps all three.
    QTest::newRow("key, yes") << "key" << QList<int>{1, 2} << 0 << QList<bool>{true} << QStringLiteral("1,1,1,1");
    QTest::newRow("key, no") << "key" << QList<int>{1, 2} << 0 << QList<bool>{false} << skillsText(3);
}

void TestSuitSkillGrid::deleteAndClearWriteSkills()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, marked);
    QFETCH(int, current);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, stored);
    Env env(skillsText(3));
    QVERIFY(env.activate());
    // One queued answer per question the key is expected to raise.
    for (bool answer : answers)
        env.prompter.queueAnswers({answer});
    env.view()->setFocus();
    env.view()->setCurrentIndex(env.at(current, 1));
    env.grid->grid()->setMarkedRows(marked);
    if (command == QLatin1String("key"))
        QTest::keyClick(env.view(), Qt::Key_Delete, Qt::ControlModifier);
    else
        env.action(command.toLatin1().constData())->trigger();
    // The menu commands raise no question; only the key does.
    QCOMPARE(env.prompter.shown().size(), answers.size());
    QCOMPARE(env.skillText(), stored);
    // Save is set exactly when the stored text changed.
    QCOMPARE(env.suite.Save, stored != skillsText(3));
}

void TestSuitSkillGrid::menuAttachedAndDeleteEnabled()
{
    Env env(skillsText(1));
    QVERIFY(env.activate());
    QMenu *menu = env.grid->menu();
    const auto request = [&] {
        // Emits the request signal directly instead of right-clicking, then reports whether the
        // menu showed and hides it again.
        emit env.view()->customContextMenuRequested(QPoint(5, 5));
        const bool shown = menu->isVisible();
        menu->hide();
        return shown;
    };
    QVERIFY(request());
    QVERIFY(env.action("SkillDelete")->isEnabled());

    env.grid->setMenuAttached(false);
    QVERIFY(!request());

    env.grid->setMenuAttached(true);
    // Clearing leaves no rows, so opening the menu disables 删除技能.
    env.action("SkillClear")->trigger();
    QVERIFY(request());
    QVERIFY(!env.action("SkillDelete")->isEnabled()); // checked as the menu opens
}

// An edit typed into the grid reaches 技能 when the grid is left; merely visiting the grid
// writes nothing, not even over a text the grid could not read whole.
void TestSuitSkillGrid::leavingStoresOnlyAnEdit()
{
    // The second entry is unreadable, so the grid lists only the first.
    const QString malformed = QStringLiteral("1,1,1,1|2,x");
    Env env(malformed);
    QVERIFY(env.activate());
    QCOMPARE(env.grid->skills().recordCount(), 1);
    env.leaveGrid();
    // Leaving without an edit keeps the stored text, unreadable part included.
    QCOMPARE(env.skillText(), malformed);
    QVERIFY(!env.suite.Save);

    // After an edit the text is rebuilt from the grid's rows alone. Setting column 2 of row 0 to 9
    // gives "1,1,9,1", and the unreadable entry is not carried over.
    QVERIFY(env.view()->model()->setData(env.at(0, 2), QStringLiteral("9")));
    env.leaveGrid();
    QCOMPARE(env.skillText(), QStringLiteral("1,1,9,1"));
    QVERIFY(env.suite.Save);
}

void TestSuitSkillGrid::unknownSkillKeptAndMarked()
{
    // Skill 999 is not in the catalogue.
    Env env(QStringLiteral("1,1,1,1|999,4,5,6"));
    QVERIFY(env.activate());
    QCOMPARE(env.grid->skills().recordCount(), 2);
    QCOMPARE(env.at(0, 0).data().toString(), u(u"技能1"));
    QVERIFY(!env.at(0, 0).data(Qt::ForegroundRole).isValid());
    // The unknown id is still shown, starting with its number but with more text than the number
    // alone. It carries a foreground colour that known skills lack.
    QVERIFY(env.at(1, 0).data().toString().startsWith(QStringLiteral("999")));
    QVERIFY(env.at(1, 0).data().toString() != QStringLiteral("999"));
    QVERIFY(env.at(1, 0).data(Qt::ForegroundRole).isValid());

    QVERIFY(env.view()->model()->setData(env.at(0, 1), QStringLiteral("7")));
    env.leaveGrid();
    // Editing the known row writes the unknown entry back unchanged.
    QCOMPARE(env.skillText(), QStringLiteral("1,7,1,1|999,4,5,6"));
}

// Creates the application and runs every slot of the test class; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSuitSkillGrid)
#include "tst_suitskillgrid.moc"
