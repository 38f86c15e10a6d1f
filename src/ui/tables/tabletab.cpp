/*
 * Builds one table tab around a grid bound to the database's view for its table, and routes the
 * tab's commands to the shared database, setup, settings and prompter held in the application
 * context. The constructor wires the grid's signals: typing feeds a search that runs at once or
 * after a pause; clicks, wheel turns and Up/Down releases post the current row; F1 duplicates it.
 * Each command first commits any open cell editor and stops if its text is refused. It then runs
 * against the view through a TableWork or a direct database call, and puts the view's search text
 * back into the grid. The option check boxes write the per-table setup flag and the settings
 * together, except while the context is loading.
 */
#include "tables/tabletab.h"

#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "editors/columneditors.h"
#include "main/appcontext.h"
#include "main/runprogress.h"
#include "platform/prompter.h"
#include "tables/batchchange.h"
#include "tables/batchdialog.h"
#include "tables/columnlayout.h"
#include "grid/currentrowlink.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "tables/itemsidebar.h"
#include "grid/navigator.h"
#include "tables/renumber.h"
#include "tables/rowduplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// Object names and captions of the widgets that differ between the three tables, so each tab's
// widgets carry their own names.
struct TabNames {
    const char16_t *grid;
    const char16_t *captionsBox;
    const char16_t *sortButton;
    const char16_t *sortCaption;
    const char16_t *classBox;
    const char16_t *classCaption;
    const char16_t *navigator;
    const char16_t *duplicateChoice;
    const char16_t *duplicateButton;
};

// Returns one of three static sets, so the pointers handed out stay valid for the program's life;
// perTable picks the set for the table.
const TabNames &namesOf(GameTable table)
{
    static const TabNames items{u"DBGridEh1", u"CheckBox21", u"Sort", u"排序物品", u"ItemClass", u"隐藏物品Class字段",
                                u"RzDBNavigatorEx1", u"DRComboBox1", u"DRStdItems"};
    static const TabNames monsters{u"DBGridEh2", u"CheckBox22", u"Button11", u"排序怪物", u"MonClass", u"隐藏怪物Class字段",
                                   u"RzDBNavigatorEx2", u"DRComboBox2", u"DRMonster"};
    static const TabNames skills{u"DBGridEh3", u"CheckBox23", u"SortMagic", u"排序技能", u"SkillClass", u"隐藏技能Class字段",
                                 u"RzDBNavigatorEx3", u"DRComboBox3", u"DRMagic"};
    return perTable(table, items, monsters, skills);
}

// Wraps a UTF-16 literal from TabNames in a QString.
QString s(const char16_t *text) { return QString::fromUtf16(text); }

} // namespace

TableTab::TableTab(AppContext &context, GameTable table, QWidget *parent)
    : QWidget(parent), mContext(context), mTable(table)
{
    const TabNames &names = namesOf(table);
    // The tab's name is the grid's name with "Tab" appended, e.g. DBGridEh1Tab on the item tab.
    setObjectName(s(names.grid) + QStringLiteral("Tab"));
    // The model reads the database's view for this table, so the database must already hold that
    // view when a tab is built.
    mModel = new RowSetModel(&rows(), this);
    mGrid = new DataGrid(s(names.grid), this);
    mGrid->setModel(mModel);
    mGrid->setEmptyText(tr("暂无数据"));
    mGrid->setFrozenColumnCount(frozenColumnCount(table));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(buildTopStrip());
    // Only the item tab gets a sidebar and splitter; on the other tabs mSidebar and mSplitter stay
    // null, which is why showAll checks mSidebar.
    if (table == GameTable::Item) {
        mSidebar = new ItemSidebar(rows(), this);
        // Stays hidden until the sidebar check box, which only the item tab has, is turned on.
        mSidebar->hide();
        mSplitter = new QSplitter(this);
        mSplitter->addWidget(mSidebar);
        mSplitter->addWidget(mGrid);
        // The sidebar may be dragged shut but the grid may not, and the grid takes all extra
        // width.
        mSplitter->setCollapsible(0, true);
        mSplitter->setCollapsible(1, false);
        mSplitter->setStretchFactor(1, 1);
        layout->addWidget(mSplitter, 1);
        connect(mSidebar, &ItemSidebar::categoryClicked, this, &TableTab::toggleCategory);
        connect(mSidebar, &ItemSidebar::valueRefused, this, [this](const QString &reason) { mContext.reportError(reason); });
        connect(mSplitter, &QSplitter::splitterMoved, this, [this] { mSidebar->resetRecordColumnWidths(); });
    } else {
        layout->addWidget(mGrid, 1);
    }
    layout->addWidget(buildBottomStrip());

    connect(mModel, &RowSetModel::valueRefused, this,
            [this](int, int, const QString &reason) { mContext.reportError(reason); });
    // A single-shot 150 ms timer: onSearchTyped restarts it on each key, so a large table is
    // searched 150 ms after the last key.
    mSearchPause = new QTimer(this);
    mSearchPause->setSingleShot(true);
    mSearchPause->setInterval(150);
    // Searches mTypedSearch, the latest text typed, not the text at the moment the timer was
    // started.
    connect(mSearchPause, &QTimer::timeout, this, [this] { applySearch(mTypedSearch); });
    connect(mGrid, &DataGrid::searchTextChanged, this, &TableTab::onSearchTyped);
    connect(mGrid, &DataGrid::cellClicked, this, &TableTab::postOnMovement);
    connect(mGrid, &DataGrid::wheelTurned, this, &TableTab::postOnMovement);
    connect(mGrid, &DataGrid::upDownReleased, this, &TableTab::postOnMovement);
    // Parented to the tab; its write errors go through reportWriteError, so a row changed
    // elsewhere can offer a re-read.
    new CurrentRowLink(*mGrid, rows(), [this](const QString &error) { reportWriteError(error); }, this);
    connect(mGrid, &DataGrid::f1Pressed, this, &TableTab::duplicateCurrentRow);
    new ColumnEditors(mContext, *this);
}

// Looked up from the database on each call rather than stored in the tab.
RowSet &TableTab::rows() const
{
    return mContext.database.view(mTable);
}

QWidget *TableTab::buildTopStrip()
{
    const TabNames &names = namesOf(mTable);
    auto *strip = new QWidget(this);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    mCaptionsBox = new QCheckBox(tr("显示中文"), strip);
    mCaptionsBox->setObjectName(s(names.captionsBox));
    connect(mCaptionsBox, &QCheckBox::toggled, this, &TableTab::onCaptionsOptionToggled);
    layout->addWidget(mCaptionsBox);
    if (mTable == GameTable::Item) {
        mSidebarBox = new QCheckBox(tr("显示侧边栏"), strip);
        mSidebarBox->setObjectName(QStringLiteral("CheckBox20"));
        connect(mSidebarBox, &QCheckBox::toggled, this, &TableTab::onSidebarToggled);
        auto *showAllButton = new QPushButton(tr("显示全部"), strip);
        showAllButton->setObjectName(QStringLiteral("Button4"));
        connect(showAllButton, &QPushButton::clicked, this, &TableTab::showAll);
        layout->addWidget(mSidebarBox);
        layout->addWidget(showAllButton);
    }
    // The stretch pushes the sort button to the right end of the strip.
    layout->addStretch(1);
    auto *sort = new QPushButton(s(names.sortCaption), strip);
    sort->setObjectName(s(names.sortButton));
    connect(sort, &QPushButton::clicked, this, &TableTab::renumber);
    // Kept so setLoading can disable it while rows still arrive.
    mSortButton = sort;
    layout->addWidget(sort);
    return strip;
}

QWidget *TableTab::buildBottomStrip()
{
    const TabNames &names = namesOf(mTable);
    auto *strip = new QWidget(this);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    mClassBox = new QCheckBox(s(names.classCaption), strip);
    mClassBox->setObjectName(s(names.classBox));
    connect(mClassBox, &QCheckBox::toggled, this, &TableTab::onClassOptionToggled);
    mNavigator = new Navigator(s(names.navigator), strip);
    // A press is cancelled if an open editor's text is refused; otherwise the database acts on the
    // grid's selected rows, and a refused write goes through reportWriteError.
    connect(mNavigator, &Navigator::pressed, this, [this](NavigatorButton button) {
        if (!commitOpenEditor())
            return;
        QString error;
        if (!mContext.database.pressNavigator(mTable, button, mGrid->selectedRows(), mContext.prompter, &error))
            reportWriteError(error);
    });
    mDuplicateChoice = new QComboBox(strip);
    mDuplicateChoice->setObjectName(s(names.duplicateChoice));
    mDuplicateChoice->addItems(duplicateChoices(mTable));
    mDuplicateChoice->setCurrentIndex(0);
    // The caption for "not filtering"; pressDuplicateFilter sets it again after each press from
    // the filter's state.
    mDuplicateButton = new QPushButton(duplicateButtonCaption(false), strip);
    mDuplicateButton->setObjectName(s(names.duplicateButton));
    connect(mDuplicateButton, &QPushButton::clicked, this, &TableTab::pressDuplicateFilter);
    layout->addWidget(mClassBox);
    layout->addWidget(mNavigator);
    layout->addStretch(1);
    layout->addWidget(mDuplicateChoice);
    layout->addWidget(mDuplicateButton);
    return strip;
}

// A reference into the shared setup: assigning through it changes the option for everything that
// reads the setup.
bool &TableTab::classOption() const
{
    TSetup &setup = mContext.setup;
    return perTable(mTable, setup.ItemClass, setup.MonClass, setup.SkillClass);
}

bool &TableTab::captionsOption() const
{
    TSetup &setup = mContext.setup;
    return perTable(mTable, setup.ItemLanguage, setup.MonLanguage, setup.SkillLanguage);
}

void TableTab::setOptionsFromSetup()
{
    // setChecked emits toggled only when the state changes, so an option already matching its box
    // triggers no handler at all.
    mClassBox->setChecked(classOption());
    mCaptionsBox->setChecked(captionsOption());
}

void TableTab::onClassOptionToggled(bool on)
{
    // During loading nothing is stored and no column changes.
    if (mContext.loading)
        return;
    classOption() = on;
    mContext.settings.RegWriteBool(settingsKey(), mClassBox->objectName(), on);
    // With the view closed, the option is still stored; ApplyColumnLayout later reads it through
    // classOption().
    if (!rows().isOpen())
        return;
    // Only the leading class columns change, at most ClassColumnCount and never past the view's
    // width; a view of 2 columns changes only columns 0 and 1.
    for (int c = 0; c < std::min(ClassColumnCount, rows().columnCount()); ++c)
        mGrid->setColumnHidden(c, on);
    // The shown columns changed, so a search in force is run again over them.
    searchShownColumns();
}

void TableTab::onCaptionsOptionToggled(bool on)
{
    if (mContext.loading)
        return;
    captionsOption() = on;
    static const QString item = QStringLiteral("ItemLanguage"), monster = QStringLiteral("MonLanguage"),
                         skill = QStringLiteral("SkillLanguage");
    // These key names differ from the box's object name, unlike the class option, which is stored
    // under mClassBox->objectName().
    mContext.settings.RegWriteBool(settingsKey(), perTable(mTable, item, monster, skill), on);
    // The captions are applied once control returns to the event loop, not inside the toggled
    // signal.
    QTimer::singleShot(0, this, &TableTab::ApplyCaptions);
}

void TableTab::ApplyColumnLayout()
{
    const RowSet &view = rows();
    for (int c = 0; c < view.columnCount(); ++c) {
        const ColumnLayout layout = columnLayoutFor(mTable, c, view.columns().at(c).name, classOption());
        // The layout only hides: a column it does not hide keeps whatever hidden state it had, and
        // a width is set only when the layout gives one.
        if (layout.hide)
            mGrid->setColumnHidden(c, true);
        if (layout.width)
            mGrid->setColumnWidth(c, *layout.width);
        mGrid->setEllipsisColumn(c, layout.ellipsisButton);
    }
    mGrid->setTitleAlignmentCentered(true); // the grid centres every title alike
    searchShownColumns();
}

void TableTab::ApplyCaptions()
{
    const RowSet &view = rows();
    const bool on = mCaptionsBox->isChecked();
    // Updates are off around the loop, so the grid repaints once for all titles instead of once
    // per column.
    mGrid->setUpdatesEnabled(false);
    for (int c = 0; c < view.columnCount(); ++c) {
        const QString title = columnTitleFor(mTable, view.columns().at(c).name, on);
        // With captions off, every column takes the title columnTitleFor gives, even an empty one.
        if (on && title.isEmpty())
            continue; // a column without a caption keeps its title
        mGrid->setColumnTitle(c, title);
    }
    mGrid->setUpdatesEnabled(true);
}

void TableTab::queueCaptionsIfOn()
{
    if (captionsOption())
        QTimer::singleShot(0, this, &TableTab::ApplyCaptions);
}

void TableTab::onSidebarToggled(bool on)
{
    // Only reachable on the item tab, as only that tab has the sidebar box.
    mSidebar->setVisible(on);
    mSidebar->resetRecordColumnWidths();
}

void TableTab::setContextMenu(QMenu *menu)
{
    QTableView *view = mGrid->tableView();
    // With a custom policy, a right click emits customContextMenuRequested instead of a default
    // menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, menu,
            [view, menu](const QPoint &pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
}

void TableTab::toggleCategory(const QString &caption)
{
    // The filter is toggled before the search, so a second toggle of the same caption restores it
    // when the search is refused.
    mFilters.toggle(caption);
    QString error;
    if (!FieldSeach(rows(), mFilters, mContext.setup, &error)) {
        mFilters.toggle(caption); // the pending edit was refused: the filter stays as it was
        mContext.reportError(error);
    }
    // Runs on success and failure alike, so the sidebar's checks always match mFilters.
    mSidebar->showChecked(mFilters);
}

void TableTab::showAll()
{
    // A copy to restore, because clearing cannot be undone by repeating it.
    const ItemCategoryFilters before = mFilters;
    mFilters.clear();
    QString error;
    if (!FieldSeach(rows(), mFilters, mContext.setup, &error)) {
        mFilters = before;
        mContext.reportError(error);
    }
    if (mSidebar)
        mSidebar->showChecked(mFilters);
}

bool TableTab::commitOpenEditor()
{
    // A refused text has been reported by the model and stays in its editor.
    return mGrid->tableView()->commitOpenEditor().isEmpty();
}

TableWork TableTab::work(ProgressFn progress)
{
    return TableWork{mContext.database.connection(), rows(), mTable, mContext.setup, mContext.clock,
                     mContext.prompter, std::move(progress), mContext.reportError};
}

void TableTab::showSearchTextOfView()
{
    mGrid->setSearchText(rows().searchText());
}

void TableTab::setLoading(bool loading)
{
    // Sorting and the duplicate filter need the whole table, so these three wait while loading.
    for (QWidget *command : std::initializer_list<QWidget *>{mSortButton, mDuplicateButton, mDuplicateChoice})
        command->setEnabled(!loading);
}

void TableTab::pressDuplicateFilter()
{
    if (!commitOpenEditor())
        return;
    QString error;
    // The progress window lasts until this method returns, covering the whole duplicate search.
    RunProgress progress(this, tr("正在查找重复数据…"));
    selvin::pressDuplicateFilter(mDuplicateFilter, rows(), mContext.database.connection(), mTable,
                                 mDuplicateChoice->currentIndex(), mContext.prompter, &error, progress.callback());
    // The button's caption follows whether the filter is on after this press.
    mDuplicateButton->setText(duplicateButtonCaption(mDuplicateFilter.filtering));
    showSearchTextOfView();
    mContext.reportError(error);
}

void TableTab::renumber()
{
    if (!commitOpenEditor())
        return;
    // The progress window spans RenumberTable and closes on return.
    RunProgress progress(this, tr("正在排序…"));
    TableWork renumbering = work(progress.callback());
    RenumberTable(renumbering); // tells the user how it ended; a failure goes to the log too
    showSearchTextOfView();
}

void TableTab::duplicateCurrentRow()
{
    if (!commitOpenEditor())
        return;
    // No progress callback: duplicating one row shows no progress window.
    TableWork duplication = work();
    // A refused insert is told to the user in fixed words; the database's reason goes to the
    // status bar and the log.
    CopyDatas(duplication);
}

void TableTab::changeSelectedValues(BatchDialog &dialog)
{
    // A closed view or a refused editor text ends the command silently.
    if (!commitOpenEditor() || !rows().isOpen())
        return;
    GridView *view = mGrid->tableView();
    const int column = view->currentIndex().column();
    // No current cell gives column -1, which returns here without a message.
    if (column < 0 || column >= rows().columnCount())
        return;
    const auto [left, right] = view->selectedColumnSpan();
    // A non-empty text from batchSelectionRefusal, judged from the current column and the selected
    // column span, stops the batch and is shown as a plain message.
    const QString refusal = batchSelectionRefusal(rows().columns().at(column), left, right);
    if (!refusal.isEmpty()) {
        mContext.prompter.message(refusal);
        return;
    }
    TableWork batch = work();
    // The dialog receives the rows selected in the current column and the column's one-line
    // caption.
    dialog.run(batch, column, view->selectedRowsIn(column), columnCaption(column));
}

// The title the grid shows for a column, on one line: the caption, else the column's name.
QString TableTab::columnCaption(int column) const
{
    QString title = mGrid->columnTitle(column);
    if (title.isEmpty())
        title = mModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Keeps the text before the first '|': "Name|Sub" gives "Name", and a title without '|' stays
    // whole.
    return title.section(QLatin1Char('|'), 0, 0);
}

// A large table is searched once typing pauses, so that no key waits for the search of a text
// already typed past; a small one at once, as its search takes no noticeable time.
void TableTab::onSearchTyped(const QString &text)
{
    constexpr int kSearchAtOnceRows = 10000;
    mTypedSearch = text;
    // An empty text clears the search at once and cancels any pending one; a table of 10000 rows
    // is searched at once, one of 10001 waits for the pause.
    if (text.isEmpty() || rows().totalCount() <= kSearchAtOnceRows) {
        mSearchPause->stop();
        applySearch(text);
        return;
    }
    // start() restarts a timer already running, so each further key pushes the search back by 150
    // ms.
    mSearchPause->start();
}

void TableTab::applySearch(const QString &text)
{
    // Only the columns not hidden take part in the search.
    QList<int> shown;
    for (int c = 0; c < rows().columnCount(); ++c) {
        if (!mGrid->isColumnHidden(c))
            shown << c;
    }
    QString error;
    if (!rows().setSearch(text, shown, &error)) {
        mContext.reportError(error);
        mGrid->setSearchText(rows().searchText()); // the box shows the search still in force
    }
}

// A search in force looks at the columns shown now, not at those shown when it was typed.
void TableTab::searchShownColumns()
{
    if (!rows().searchText().isEmpty())
        applySearch(rows().searchText());
}

// A write refused because another program changed the table offers to re-read it, an edit
// kept and put back on its row.
void TableTab::reportWriteError(const QString &error)
{
    // An ordinary refusal is only reported; the re-read is offered only when the view is outdated.
    if (!rows().isOutdated()) {
        mContext.reportError(error);
        return;
    }
    // A refused delete or move has no edit to keep.
    const QString question = rows().isEditing() ? tr("\n是否重新读取表格？正在编辑的内容将保留在原来的行。")
                                                : tr("\n是否重新读取表格？");
    // Answering no leaves the view and the edit as they are.
    if (!mContext.prompter.askYesNo(error + question, tr("数据已被修改"), Prompter::Icon::Warning))
        return;
    QString reason;
    // A failed re-read is reported with its own reason.
    if (!rows().refreshKeepingEdit(&reason))
        mContext.reportError(reason);
}

// A click, a wheel turn or an Up/Down release posts the selected tab's view.
void TableTab::postOnMovement()
{
    QString error;
    // The post runs first; its refusal goes through reportWriteError.
    if (!rows().post(&error))
        reportWriteError(error);
    QString failure;
    // On the monster tab, UniMonster1 is refreshed when open, whether or not the post succeeded.
    if (mTable == GameTable::Monster && mContext.database.UniMonster1().isOpen()
        && !mContext.database.UniMonster1().refresh(&failure))
        mContext.reportError(failure);
}

} // namespace selvin::ui
