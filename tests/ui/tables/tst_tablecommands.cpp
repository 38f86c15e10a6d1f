/*
 * Qt Test cases that drive the table editor's main window against a throwaway game database. Each
 * test gets a fresh server root with four items (gapped ClassIDs, two sharing a name) and two
 * monsters. It then acts through buttons, keys, menu actions or the navigator, and checks the
 * database rows, the grid's visible row count and search text, and the texts of the message boxes
 * shown. Modal windows are answered from polling timers (ModalHandler, pressAnsweringYes) that are
 * started before the command runs. renumberInAnotherProgram changes the same SQLite file over a
 * separate connection to test data changing behind the window's back.
 */
#include "db/rowset.h"
#include "fixtures/gamedatabase.h"
#include "main/mainwindow.h"
#include "platform/setup.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "tables/itemsidebar.h"
#include "grid/navigator.h"
#include "support/progressseen.h"
#include "tables/tabletab.h"
#include "ui/main/startedwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sqlite3.h>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// Deals with the modal windows a command brings up: a message box is answered with its button
// and its text kept; another dialog is recorded and handed to onDialog, which closes it (by a
// queued click, so that the boxes it brings up are dealt with too). A dialog left open is
// cancelled.
class ModalHandler : public QObject {
public:
    // Polling starts at once and runs every 10 ms for the handler's whole life, so a handler must
    // be built before the command that opens the modal. Handlers in nested scopes stop polling
    // when they are destroyed.
    explicit ModalHandler(std::function<void(QDialog *)> onDialog = {}) : mOnDialog(std::move(onDialog))
    {
            connect(&mPoll, &QTimer::timeout, this, &ModalHandler::poll);
            mPoll.start(10);
    }
    QStringList messages;
    // objectName of each dialog handed over, once per showing; tests compare it (for example
    // "TForm10") to tell which form a command opened.
    QStringList dialogs;

private:
    void poll()
    {
            // A handled dialog that has since been hidden is forgotten, so the same dialog object
            // shown again counts as a new showing. QPointer also reads null once the dialog is
            // deleted.
            if (mHandled && !mHandled->isVisible())
                mHandled = nullptr;
            QWidget *modal = QApplication::activeModalWidget();
            // Progress dialogs are left alone so long operations run to the end. The dialog
            // already handed to onDialog is skipped while its queued click is still pending, so it
            // is not handled twice.
            if (!modal || qobject_cast<QProgressDialog *>(modal) || modal == mHandled)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->text();
                // Presses the first entry of buttons(), whatever its role; where the answer must
                // be Yes, pressAnsweringYes is used instead.
                box->buttons().constFirst()->click();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                mHandled = dialog;
                dialogs << dialog->objectName();
                if (mOnDialog)
                    mOnDialog(dialog);
                // The reject is queued, not called here, so it runs after onDialog returns and
                // after any clicks onDialog itself queued.
                if (!mOnDialog || QTest::currentTestFailed()) // a failed check leaves it open
                    QTimer::singleShot(0, dialog, &QDialog::reject);
            }
    }

    std::function<void(QDialog *)> mOnDialog;
    // The dialog currently being handled; null when none is, or when it was deleted.
    QPointer<QDialog> mHandled;
    QTimer mPoll;
};

// Queues a click on the button for the next event-loop pass, with the button as context object, so
// the click is dropped if the button is destroyed first.
void clickLater(QAbstractButton *button)
{
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

} // namespace

namespace {

// Another program renumbers the items, as a second editor or a script would.
bool renumberInAnotherProgram(const QString &database)
{
    sqlite3 *other = nullptr;
    // Opened read-write without SQLITE_OPEN_CREATE, so a wrong path fails rather than making an
    // empty file. The && skips the UPDATE when opening fails. Example: the 短剑 row with ClassID 9
    // becomes 109, which the two refusal tests look for.
    const bool done = sqlite3_open_v2(database.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(other, "UPDATE item SET ClassID = ClassID + 100", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on both paths; sqlite3_open_v2 may return a handle even when it fails, and closing a
    // null handle does nothing.
    sqlite3_close(other);
    return done;
}

// Presses a navigator button, answering Yes to every question it asks; the questions' texts.
QStringList pressAnsweringYes(ui::TableTab &tab, NavigatorButton button)
{
    // Every message box seen while the press is handled gets Yes. Other modal widgets are not
    // touched, so a press that opens a non-message dialog would wait on it.
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(10);
    // The answers can only come while this emit is still being handled, because the timer is
    // stopped as soon as it returns. A question asked later stays unanswered.
    emit tab.findChild<ui::Navigator *>()->pressed(button);
    answer.stop();
    return asked;
}

} // namespace

// Test slots run in declaration order, each after init; the helpers below share the per-test paths
// held in the fields.
class TableCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void stripsAndMenuAreLive_data();
    void stripsAndMenuAreLive();
    void duplicateFilterSetsTheSearchTextAsideAndBack();
    void categoryClickReplacesTheDuplicateFilter();
    void f1AndTheMenuCopyTheCurrentRow();
    void shiftF10OpensTheMenuAtTheCurrentCell_data();
    void shiftF10OpensTheMenuAtTheCurrentCell();
    void batchChangeRefusesWithAPlainMessage_data();
    void batchChangeRefusesWithAPlainMessage();
    void batchDialogWritesTheSequenceAndKeepsTheClipboard();
    void keywordDialogFollowsTheTab();
    void keywordReplaceRunsOnTheChosenTable();
    void sortRenumbersAndShowsTheSearchAgain();
    void editRefusedAfterAnotherProgramRenumberedIsKeptAndReapplied();
    void deleteRefusedAfterAnotherProgramRenumberedOffersToReread();

private:
    std::unique_ptr<ui::MainWindow> startedWindow();
    static void select(ui::TableTab *tab, const QString &column, int top, int bottom, const QString &focus = {});
    static void trigger(ui::MainWindow &window, GameTable table, const char *action);
    QList<QStringList> items(const QString &columns) const;
    // Kept in an optional so that each init's emplace deletes the previous test's directory before
    // making a fresh one.
    std::optional<QTemporaryDir> mDir;
    QString mRoot;
    QString mSettingsFile;
    QString mDatabase;
};

void TableCommandsTest::init()
{
    // Settings, server root and database all live under the temporary directory, so each test
    // starts from the same data and leaves nothing behind.
    mDir.emplace();
    test::keepDataFolderIn(mDir->path());
    mRoot = mDir->filePath(QStringLiteral("Mirserver"));
    mSettingsFile = mDir->filePath(QStringLiteral("settings.ini"));
    mDatabase = test::makeServerRoot(mRoot);
    // Builds one item row; ClassName follows the id, so "5" gives Item_5. The sort test relies on
    // this when it checks the renamed ClassNames.
    auto item = [](const char *id, const QString &name, const char *stdMode) {
        return test::RowValues{{QStringLiteral("ClassID"), QLatin1String(id)},
                               {QStringLiteral("ClassName"), QStringLiteral("Item_") + QLatin1String(id)},
                               {QStringLiteral("Name"), name},
                               {QStringLiteral("StdMode"), QLatin1String(stdMode)},
                               {QStringLiteral("Weight"), QStringLiteral("1")}};
    };
    // ClassIDs with gaps, as hand-edited tables have them.
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("item"),
                             {item("5", u"木剑"_s, "5"), item("9", u"短剑"_s, "5"), item("2", u"木剑"_s, "5"),
                              item("12", u"青铜头盔"_s, "15")}));
    // Two monsters with consecutive ClassIDs; the F1 test expects its copy to take 200002.
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("200000")}, {QStringLiteral("Name"), QStringLiteral("鸡")}},
                              {{QStringLiteral("ClassID"), QStringLiteral("200001")}, {QStringLiteral("Name"), QStringLiteral("骷髅")}}}));
}

std::unique_ptr<ui::MainWindow> TableCommandsTest::startedWindow()
{
    return test::startedWindow(mSettingsFile, mRoot);
}

QList<QStringList> TableCommandsTest::items(const QString &columns) const
{
    // Ordered by rowid, which is insertion order here: items 5, 9, 2, 12. Results stay row-for-row
    // comparable even after ClassIDs are renumbered.
    return test::selectAll(mDatabase, QStringLiteral("select ") + columns + QStringLiteral(" from item order by rowid"));
}

// Selects the cells of one column from row top to bottom, the focus in `focus` (default: that
// column) of row top.
void TableCommandsTest::select(ui::TableTab *tab, const QString &column, int top, int bottom, const QString &focus)
{
    ui::GridView *view = tab->grid()->tableView();
    const int c = tab->rows().columnIndex(column);
    // A focus column other than the selected one makes the selection span two columns;
    // batchChangeRefusesWithAPlainMessage uses this for its "two columns" case.
    const int f = focus.isEmpty() ? c : tab->rows().columnIndex(focus);
    view->setCurrentIndex(view->model()->index(top, f));
    view->selectionModel()->select(QItemSelection(view->model()->index(top, c), view->model()->index(bottom, c)),
                                   QItemSelectionModel::Select);
}

void TableCommandsTest::trigger(ui::MainWindow &window, GameTable table, const char *action)
{
    // The tab is switched first because the menu actions act on the tab in front. The tab index is
    // taken to equal the GameTable value.
    window.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(int(table));
    window.findChild<QAction *>(QLatin1String(action))->trigger();
}

// One row per table: its choice list and expected entries, its filter button and its sort button,
// each found by objectName.
void TableCommandsTest::stripsAndMenuAreLive_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("choiceList");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("filterButton");
    QTest::addColumn<QString>("sortButton");
    QTest::newRow("items") << int(GameTable::Item) << u"DRComboBox1"_s << QStringList{u"重复物品名字"_s, u"重复双击触发"_s}
                           << u"DRStdItems"_s << u"Sort"_s;
    QTest::newRow("monsters") << int(GameTable::Monster) << u"DRComboBox2"_s << QStringList{u"仅显示人型怪"_s, u"重复怪物名字"_s}
                              << u"DRMonster"_s << u"Button11"_s;
    QTest::newRow("skills") << int(GameTable::Skill) << u"DRComboBox3"_s << QStringList{u"重复技能名字"_s, u"重复自定义技能"_s}
                            << u"DRMagic"_s << u"SortMagic"_s;
}

void TableCommandsTest::stripsAndMenuAreLive()
{
    QFETCH(int, table);
    QFETCH(QString, choiceList);
    QFETCH(QStringList, choices);
    QFETCH(QString, filterButton);
    QFETCH(QString, sortButton);
    // Built from the settings file alone, without the server root path that startedWindow passes;
    // the strips and the menu must be enabled even so.
    ui::MainWindow window{SettingsStore(mSettingsFile)};
    ui::TableTab *tab = window.tableTab(GameTable(table));
    auto *list = tab->findChild<QComboBox *>(choiceList);
    QVERIFY(list && list->isEnabled());
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    QCOMPARE(entries, choices);
    QCOMPARE(list->currentIndex(), 0);
    auto *filter = tab->findChild<QPushButton *>(filterButton);
    QVERIFY(filter && filter->isEnabled());
    QCOMPARE(filter->text(), u"开始过滤"_s);
    QVERIFY(tab->findChild<QPushButton *>(sortButton)->isEnabled());

    // Compared as "name text" strings in menu order, so a missing, extra, renamed or reordered
    // action fails the comparison.
    const QList<std::pair<QString, QString>> entriesOfMenu = {
        {QStringLiteral("f1"), u"复制添加该行数据(&F1)"_s}, {QStringLiteral("N8"), u"批量增减数据"_s}, {QStringLiteral("N13"), u"关键字替换"_s}};
    QStringList shown;
    for (QAction *action : window.tableMenu()->actions()) {
        QVERIFY(action->isEnabled());
        shown << action->objectName() + u' ' + action->text();
    }
    QStringList expected;
    for (const auto &[name, text] : entriesOfMenu)
        expected << name + u' ' + text;
    QCOMPARE(shown, expected);
}

void TableCommandsTest::duplicateFilterSetsTheSearchTextAsideAndBack()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    auto *button = tab->findChild<QPushButton *>(QStringLiteral("DRStdItems"));
    auto *choice = tab->findChild<QComboBox *>(QStringLiteral("DRComboBox1"));
    // "剑" matches 木剑, 短剑 and the second 木剑, so 3 of the 4 items are shown.
    tab->grid()->searchBox()->insert(QStringLiteral("剑"));
    QCOMPARE(tab->grid()->model()->rowCount(), 3);

    // Records the labels of progress dialogs shown while it exists.
    test::ProgressSeen seen;
    button->click();
    QCOMPARE(seen.labels, QStringList{u"正在查找重复数据…"_s});
    QCOMPARE(button->text(), u"取消过滤"_s);
    // The duplicate filter clears the search box while it is active, and the second click below
    // puts "剑" back.
    QCOMPARE(tab->grid()->searchText(), QString());
    QCOMPARE(tab->grid()->model()->rowCount(), 2); // the two 木剑

    button->click();
    QCOMPARE(button->text(), u"开始过滤"_s);
    QCOMPARE(tab->grid()->searchText(), QStringLiteral("剑"));
    QCOMPARE(tab->grid()->model()->rowCount(), 3);

    // No trigger numbers here: the message, the button idle, the box showing the view's search.
    choice->setCurrentIndex(1);
    // Created before the click so its polling is already running when the message box opens.
    ModalHandler modals;
    button->click();
    QCOMPARE(modals.messages, QStringList{u"暂无重复数据！"_s});
    QCOMPARE(button->text(), u"开始过滤"_s);
    // The box shows the same search text as the row set behind the view.
    QCOMPARE(tab->grid()->searchText(), tab->rows().searchText());
}

void TableCommandsTest::categoryClickReplacesTheDuplicateFilter()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    auto *button = tab->findChild<QPushButton *>(QStringLiteral("DRStdItems"));
    // Two rows show: the two items named 木剑.
    button->click();
    QCOMPARE(tab->grid()->model()->rowCount(), 2);

    QCheckBox *helmets = nullptr;
    for (QCheckBox *box : tab->sidebar()->findChildren<QCheckBox *>()) {
        if (box->text() == u"头盔"_s)
            helmets = box;
    }
    QVERIFY(helmets);
    helmets->click();
    // Only the helmet passes the category, and the button still shows the active-filter caption.
    QCOMPARE(tab->grid()->model()->rowCount(), 1);
    QCOMPARE(button->text(), u"取消过滤"_s);

    button->click(); // lifts the row filter, though the category stays checked
    QCOMPARE(button->text(), u"开始过滤"_s);
    QCOMPARE(tab->grid()->model()->rowCount(), 4);
    QVERIFY(helmets->isChecked());
}

void TableCommandsTest::shiftF10OpensTheMenuAtTheCurrentCell_data()
{
    QTest::addColumn<int>("table");
    QTest::newRow("items") << int(GameTable::Item);
    QTest::newRow("monsters") << int(GameTable::Monster);
}

// As the Menu key does: the grids' menu, at the current cell rather than at the mouse.
void TableCommandsTest::shiftF10OpensTheMenuAtTheCurrentCell()
{
    QFETCH(int, table);
    auto window = startedWindow();
    window->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(table);
    ui::GridView *view = window->tableTab(GameTable(table))->grid()->tableView();
    // The last row, column 3, so the expected menu position is away from the view's origin.
    const QModelIndex cell = view->model()->index(view->model()->rowCount() - 1, 3);
    view->setCurrentIndex(cell);
    QSignalSpy asked(view, &QWidget::customContextMenuRequested);
    // F10 without Shift must not open the menu.
    QTest::keyClick(view, Qt::Key_F10);
    QVERIFY(!window->tableMenu()->isVisible());
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(window->tableMenu()->isVisible());
    window->tableMenu()->close();
    QCOMPARE(asked.size(), 1);
    // The single request carries a point inside the current cell's rectangle, not the mouse
    // position.
    QVERIFY(view->visualRect(cell).contains(asked.first().first().toPoint()));
}

void TableCommandsTest::f1AndTheMenuCopyTheCurrentRow()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    select(tab, QStringLiteral("Name"), 2, 2);
    QTest::keyClick(tab->grid()->tableView(), Qt::Key_F1);
    // The copy of the selected row is written at once, with ClassID 4, ClassName Item_4 and "*"
    // after the name.
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("select ClassName, Name from item where ClassID=4")),
             (QList<QStringList>{{QStringLiteral("Item_4"), u"短剑*"_s}}));

    // The menu acts on the tab in front, with the text still in a cell editor as the name.
    window->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(int(GameTable::Monster));
    // The window must be shown and active, so that the in-place editor gets keyboard focus and
    // QApplication::focusWidget returns it.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    ui::GridView *monsters = window->tableTab(GameTable::Monster)->grid()->tableView();
    const QModelIndex name = monsters->model()->index(1, window->tableTab(GameTable::Monster)->rows().columnIndex(u"Name"_s));
    monsters->setFocus();
    monsters->setCurrentIndex(name);
    // Called through the base class so that the public one-argument edit is reached whatever
    // overloads GridView declares.
    static_cast<QAbstractItemView *>(monsters)->edit(name);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(u"骷髅王"_s);
    // The command uses the editor's uncommitted text. The edited row is saved as 骷髅王, and its copy
    // gets the next ClassID and that name with "*".
    trigger(*window, GameTable::Monster, "f1");
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("select ClassID, Name from monster order by ClassID")),
             (QList<QStringList>{{u"200000"_s, u"鸡"_s}, {u"200001"_s, u"骷髅王"_s}, {u"200002"_s, u"骷髅王*"_s}}));
    // 4 items plus the one copy from F1; the monster copy added nothing to the item table.
    QCOMPARE(items(QStringLiteral("ClassID")).size(), 5);
}

void TableCommandsTest::batchChangeRefusesWithAPlainMessage_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("message");
    // A text column is refused by type; a selection over two columns is refused by shape.
    QTest::newRow("text column") << QStringLiteral("Name") << QString() << u"该功能仅可修改数值"_s;
    QTest::newRow("two columns") << QStringLiteral("Weight") << QStringLiteral("StdMode")
                                 << u"该功能仅可修改单列数据(需框选单列1个以上数据)"_s;
}

void TableCommandsTest::batchChangeRefusesWithAPlainMessage()
{
    QFETCH(QString, column);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    select(tab, column, 0, 2, focus);
    // The clipboard is set first so the test can check that the refused command leaves it
    // untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("操作员的剪贴板"));
    const QList<QStringList> before = items(QStringLiteral("*"));
    ModalHandler modals;
    trigger(*window, GameTable::Item, "N8");
    QCOMPARE(modals.messages, QStringList{message});
    // Only the message box appeared; the batch dialog never opened.
    QCOMPARE(modals.dialogs, QStringList());
    QCOMPARE(items(QStringLiteral("*")), before);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("操作员的剪贴板"));
}

void TableCommandsTest::batchDialogWritesTheSequenceAndKeepsTheClipboard()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    select(tab, QStringLiteral("StdMode"), 0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("操作员的剪贴板"));

    {
        ModalHandler modals([](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), u"您当前正在批量修改：StdMode字段"_s);
            auto *base = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("RzSpinEdit1"));
            auto *increment = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("RzSpinEdit2"));
            // The base box or its inner line edit must hold focus when the dialog opens.
            QVERIFY(dialog->focusWidget() == base || base->isAncestorOf(dialog->focusWidget()));
            QCOMPARE(base->toolTip(), u"基础数值，从第一个值开始"_s);
            QCOMPARE(increment->toolTip(), u"每次增长的数值，如不需要增长填写0即可"_s);
            for (QDoubleSpinBox *box : {base, increment}) {
                QCOMPARE(box->minimum(), -9999999999999.0);
                QCOMPARE(box->maximum(), 9999999999999.0);
                QCOMPARE(box->alignment(), Qt::AlignCenter);
                QCOMPARE(box->value(), 0.0);
            }
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            // Only digits, "-" and backspace are typed.
            base->selectAll();
            QTest::keyClicks(base, QStringLiteral("1x,0.5"));
            // x, comma and dot are dropped, so "1x,0.5" types as "105"; the Backspace below leaves
            // 10.
            QCOMPARE(base->text(), QStringLiteral("105"));
            QTest::keyClick(base, Qt::Key_Backspace);
            increment->selectAll();
            QTest::keyClicks(increment, QStringLiteral("+5"));
            // "+" is dropped, so the increment is 5.
            QCOMPARE(increment->value(), 5.0);
            increment->setFocus(); // the focus is left where the next use must not find it
            // Button1 applies the values; Button2 below cancels.
            clickLater(dialog->findChild<QPushButton *>(QStringLiteral("Button1")));
        });
        trigger(*window, GameTable::Item, "N8");
        QCOMPARE(modals.dialogs, QStringList{QStringLiteral("TForm10")});
        QCOMPARE(items(QStringLiteral("StdMode")),
                 (QList<QStringList>{{QStringLiteral("10")}, {QStringLiteral("15")}, {QStringLiteral("20")}, {QStringLiteral("15")}}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("操作员的剪贴板"));
    } // this handler stops before the dialog shows again

    // The values stay for the next use, which starts in 基础值 with its value ready to be typed
    // over; "取消" changes nothing.
    ModalHandler again([](QDialog *dialog) {
        auto *base = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("RzSpinEdit1"));
        // Values from the previous use are kept: base 10, increment 5.
        QCOMPARE(base->value(), 10.0);
        QCOMPARE(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("RzSpinEdit2"))->value(), 5.0);
        QWidget *focus = dialog->focusWidget();
        QVERIFY(focus == base || base->isAncestorOf(focus));
        // The base value is selected, so typing replaces it.
        QCOMPARE(base->findChild<QLineEdit *>()->selectedText(), QStringLiteral("10"));
        clickLater(dialog->findChild<QPushButton *>(QStringLiteral("Button2")));
    });
    // Only the last row is selected; cancelling must leave its 15 as it is.
    select(tab, QStringLiteral("StdMode"), 3, 3);
    trigger(*window, GameTable::Item, "N8");
    QCOMPARE(again.dialogs, QStringList{QStringLiteral("TForm10")});
    QCOMPARE(items(QStringLiteral("StdMode")).constLast(), QStringList{QStringLiteral("15")});
}

void TableCommandsTest::keywordDialogFollowsTheTab()
{
    auto window = startedWindow();
    // One handler at a time: the dialog is the same object each time, and a handler still
    // polling would take the next showing for its own.
    {
        ModalHandler items([](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), u"关键字替换"_s);
            QStringList groups;
            for (QGroupBox *group : dialog->findChildren<QGroupBox *>())
                groups << group->title();
            // Four group boxes, compared in the order findChildren returns them.
            QCOMPARE(groups, (QStringList{u"被替换关键字"_s, u"替换为"_s, u"数据库"_s, u"可选项"_s}));
            QVERIFY(dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")));
            QVERIFY(dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo2")));
            QCOMPARE(dialog->findChild<QAbstractButton *>(QStringLiteral("Button1"))->text(), u"开始替换"_s);
            // For the item tab, RadioButton1 is checked and the option box is disabled.
            QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->isChecked());
            QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isEnabled());
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        trigger(*window, GameTable::Item, "N13");
        QCOMPARE(items.dialogs, QStringList{QStringLiteral("TForm7")});
    }
    {
        ModalHandler monsters([](QDialog *dialog) {
            auto *option = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
            QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->isChecked());
            QCOMPARE(option->text(), u"同步修改爆率文件名"_s);
            QVERIFY(option->isEnabled());
            // The option is only enabled with RadioButton2; switching to RadioButton1 disables it
            // at once.
            dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->click();
            QVERIFY(!option->isEnabled());
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        trigger(*window, GameTable::Monster, "N13");
        QCOMPARE(monsters.dialogs, QStringList{QStringLiteral("TForm7")});
    }
    ModalHandler skills;
    trigger(*window, GameTable::Skill, "N13");
    // 50 ms gives the handler about five polls; none of them may find a dialog, because the skill
    // tab opens none.
    QTest::qWait(50);
    QCOMPARE(skills.dialogs, QStringList());
}

void TableCommandsTest::keywordReplaceRunsOnTheChosenTable()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    tab->grid()->searchBox()->insert(QStringLiteral("头盔"));
    QPlainTextEdit *keywords = nullptr;
    QPlainTextEdit *replacements = nullptr;
    ModalHandler modals([&](QDialog *dialog) {
        keywords = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        replacements = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
        // Keywords and replacements are paired line by line after empty and blank-only lines are
        // dropped: 木剑→桃木剑 and 短剑→匕首. The memos are rewritten in that compacted form.
        keywords->setPlainText(QStringLiteral("\n木剑\n \n短剑"));
        replacements->setPlainText(QStringLiteral("桃木剑\n\n匕首\n"));
        auto *start = dialog->findChild<QPushButton *>(QStringLiteral("Button1"));
        // Clicking start opens the 替换完成 box, which the handler's polling answers because it is a
        // different modal from the handled dialog. The dialog is then rejected from the same
        // queued call.
        QTimer::singleShot(0, start, [dialog, start] {
            start->click();
            dialog->reject();
        });
    });
    trigger(*window, GameTable::Item, "N13");
    QCOMPARE(modals.messages, QStringList{u"替换完成！"_s});
    QCOMPARE(keywords->toPlainText(), QStringLiteral("木剑\n短剑"));
    QCOMPARE(replacements->toPlainText(), QStringLiteral("桃木剑\n匕首"));
    // Both 木剑 rows and the 短剑 row are renamed; the helmet is untouched.
    QCOMPARE(items(QStringLiteral("Name")), (QList<QStringList>{{u"桃木剑"_s}, {u"桃木剑"_s}, {u"匕首"_s}, {u"青铜头盔"_s}}));
    QCOMPARE(tab->grid()->searchText(), QStringLiteral("头盔"));
    // The search "头盔" stays in force and the view is filtered again, showing only the helmet.
    QCOMPARE(tab->grid()->model()->rowCount(), 1);
}

void TableCommandsTest::sortRenumbersAndShowsTheSearchAgain()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    tab->grid()->searchBox()->insert(QStringLiteral("剑"));
    ModalHandler modals;
    tab->findChild<QPushButton *>(QStringLiteral("Sort"))->click();
    QCOMPARE(modals.messages, QStringList{u"排序完成！"_s});
    // ClassIDs are renumbered 0 to 3 in rowid order, and each ClassName follows its new id.
    QCOMPARE(items(QStringLiteral("ClassID, ClassName")),
             (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("Item_0")},
                                 {QStringLiteral("1"), QStringLiteral("Item_1")},
                                 {QStringLiteral("2"), QStringLiteral("Item_2")},
                                 {QStringLiteral("3"), QStringLiteral("Item_3")}}));
    QCOMPARE(tab->grid()->searchText(), QStringLiteral("剑"));
    // The search "剑" is applied again after the sort, so the three sword rows show.
    QCOMPARE(tab->grid()->model()->rowCount(), 3);
}

// Another program renumbers the items while an edit is typed: the post writes nothing, names
// the table, and on Yes the view is re-read with the edit back on its row, still unposted.
void TableCommandsTest::editRefusedAfterAnotherProgramRenumberedIsKeptAndReapplied()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    RowSet &rows = tab->rows();
    const int name = rows.columnIndex(u"Name"_s);
    const int key = rows.columnIndex(u"ClassID"_s);
    int row = -1;
    // The loop ends at the first row named 短剑, because row stops being negative.
    for (int r = 0; r < rows.recordCount() && row < 0; ++r)
        row = rows.text(r, name) == u"短剑"_s ? r : -1;
    QVERIFY(row >= 0 && rows.setCurrentRow(row));
    // The edit stays pending in the row set; nothing is written yet.
    QVERIFY(rows.setText(name, u"短剑·改"_s));

    // 短剑's ClassID goes from 9 to 109 in the file while the window still holds the old keys.
    QVERIFY(renumberInAnotherProgram(mDatabase));
    const QList<QStringList> renumbered = items(u"ClassID, Name"_s);

    const QStringList asked = pressAnsweringYes(*tab, NavigatorButton::Post);

    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).contains(u"表 item 在读取后已被其他程序修改"_s) && asked.at(0).contains(u"是否重新读取表格"_s),
             qPrintable(asked.at(0)));
    // The database matches the snapshot taken after the renumbering, so the refused post wrote
    // nothing.
    QCOMPARE(items(u"ClassID, Name"_s), renumbered);
    QVERIFY(rows.isEditing());
    // After the re-read, the edited row carries the new key 109 and the pending name is back on
    // it.
    QCOMPARE(rows.text(rows.currentRow(), key), u"109"_s);
    QCOMPARE(rows.text(rows.currentRow(), name), u"短剑·改"_s);
    QCOMPARE(tab->grid()->tableView()->currentIndex().row(), rows.currentRow());
    // A second post is expected to ask nothing now that the row set matches the file; it writes
    // the name under key 109.
    emit tab->findChild<ui::Navigator *>()->pressed(NavigatorButton::Post);
    QCOMPARE(test::selectAll(mDatabase, u"select Name from item where ClassID = 109"_s), QList<QStringList>{{u"短剑·改"_s}});
}

// The same for a delete: nothing is deleted, and the re-read question speaks of no edit.
void TableCommandsTest::deleteRefusedAfterAnotherProgramRenumberedOffersToReread()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    RowSet &rows = tab->rows();
    const int name = rows.columnIndex(u"Name"_s);
    int row = -1;
    for (int r = 0; r < rows.recordCount() && row < 0; ++r)
        row = rows.text(r, name) == u"短剑"_s ? r : -1;
    QVERIFY(row >= 0 && rows.setCurrentRow(row));

    QVERIFY(renumberInAnotherProgram(mDatabase));
    const QList<QStringList> renumbered = items(u"ClassID, Name"_s);

    const QStringList asked = pressAnsweringYes(*tab, NavigatorButton::Delete);

    QCOMPARE(asked.size(), 2); // whether to delete, then whether to re-read
    QVERIFY2(asked.at(1).contains(u"表 item 在读取后已被其他程序修改"_s) && asked.at(1).contains(u"是否重新读取表格"_s)
                 && !asked.at(1).contains(u"正在编辑"_s),
             qPrintable(asked.at(1)));
    QCOMPARE(items(u"ClassID, Name"_s), renumbered);
    // The Yes answer re-read the table: the row set is no longer marked outdated, holds as many
    // rows as the file, and carries the renumbered keys.
    QVERIFY(!rows.isOutdated());
    QCOMPARE(rows.recordCount(), renumbered.size());
    QStringList keys;
    for (int r = 0; r < rows.recordCount(); ++r)
        keys << rows.text(r, rows.columnIndex(u"ClassID"_s));
    QVERIFY2(keys.contains(u"109"_s), qPrintable(keys.join(u',')));
}

QTEST_MAIN(TableCommandsTest)
#include "tst_tablecommands.moc"
