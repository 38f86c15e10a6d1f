/*
 * Drives the main window end to end against a temporary server root whose item table init fills
 * with three rows. Most tests use startedWindow, which writes default settings naming that root
 * and waits until every table is read, then find controls by object name and check grids, row
 * sets, the settings file and the status bar. Message boxes are answered by answerNextBox, which
 * polls for the box and so must be armed before the call that shows it. The suits tests write a
 * GBK suits file under the root before starting the window.
 */
#include "db/sqliteconnection.h"
#include "support/filebytes.h"
#include "fixtures/gamedatabase.h"
#include "main/directoryedit.h"
#include "main/mainwindow.h"
#include "main/qttranslation.h"
#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "suits/suitskillgrid.h"
#include "suits/suittab.h"
#include "suits/suittable.h"
#include "platform/setup.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "tables/itemsidebar.h"
#include "grid/recordview.h"
#include "tables/tabletab.h"
#include "ui/main/startedwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace selvin;
using selvin::test::readBytes;
using selvin::test::RowValues;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void hasEveryControlWithItsCaption_data();
    void hasEveryControlWithItsCaption();
    void firstRunShowsTheDefaultRootAndEmptyGrids();
    void startupPutsStoredOptionsIntoBoxesWithoutWriting();
    void typingTheRootReopensAtTheFullPath();
    void largeTableLoadsWithProgressAndCommandsWaiting();
    void classColumnsHideAfterOpenAndAtOnceOnToggle();
    void captionsSwitchOnAndOff();
    void captionsLeaveUnknownAndOtherCaseColumns();
    void categoryBoxesFilterTheItemGrid();
    void searchBoxFiltersThroughTheRowSet();
    void largeTableIsSearchedOnceTypingPauses();
    void refusedPostGoesToTheStatusBar();
    void emptyStoredRootLeavesTheRootFieldLive();
    void refusedEditStopsReopenAndClose();
    void closingPostsTheOpenCellEditor();
    void closingAsksBeforeTheHistoryGoes();
    void refusedCellTextStopsReopenAndAsksOnClose();
    void captionsFollowTheColumnsOfAReopenedDatabase();
    void searchCoversColumnsShownLater();
    void standardButtonsReadChinese();
    void unsavedSuitsAskOnClose_data();
    void unsavedSuitsAskOnClose();
    void rootChangeLoadsSuitsAfresh();
    void suitsThatCannotBeLoadedAreReportedOnOpen();
    void suitsChangedByAnotherProgramAreNotSavedOver();

private:
    void writeSuitsFile(const QString &root);
    std::unique_ptr<ui::MainWindow> startedWindow();
    static QLineEdit *typeIntoItemCell(ui::MainWindow &window, int column, const QString &text);
    static QLineEdit *typeIntoCell(ui::MainWindow &window, QAbstractItemView *view, int row, int column,
                                   const QString &text);
    // A new temporary folder per test via init; mDataFolder is where keepDataFolderIn sent the
    // error log, checked by refusedPostGoesToTheStatusBar.
    std::optional<QTemporaryDir> mDir;
    QString mRoot;
    QString mSettingsFile;
    QString mDatabase;
    QString mDataFolder;
};

void MainWindowTest::init()
{
    mDir.emplace();
    mDataFolder = test::keepDataFolderIn(mDir->path());
    mRoot = mDir->filePath(QStringLiteral("Mirserver"));
    mSettingsFile = mDir->filePath(QStringLiteral("settings.ini"));
    mDatabase = test::makeServerRoot(mRoot);
    // ClassIDs 0–2 are distinct, so setting one row's ClassID to 0 later breaks the unique key;
    // StdMode 5 and 15 are what the weapon and helmet category boxes select, and 0 falls outside
    // both.
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("item"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("0")}, {QStringLiteral("Name"), QStringLiteral("木剑")}, {QStringLiteral("StdMode"), QStringLiteral("5")}},
                              {{QStringLiteral("ClassID"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("青铜头盔")}, {QStringLiteral("StdMode"), QStringLiteral("15")}},
                              {{QStringLiteral("ClassID"), QStringLiteral("2")}, {QStringLiteral("Name"), QStringLiteral("金创药")}, {QStringLiteral("StdMode"), QStringLiteral("0")}}}));
}

std::unique_ptr<ui::MainWindow> MainWindowTest::startedWindow()
{
    return test::startedWindow(mSettingsFile, mRoot);
}

void MainWindowTest::hasEveryControlWithItsCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char16_t *, const char16_t *>> controls = {
        {u"Button3", u"打开文件"}, {u"Button1", u"导入数据"}, {u"Button2", u"导出数据"},
        {u"CheckBox21", u"显示中文"}, {u"CheckBox22", u"显示中文"}, {u"CheckBox23", u"显示中文"},
        {u"Sort", u"排序物品"}, {u"Button11", u"排序怪物"}, {u"SortMagic", u"排序技能"},
        {u"CheckBox20", u"显示侧边栏"}, {u"Button4", u"显示全部"},
        {u"ItemClass", u"隐藏物品Class字段"}, {u"MonClass", u"隐藏怪物Class字段"}, {u"SkillClass", u"隐藏技能Class字段"},
        {u"DRStdItems", u"开始过滤"}, {u"DRMonster", u"开始过滤"}, {u"DRMagic", u"开始过滤"},
    };
    // Row names are the ASCII object names converted to Latin-1, so a failing row is easy to
    // identify.
    for (const auto &[name, caption] : controls)
        QTest::newRow(QString::fromUtf16(name).toLatin1()) << QString::fromUtf16(name) << QString::fromUtf16(caption);
}

void MainWindowTest::hasEveryControlWithItsCaption()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    // No runStartup: captions exist from construction on.
    ui::MainWindow window{SettingsStore(mSettingsFile)};
    auto *button = window.findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QCOMPARE(button->text(), caption);
}

void MainWindowTest::firstRunShowsTheDefaultRootAndEmptyGrids()
{
    // init writes no settings file, so the window starts from defaults.
    ui::MainWindow window{SettingsStore(mSettingsFile)};
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Selvin编辑器V")));
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("  TESSIK引擎SQL专用")));
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    // Seven pages in a fixed order, checked caption by caption below.
    QCOMPARE(pages->count(), 7);
    const QStringList captions = {QStringLiteral("物品数据库"), QStringLiteral("怪物数据库"), QStringLiteral("技能数据库"),
                                  QStringLiteral("爆率设置"), QStringLiteral("套装修改"), QStringLiteral("快速打开"),
                                  QStringLiteral("更新日志")};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(pages->tabText(i), captions.at(i));
    QVERIFY(window.menuBar()->findChild<QAction *>(QStringLiteral("N2")));
    auto *tableMenu = window.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    QVERIFY(tableMenu);
    QStringList entries;
    for (QAction *action : tableMenu->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("复制添加该行数据(&F1)"), QStringLiteral("批量增减数据"),
                                   QStringLiteral("关键字替换")}));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("N2"))->text(), QStringLiteral("选择指定数据库"));

    window.runStartup();
    QCOMPARE(window.rootField()->text(), defaultServerRoot());
    // Starting up reads settings but must not create the file.
    QVERIFY(!QFile::exists(mSettingsFile));
    // The default root holds no database here, so all three grids show their empty-text
    // placeholder.
    for (const char *grid : {"DBGridEh1View", "DBGridEh2View", "DBGridEh3View"}) {
        auto *view = window.findChild<ui::GridView *>(QString::fromLatin1(grid));
        QVERIFY(view);
        QVERIFY(view->isShowingEmptyText());
        QCOMPARE(view->emptyText(), QStringLiteral("暂无数据"));
    }
    auto *versionPath = window.findChild<QLabel *>(QStringLiteral("Label53"));
    // The version path label ends with the native separator.
    QCOMPARE(versionPath->text(), QStringLiteral("版本路径：") + defaultServerRoot() + QDir::separator());
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label52"))->text(), QStringLiteral("当前版本："));
}

void MainWindowTest::startupPutsStoredOptionsIntoBoxesWithoutWriting()
{
    // Stores a root and two options that differ from the defaults, then keeps the file's bytes to
    // prove startup writes nothing back.
    SettingsStore store(mSettingsFile);
    WriteDefaultSettings(store);
    store.RegWriteString(settingsKey(), QStringLiteral("Path"), mRoot);
    store.RegWriteBool(settingsKey(), QStringLiteral("ItemClass"), false);
    store.RegWriteBool(settingsKey(), QStringLiteral("MonLanguage"), true);
    const QByteArray before = readBytes(mSettingsFile);
    ui::MainWindow window{SettingsStore(mSettingsFile)};
    window.runStartup();
    QCOMPARE(readBytes(mSettingsFile), before);
    QVERIFY(!window.findChild<QCheckBox *>(QStringLiteral("ItemClass"))->isChecked());
    // CheckBox22 is the monster captions box, on because MonLanguage was stored as true.
    QVERIFY(window.findChild<QCheckBox *>(QStringLiteral("CheckBox22"))->isChecked());
    QVERIFY(!window.context().loading);
    // Captions arrive after the current event, once.
    ui::DataGrid *monsters = window.tableTab(GameTable::Monster)->grid();
    QCOMPARE(monsters->columnTitle(3), QString());
    QCoreApplication::processEvents();
    QCOMPARE(monsters->columnTitle(3), QStringLiteral("怪物名称|Name"));
}

void MainWindowTest::typingTheRootReopensAtTheFullPath()
{
    auto window = startedWindow();
    // Clearing the field gives an empty root, which is ignored.
    window->rootField()->lineEdit()->clear();
    // An empty root stops before anything closes.
    QVERIFY(window->context().database.UniStdItems().isOpen());
    // Texts on the way to the root name no database: the grid keeps the rows it shows.
    QTest::keyClicks(window->rootField()->lineEdit(), mRoot.chopped(1));
    QCOMPARE(window->context().database.UniStdItems().recordCount(), 3);
    QTest::keyClicks(window->rootField()->lineEdit(), mRoot.right(1));
    QVERIFY(window->context().database.UniStdItems().isOpen());
    QCOMPARE(window->context().database.UniStdItems().recordCount(), 3);
}

// The status bar counts the rows read; the commands that need the whole table wait for it.
void MainWindowTest::largeTableLoadsWithProgressAndCommandsWaiting()
{
    const QString big = mDir->filePath(QStringLiteral("Big"));
    // makeLargeServerRoot returns the database path, empty on failure; 30000 item rows force a
    // load in the background.
    QVERIFY(!test::makeLargeServerRoot(big, 30000).isEmpty());
    auto window = startedWindow();
    GameDatabase &database = window->context().database;
    // Spies are connected before the root changes, so the first progress signal cannot be missed.
    QSignalSpy progress(&database, &GameDatabase::loadProgress);
    QSignalSpy finished(&database, &GameDatabase::loadFinished);
    const auto button = [&](const char *name) { return window->findChild<QPushButton *>(QLatin1String(name)); };
    // Commands that need the whole item table: sort, filter, import and export.
    const QList<QPushButton *> waiting{button("Sort"), button("DRStdItems"), button("Button1"), button("Button2")};

    window->rootField()->setText(big);
    // Right after the root changes the grid holds only the first kFirstRows rows; the rest arrive
    // from the reader thread.
    QCOMPARE(window->tableTab(GameTable::Item)->grid()->tableView()->model()->rowCount(), GameDatabase::kFirstRows);
    while (progress.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The first progress report reads 200 of 30,000, the total written with a thousands separator.
    QCOMPARE(window->loadProgressLabel()->text(), QStringLiteral("正在读取 物品表 200 / 30,000 行"));
    QVERIFY(!window->loadProgressLabel()->isHidden());
    for (QPushButton *command : waiting)
        QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));
    QVERIFY(button("Button11")->isEnabled()); // the monster table is whole already

    while (finished.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Once loading finishes the label hides and the waiting commands are enabled again with all
    // 30000 rows in the grid.
    QVERIFY(window->loadProgressLabel()->isHidden());
    for (QPushButton *command : waiting)
        QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
    QCOMPARE(window->tableTab(GameTable::Item)->grid()->tableView()->model()->rowCount(), 30000);
}

void MainWindowTest::classColumnsHideAfterOpenAndAtOnceOnToggle()
{
    auto window = startedWindow();
    ui::DataGrid *grid = window->tableTab(GameTable::Item)->grid();
    auto *option = window->findChild<QCheckBox *>(QStringLiteral("ItemClass"));
    // ItemClass is on by default, hiding the first three columns; Name at column 3 is 140 wide and
    // column 5 is 70.
    QVERIFY(option->isChecked());
    for (int c = 0; c < 3; ++c)
        QVERIFY(grid->isColumnHidden(c));
    QVERIFY(!grid->isColumnHidden(3));
    QCOMPARE(grid->columnWidth(3), 140); // Name
    QCOMPARE(grid->columnWidth(5), 70);
    option->click();
    for (int c = 0; c < 3; ++c)
        QVERIFY(!grid->isColumnHidden(c));
    // Toggling the box writes the option to the settings file at once.
    QCOMPARE(SettingsStore(mSettingsFile).RegReadBool(settingsKey(), QStringLiteral("ItemClass"), true), false);
    // Reopening keeps them shown while the option is off, and hides them again once it is on.
    window->rootField()->setText(mRoot + QStringLiteral("/"));
    window->rootField()->setText(mRoot);
    QVERIFY(!grid->isColumnHidden(0));
    option->click();
    // The temporary folder's path names no database; going back to the root reopens it with the
    // option on, hiding the class columns again.
    window->rootField()->setText(mDir->path());
    window->rootField()->setText(mRoot);
    QVERIFY(grid->isColumnHidden(0) && grid->isColumnHidden(2));
}

void MainWindowTest::captionsSwitchOnAndOff()
{
    auto window = startedWindow();
    ui::DataGrid *grid = window->tableTab(GameTable::Item)->grid();
    auto *captions = window->findChild<QCheckBox *>(QStringLiteral("CheckBox21"));
    // Item captions on; titles appear after the pending event, pair a caption with the column
    // name, and reach as far as column 53.
    captions->click();
    QCoreApplication::processEvents();
    QCOMPARE(grid->columnTitle(3), QStringLiteral("物品名称|Name"));
    QCOMPARE(grid->columnTitle(53), QStringLiteral("cui素材ID|AuroraImg"));
    QCOMPARE(SettingsStore(mSettingsFile).RegReadBool(settingsKey(), QStringLiteral("ItemLanguage"), false), true);
    captions->click();
    QCoreApplication::processEvents();
    // With captions off the title is empty and the header falls back to the model's raw column
    // name.
    QCOMPARE(grid->columnTitle(3), QString());
    QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

void MainWindowTest::captionsLeaveUnknownAndOtherCaseColumns()
{
    {
        // The block closes this connection before the window opens the same file.
        SqliteConnection db;
        QVERIFY(db.open(mDatabase));
        // Monster table with NAME in capitals and an unknown Mystery column, to show that captions
        // match column names exactly while the wide-name width rule ignores case.
        QVERIFY(db.exec(QStringLiteral("DROP TABLE monster; CREATE TABLE monster (ClassID INTEGER PRIMARY KEY, "
                                       "ClassName TEXT, ClassType TEXT, NAME TEXT, Race INTEGER, Lvl INTEGER, Mystery INTEGER)")));
    }
    auto window = startedWindow();
    ui::DataGrid *grid = window->tableTab(GameTable::Monster)->grid();
    window->findChild<QCheckBox *>(QStringLiteral("CheckBox22"))->click();
    QCoreApplication::processEvents();
    QCOMPARE(grid->columnTitle(3), QString());                          // NAME in capitals
    QCOMPARE(grid->columnTitle(4), QStringLiteral("行动代码|Race"));
    QCOMPARE(grid->columnTitle(6), QString());                          // unknown column
    QCOMPARE(grid->columnWidth(3), 140);                                // "name" in any case is wide
}

void MainWindowTest::categoryBoxesFilterTheItemGrid()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    // CheckBox20 shows the sidebar; its record view has a 125-wide first column and rows no taller
    // than the font height plus 6.
    window->findChild<QCheckBox *>(QStringLiteral("CheckBox20"))->click();
    QVERIFY(!tab->sidebar()->isHidden());
    QCOMPARE(tab->sidebar()->recordView()->columnWidth(0), 125);
    QVERIFY(tab->sidebar()->recordView()->rowHeight(0) <= tab->sidebar()->recordView()->fontMetrics().height() + 6);
    // Finds a sidebar box by caption; returns null when none has it.
    auto box = [&](const QString &caption) {
        for (QCheckBox *b : tab->sidebar()->findChildren<QCheckBox *>()) {
            if (b->text() == caption)
                return b;
        }
        return static_cast<QCheckBox *>(nullptr);
    };
    box(QStringLiteral("武器"))->click();
    box(QStringLiteral("头盔"))->click();
    // Weapon and helmet together give the filter in FieldSeach, matching StdMode 5 and 15: two of
    // the three rows.
    QCOMPARE(tab->grid()->model()->rowCount(), 2);
    QVERIFY(box(QStringLiteral("头盔"))->isChecked());
    QCOMPARE(window->context().setup.FieldSeach, QStringLiteral("Stdmode=5 or Stdmode=6 or Stdmode=15"));
    // Button4 shows everything again and unchecks the category boxes.
    window->findChild<QAbstractButton *>(QStringLiteral("Button4"))->click();
    QCOMPARE(tab->grid()->model()->rowCount(), 3);
    QVERIFY(!box(QStringLiteral("武器"))->isChecked());
}

void MainWindowTest::searchBoxFiltersThroughTheRowSet()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    // insert puts the whole text in at once; only 青铜头盔 contains 头.
    tab->grid()->searchBox()->insert(QStringLiteral("头")); // typed text, as an input method delivers it
    QCOMPARE(tab->grid()->model()->rowCount(), 1);
    QCOMPARE(tab->rows().searchText(), QStringLiteral("头"));
    // Hidden class columns are not searched: "Item" is no shown text.
    tab->grid()->searchBox()->clear();
    QTest::keyClicks(tab->grid()->searchBox(), QStringLiteral("x"));
    QCOMPARE(tab->grid()->model()->rowCount(), 0);
    // Escape clears the search and brings back all three rows.
    QTest::keyClick(tab->grid()->searchBox(), Qt::Key_Escape);
    QCOMPARE(tab->grid()->model()->rowCount(), 3);
}

// A search of a large table waits until typing pauses: keys typed in a row are one search,
// of the whole text, and the box takes every key at once.
void MainWindowTest::largeTableIsSearchedOnceTypingPauses()
{
    // Names 物品3 to 物品10002; those containing 物品12 are 物品12, 物品120–129 and 物品1200–1299, so expected
    // ends at 1 + 10 + 100 = 111.
    QList<test::RowValues> many;
    int expected = 0;
    for (int i = 3; i < 10003; ++i) {
        const QString name = QStringLiteral("物品%1").arg(i);
        many.append({{QStringLiteral("ClassID"), QString::number(i)}, {QStringLiteral("Name"), name}});
        expected += name.contains(QStringLiteral("物品12")) ? 1 : 0;
    }
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("item"), many));
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    // 3 + 10000 rows, all read because startedWindow waited for the load.
    QCOMPARE(tab->grid()->model()->rowCount(), 10003);
    // Each search replaces the row set's rows once, so counting rowsReplaced counts searches.
    QSignalSpy searched(&tab->rows(), &RowSet::rowsReplaced);
    tab->grid()->searchBox()->insert(QStringLiteral("物品1"));
    tab->grid()->searchBox()->insert(QStringLiteral("2"));
    QCOMPARE(tab->grid()->searchBox()->text(), QStringLiteral("物品12"));
    // Just after typing, no search has run and every row is still shown.
    QCOMPARE(tab->rows().searchText(), QString());
    QCOMPARE(tab->grid()->model()->rowCount(), 10003);
    // Polls until the pause timer fires and the search runs.
    while (tab->rows().searchText().isEmpty())
        QTest::qWait(20);
    QCOMPARE(tab->rows().searchText(), QStringLiteral("物品12"));
    // Two inserts in a row led to one search of the whole text, giving 111 rows.
    QCOMPARE(searched.count(), 1);
    QCOMPARE(tab->grid()->model()->rowCount(), expected);
}

void MainWindowTest::refusedPostGoesToTheStatusBar()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    QAbstractItemModel *model = tab->grid()->model();
    // Row 1's ClassID becomes 0, clashing with row 0; the row set stays in Edit, nothing posted
    // yet.
    model->setData(model->index(1, 0), QStringLiteral("0"));
    QCOMPARE(tab->rows().state(), RowSet::State::Edit);
    // Shown and exposed so the mouse click reaches the viewport.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The click moves the current row (refused) and then posts (refused again): one failure.
    ui::GridView *view = tab->grid()->tableView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(2, 3)).center());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("UNIQUE constraint failed: item.ClassID"));
    // The error log sits under the data folder that init redirected, and holds the failure once.
    QVERIFY(window->context().errorLog.file().startsWith(mDataFolder + u'/'));
    QCOMPARE(readBytes(window->context().errorLog.file()).count("UNIQUE constraint failed: item.ClassID"), 1);
    QCOMPARE(tab->rows().state(), RowSet::State::Edit);
    QCOMPARE(tab->rows().currentRow(), 1);
    // The message goes after a while (the status bar's own timer clears it).
    auto *expiry = window->statusBar()->findChild<QTimer *>();
    QVERIFY(expiry && expiry->isActive());
    model->setData(model->index(1, 5), QStringLiteral("abc")); // StdMode takes no letters
    // A StdMode value with letters is refused and its message names the column.
    QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("StdMode")));
}

void MainWindowTest::emptyStoredRootLeavesTheRootFieldLive()
{
    SettingsStore store(mSettingsFile);
    WriteDefaultSettings(store);
    // An empty stored root opens no database at startup, yet the field still reacts to a root
    // typed later.
    store.RegWriteString(settingsKey(), QStringLiteral("Path"), QString());
    ui::MainWindow window{SettingsStore(mSettingsFile)};
    window.runStartup();
    QVERIFY(!window.context().database.UniStdItems().isOpen());
    window.rootField()->setText(mRoot);
    QVERIFY(window.context().database.UniStdItems().isOpen());
}

namespace {

// Answers the next message box with `button` once it is up; records its text.
void answerNextBox(QMessageBox::StandardButton button, QString *text)
{
    // Polls every 10 ms from inside the box's own event loop, since the call that shows the box
    // does not return until the box closes; non-message-box modal widgets are ignored.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        // Stopped and deleted once it has found one box, so each call answers exactly one box.
        poll->deleteLater();
        *text = box->text();
        // Clicking the button closes the box; text must outlive that moment.
        box->button(button)->click();
    });
    poll->start(10);
}

} // namespace

void MainWindowTest::refusedEditStopsReopenAndClose()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    QAbstractItemModel *model = tab->grid()->model();
    // Renames row 1, then gives it ClassID 0, which the database will refuse when posting.
    QVERIFY(model->setData(model->index(1, 3), QStringLiteral("精铜头盔")));
    QVERIFY(model->setData(model->index(1, 0), QStringLiteral("0"))); // the database will refuse it
    QTemporaryDir other;
    QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("Mud2/DB"))));
    QVERIFY(QFile::copy(mDatabase, other.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db"))));

    // Another root with a copy of the database: reopening must post first, the post is refused,
    // and the window stays on the old file with the edit kept.
    window->rootField()->setText(other.path());
    QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("UNIQUE constraint failed: item.ClassID")));
    QCOMPARE(window->context().database.connection().file(), mDatabase);
    QCOMPARE(tab->rows().text(1, 3), QStringLiteral("精铜头盔"));

    QString asked;
    answerNextBox(QMessageBox::No, &asked);
    // No keeps the window open and the row still in Edit.
    QVERIFY(!window->close());
    QCOMPARE(asked, QStringLiteral("数据修改无法保存：UNIQUE constraint failed: item.ClassID\r\n是否放弃修改并关闭程序"));
    QCOMPARE(tab->rows().state(), RowSet::State::Edit);
    answerNextBox(QMessageBox::Yes, &asked);
    // Yes closes and discards the edit, so the database keeps the old name.
    QVERIFY(window->close());
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("SELECT Name FROM item WHERE ClassID=1")),
             QList<QStringList>{{QStringLiteral("青铜头盔")}});
}

QLineEdit *MainWindowTest::typeIntoItemCell(ui::MainWindow &window, int column, const QString &text)
{
    // Row 2 is 金创药, ClassID 2.
    return typeIntoCell(window, window.tableTab(GameTable::Item)->grid()->tableView(), 2, column, text);
}

// Opens the cell's editor and types into it, leaving the editor open.
QLineEdit *MainWindowTest::typeIntoCell(ui::MainWindow &window, QAbstractItemView *view, int row, int column,
                                        const QString &text)
{
    // The editor only gets focus in an active window; if the window never becomes active, null is
    // returned so the caller's QVERIFY fails.
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    const QModelIndex cell = view->model()->index(row, column);
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    // The editor is found as the focus widget after edit(); null when it is not a QLineEdit.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (editor)
        editor->setText(text);
    return editor;
}

void MainWindowTest::closingPostsTheOpenCellEditor()
{
    auto window = startedWindow();
    QVERIFY(typeIntoItemCell(*window, 3, QStringLiteral("强效金创药"))); // Name lies in the frozen part
    // Closing posts the text still in the open editor, so the database row with ClassID 2 gets the
    // new name.
    QVERIFY(window->close());
    QCOMPARE(test::selectAll(mDatabase, QStringLiteral("SELECT Name FROM item WHERE ClassID=2")),
             QList<QStringList>{{QStringLiteral("强效金创药")}});
}

void MainWindowTest::closingAsksBeforeTheHistoryGoes()
{
    auto window = startedWindow();
    RowSet &items = window->tableTab(GameTable::Item)->rows();
    QAbstractItemModel *model = window->tableTab(GameTable::Item)->grid()->model();
    QVERIFY(model->setData(model->index(1, 3), QStringLiteral("精铜头盔")));
    // One posted edit makes one history step, counted in the question.
    QVERIFY(items.post());
    QString asked;
    answerNextBox(QMessageBox::No, &asked);
    QVERIFY(!window->close());
    QCOMPARE(asked, QStringLiteral("关闭程序将清空操作历史（1 步），之后无法再撤销。是否继续？"));
    answerNextBox(QMessageBox::Yes, &asked);
    QVERIFY(window->close());
}

void MainWindowTest::refusedCellTextStopsReopenAndAsksOnClose()
{
    auto window = startedWindow();
    // A letter in the numeric StdMode cell cannot be posted.
    QVERIFY(typeIntoItemCell(*window, 5, QStringLiteral("五"))); // StdMode is a number
    // Reopening at another folder is refused while the cell text cannot be saved, and the database
    // stays open.
    window->rootField()->setText(mDir->filePath(QStringLiteral("其他")));
    QVERIFY(window->statusBar()->currentMessage().startsWith(QStringLiteral("数据修改无法保存，数据库未重新打开：")));
    QVERIFY(window->context().database.UniStdItems().isOpen());
    QString asked;
    answerNextBox(QMessageBox::No, &asked);
    // Closing asks about the unsaved text; No keeps the window open and visible.
    QVERIFY(!window->close());
    QVERIFY(asked.startsWith(QStringLiteral("数据修改无法保存：")));
    QVERIFY(window->isVisible());
}

void MainWindowTest::captionsFollowTheColumnsOfAReopenedDatabase()
{
    auto window = startedWindow();
    ui::DataGrid *grid = window->tableTab(GameTable::Monster)->grid();
    window->findChild<QCheckBox *>(QStringLiteral("CheckBox22"))->click();
    QCoreApplication::processEvents();
    QCOMPARE(grid->columnTitle(4), QStringLiteral("行动代码|Race"));
    // A database whose monster table has other columns at those places.
    QTemporaryDir other;
    // makeDatabase returns the file path, empty on failure; in this monster table Race sits at
    // column 5 and Mystery at 4.
    const QString file = test::makeDatabase(
        other.filePath(QStringLiteral("other.db")),
        QStringLiteral("CREATE TABLE item (ClassID INTEGER PRIMARY KEY, Name TEXT);"
                       "CREATE TABLE monster (ClassID INTEGER PRIMARY KEY, Note TEXT, Extra TEXT, Remark TEXT, "
                       "Mystery INTEGER, Race INTEGER);"
                       "CREATE TABLE skill (ClassID INTEGER PRIMARY KEY);"));
    QVERIFY(!file.isEmpty());
    window->openChosenDatabase(file);
    // Titles go with column names: column 4 loses its caption at once and gets none after the
    // pending event, while Race's caption moves to column 5.
    QCOMPARE(grid->columnTitle(4), QString());
    QCoreApplication::processEvents();
    QCOMPARE(grid->columnTitle(4), QString());                          // Mystery has no caption
    QCOMPARE(grid->columnTitle(5), QStringLiteral("行动代码|Race"));
}

void MainWindowTest::searchCoversColumnsShownLater()
{
    auto window = startedWindow();
    ui::TableTab *tab = window->tableTab(GameTable::Item);
    // Column 1 is ClassName, one of the class columns hidden by default.
    QCOMPARE(tab->rows().columns().at(1).name, QStringLiteral("ClassName"));
    QVERIFY(tab->grid()->model()->setData(tab->grid()->model()->index(0, 3), QStringLiteral("木剑")));
    // A row whose only search hit is its ClassName, inserted behind the row set's back and read in
    // by refresh.
    QVERIFY(test::insertRows(mDatabase, QStringLiteral("item"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("7")}, {QStringLiteral("ClassName"), QStringLiteral("Item_7")}}}));
    tab->rows().refresh();
    QTest::keyClicks(tab->grid()->searchBox(), QStringLiteral("item_7"));
    // Searching skips hidden columns, so nothing matches while ClassName is hidden.
    QCOMPARE(tab->grid()->model()->rowCount(), 0); // ClassName is hidden
    window->findChild<QCheckBox *>(QStringLiteral("ItemClass"))->click();
    // Showing the class columns reruns the search over them; the lowercase search text finds
    // Item_7, and hiding them again drops the match.
    QCOMPARE(tab->grid()->model()->rowCount(), 1);
    window->findChild<QCheckBox *>(QStringLiteral("ItemClass"))->click();
    QCOMPARE(tab->grid()->model()->rowCount(), 0);
}

void MainWindowTest::standardButtonsReadChinese()
{
    QString missing;
    // On failure missing carries the message shown by QVERIFY2.
    QVERIFY2(ui::installQtChineseTranslation(*qApp, &missing), qPrintable(missing));
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QStringList texts;
    for (QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        texts << box.button(button)->text();
    // As a Chinese desktop labels them, with the access key after Yes and No.
    QCOMPARE(texts, (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("确定"), QStringLiteral("取消")}));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"

void MainWindowTest::writeSuitsFile(const QString &root)
{
    // One suit in a GBK-encoded INI with CRLF line ends, at the suits path ServerLayout derives
    // from the root.
    QVERIFY(test::writeBytes(ServerLayout(root).suitsFile(),
                             test::gbk(QStringLiteral("[SuiteItems]\r\nCount=1\r\n\r\n[0]\r\nSuiteName=赤月套\r\n"
                                                      "UseItems=赤月战衣,\r\nSkillPlus=1,2,3,4\r\n\r\n"))));
}

void MainWindowTest::unsavedSuitsAskOnClose_data()
{
    QTest::addColumn<QString>("edit");
    // Four ways of leaving the suits unsaved: a new suit, an unposted grid cell, and values left
    // in an open editor of the record view or of the skill grid.
    QTest::newRow("new suit") << QStringLiteral("new");
    QTest::newRow("cell typed into the suits grid") << QStringLiteral("grid");
    QTest::newRow("value left in the record view's editor") << QStringLiteral("record");
    QTest::newRow("value left in the skill grid's editor") << QStringLiteral("skills");
}

void MainWindowTest::unsavedSuitsAskOnClose()
{
    QFETCH(QString, edit);
    writeSuitsFile(mRoot);
    auto window = startedWindow();
    ui::SuitTab *tab = window->suitTab();
    // Each branch leaves an unsaved change; answering No to the save question still lets the
    // window close.
    if (edit == QLatin1String("grid")) {
        QAbstractItemModel *model = tab->suitsGrid()->model();
        QVERIFY(model->setData(model->index(0, 3), QStringLiteral("赤月剑"))); // not posted yet
    } else if (edit == QLatin1String("record")) {
        window->findChild<QTabWidget *>()->setCurrentWidget(tab);
        // The record view lists fields as rows, so the Name row's value sits in column 1.
        QVERIFY(typeIntoCell(*window, tab->recordView(), SuitColumn::Name, 1, QStringLiteral("天魔套")));
    } else if (edit == QLatin1String("skills")) {
        window->findChild<QTabWidget *>()->setCurrentWidget(tab);
        tab->showCurrentSuit();
        QVERIFY(typeIntoCell(*window, tab->skillGrid()->grid()->tableView(), 0, 2, QStringLiteral("99")));
    } else {
        // Button14 adds a new suit.
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("Button14")), Qt::LeftButton);
    }
    QString asked;
    answerNextBox(QMessageBox::No, &asked);
    QVERIFY(window->close());
    QCOMPARE(asked, QStringLiteral("套装已修改，尚未保存，是否开始保存"));
}

void MainWindowTest::rootChangeLoadsSuitsAfresh()
{
    writeSuitsFile(mRoot);
    auto window = startedWindow();
    ui::SuitTab *tab = window->suitTab();
    RowSet &suits = *qobject_cast<RowSetModel *>(tab->suitsGrid()->model())->rowSet();
    QCOMPARE(suits.recordCount(), 1);
    // SZFL1 filters the suits; showing the current suit enables the add-skill button.
    auto *clothes = tab->findChild<QCheckBox *>(QStringLiteral("SZFL1"));
    clothes->click();
    QVERIFY(suits.isFiltered());
    QVERIFY(suits.setCurrentRow(0));
    tab->showCurrentSuit();
    auto *addSkill = tab->findChild<QPushButton *>(QStringLiteral("Button16"));
    QVERIFY(addSkill->isEnabled());

    QTemporaryDir other;
    QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("Mud2/DB"))));
    QVERIFY(QFile::copy(mDatabase, other.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db"))));
    writeSuitsFile(other.path());
    // The new root's suits are read afresh from its own file: the filter box unchecked, the filter
    // and TZFieldSeach cleared, and no current suit to add skills to.
    window->rootField()->setText(other.path());
    QCOMPARE(window->context().setup.SuitePath, ServerLayout(other.path()).suitsFile());
    QVERIFY(!addSkill->isEnabled());
    QVERIFY(!clothes->isChecked());
    QVERIFY(!suits.isFiltered());
    QVERIFY(window->context().setup.TZFieldSeach.isEmpty());
}

// Another program (replace-suits) rewrote the file while the tab was open: the save writes
// nothing and offers to reload; No keeps the edits unsaved, Yes shows the other's file.
void MainWindowTest::suitsChangedByAnotherProgramAreNotSavedOver()
{
    writeSuitsFile(mRoot);
    auto window = startedWindow();
    ui::SuitTab *tab = window->suitTab();
    RowSet &suits = *qobject_cast<RowSetModel *>(tab->suitsGrid()->model())->rowSet();
    // Adds a suit, making two records and an unsaved change, before the file is rewritten from
    // outside.
    QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("Button14")), Qt::LeftButton);
    QCOMPARE(suits.recordCount(), 2);
    const QString file = ServerLayout(mRoot).suitsFile();
    const QByteArray other = test::gbk(QStringLiteral("[SuiteItems]\r\nCount=1\r\n\r\n[0]\r\nSuiteName=天魔套\r\n"
                                                      "UseItems=天魔战衣,\r\nSkillPlus=1,2,3,4\r\n\r\n"));
    QVERIFY(test::writeBytes(file, other));

    auto *save = tab->findChild<QPushButton *>(QStringLiteral("SuitesSave"));
    QString asked;
    // No to reloading: the file keeps the other program's bytes, no backup folder is made, the two
    // records stay, and suite.Save still marks them unsaved.
    answerNextBox(QMessageBox::No, &asked);
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY2(asked.startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" 在读取后已被其他程序修改，未写入任何内容。")),
             qPrintable(asked));
    QVERIFY(asked.endsWith(QStringLiteral("是否重新载入套装文件？表格中未保存的修改将丢失。")));
    QCOMPARE(test::readBytes(file), other);
    QVERIFY(!QFileInfo::exists(ServerLayout(mRoot).suitBackFolder())); // no backup either
    QCOMPARE(suits.recordCount(), 2);
    QVERIFY(window->context().suite.Save);

    // Yes reloads: the file is still not written, the grid shows the other program's single suit,
    // and the unsaved mark is cleared.
    answerNextBox(QMessageBox::Yes, &asked);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(test::readBytes(file), other);
    QCOMPARE(suits.recordCount(), 1);
    QCOMPARE(suits.text(0, SuitColumn::Name), QStringLiteral("天魔套"));
    QVERIFY(!window->context().suite.Save);
}

// The database opens all the same; the suits before the bad value are shown.
void MainWindowTest::suitsThatCannotBeLoadedAreReportedOnOpen()
{
    // Two suits, the second with an ItemColor of 300, which stops the load after the first suit.
    QVERIFY(test::writeBytes(ServerLayout(mRoot).suitsFile(),
                             test::gbk(QStringLiteral("[SuiteItems]\r\nCount=2\r\n[0]\r\nUseItems=赤月战衣,\r\n"
                                                      "[1]\r\nItemColor=300\r\nUseItems=天魔剑,\r\n"))));
    QString shown;
    // Armed before the window starts, since the load failure is reported during startup.
    answerNextBox(QMessageBox::Ok, &shown);
    auto window = startedWindow();
    QCOMPARE(shown, QStringLiteral("读取套装数据失败！"));
    // The item table opens with its three rows despite the failed suits.
    QCOMPARE(window->tableTab(GameTable::Item)->rows().recordCount(), 3);
    RowSet &suits = *qobject_cast<RowSetModel *>(window->suitTab()->suitsGrid()->model())->rowSet();
    QCOMPARE(suits.recordCount(), 1);
}
