/*
 * The suits page's main area: a line with the current suit's item slots, a DataGrid over the suits
 * RowSet through SuitTableModel, category check boxes, and a strip with a navigator and two hide
 * boxes. Commands that change rows first commit any open cell editor and stop if it is refused.
 * Changes go through SuitEdits or the row set; success emits currentSuitChanged and errors go
 * through report to the context's reportError. Column visibility is recomputed when the row set
 * resets its columns or 隐藏物品字段 toggles, and an active search is reapplied over the columns then
 * shown. Category filtering calls TZFieldSeach with the filters and the setup, and the boxes are
 * always re-synced from the filter state.
 */
#include "suits/suitgridarea.h"

#include "suits/suitcategories.h"
#include "db/rowset.h"
#include "platform/prompter.h"
#include "suits/suitkeyworddialog.h"
#include "suits/suitkeywords.h"
#include "suits/suitmodels.h"
#include "suits/suittable.h"
#include "grid/currentrowlink.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "grid/navigator.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvin::ui {
namespace {

// The item slot columns, inclusive at both ends.
bool isSlot(int column)
{
    return column >= SuitColumn::FirstSlot && column <= SuitColumn::LastSlot;
}

} // namespace

SuitGridArea::SuitGridArea(AppContext &context, SuitEdits &edits, QWidget *parent)
    : QWidget(parent), mContext(context), mEdits(edits), mSuits(edits.suits())
{
    setObjectName(QStringLiteral("SuitsArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *info = new QGroupBox(tr("套装信息"), this);
    info->setObjectName(QStringLiteral("GroupBox2"));
    auto *infoLayout = new QVBoxLayout(info);
    mItemsLine = new QLabel(info);
    mItemsLine->setObjectName(QStringLiteral("ItemsLine"));
    mItemsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLayout->addWidget(mItemsLine);
    layout->addWidget(info);

    mGrid = new DataGrid(QStringLiteral("SuitesGrid"), this);
    mModel = new SuitTableModel(&mSuits, mGrid);
    mGrid->setModel(mModel);
    // The first two columns stay in place when the grid scrolls sideways.
    mGrid->setFrozenColumnCount(2);
    mGrid->setEmptyText(tr("暂无数据"));
    mGrid->setRowCheckMarks(true);
    buildMenu();
    layout->addWidget(mGrid, 1);
    layout->addWidget(buildCategories());
    layout->addWidget(buildBottomStrip());
    // Run once here because the row set may already have columns before any reset signal arrives.
    layOutColumns();

    connect(&mSuits, &RowSet::columnsReset, this, &SuitGridArea::layOutColumns);
    connect(mModel, &RowSetModel::valueRefused, this, [this](int, int, const QString &reason) { report(reason); });
    connect(mGrid, &DataGrid::searchTextChanged, this, &SuitGridArea::applySearch);
    // The navigator and the commands move the view's current row: the grid follows.
    new CurrentRowLink(*mGrid, mSuits, [this](const QString &error) { report(error); }, this);
    connect(mGrid, &DataGrid::cellClicked, this, &SuitGridArea::cellClicked);
    connect(mGrid, &DataGrid::upDownReleased, this, &SuitGridArea::upDownReleased);
    // The wheel refreshes only the items line; the panel keeps its row.
    connect(mGrid, &DataGrid::wheelTurned, this, &SuitGridArea::showItemsLine);
    // F1 in the grid runs the same duplicate as the menu entry.
    connect(mGrid, &DataGrid::f1Pressed, this, &SuitGridArea::duplicateSuit);
    connect(mGrid, &DataGrid::focusLeft, this, &SuitGridArea::postPendingEdit);
}

void SuitGridArea::buildMenu()
{
    auto *menu = new QMenu(mGrid);
    menu->setObjectName(QStringLiteral("SuitMenu"));
    QAction *duplicate = menu->addAction(tr("复制添加该行套装(&F1)"), this, &SuitGridArea::duplicateSuit);
    duplicate->setObjectName(QStringLiteral("SuitDuplicate"));
    QAction *replace = menu->addAction(tr("套装关键字替换"), this, &SuitGridArea::replaceKeywords);
    replace->setObjectName(QStringLiteral("SuitReplace"));
    mKeywordDialog = new SuitKeywordDialog(this);
    connect(mKeywordDialog, &SuitKeywordDialog::replaceRequested, this, [this] {
        // Both text fields are split on newlines into paired lists. After ReplaceSuitKeywords
        // runs, the lists as they then stand are written back to the dialog.
        QStringList keywords = mKeywordDialog->keywords().split(u'\n');
        QStringList replacements = mKeywordDialog->replacements().split(u'\n');
        ReplaceSuitKeywords(mEdits, keywords, replacements, mContext.prompter);
        mKeywordDialog->setLists(keywords, replacements);
    });
    GridView *view = mGrid->tableView();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested on an item view gives viewport coordinates, so the point is
    // mapped from the viewport to screen coordinates.
    connect(view, &QWidget::customContextMenuRequested, menu,
            [view, menu](const QPoint &at) { menu->popup(view->viewport()->mapToGlobal(at)); });
    // The grid's own row delete; plain Delete keeps clearing the selected cells.
    auto *remove = new QAction(tr("删除行"), mGrid);
    remove->setObjectName(QStringLiteral("SuitDeleteRows"));
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // WidgetWithChildrenShortcut keeps Ctrl+Delete active only while focus is inside the grid.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mGrid->addAction(remove);
    connect(remove, &QAction::triggered, this, &SuitGridArea::deleteWithGridKey);
}

QWidget *SuitGridArea::buildCategories()
{
    auto *group = new QGroupBox(tr("分类显示"), this);
    group->setObjectName(QStringLiteral("GroupBox4"));
    auto *row = new QHBoxLayout(group);
    int number = 0;
    for (const SuitCategory &category : suitCategories()) {
        auto *box = new QCheckBox(category.caption, group);
        // Object names are numbered from 1 in category order: the third category's box is SZFL3.
        box->setObjectName(QStringLiteral("SZFL%1").arg(++number));
        const QString caption = category.caption;
        // The filter, not the click, decides the box's state.
        connect(box, &QCheckBox::clicked, this, [this, caption] { toggleCategory(caption); });
        row->addWidget(box);
        mCategoryBoxes << box;
    }
    auto *all = new QPushButton(tr("全显"), group);
    all->setObjectName(QStringLiteral("Button19"));
    connect(all, &QPushButton::clicked, this, &SuitGridArea::clearCategories);
    row->addWidget(all);
    row->addStretch(1);
    return group;
}

QWidget *SuitGridArea::buildBottomStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(QStringLiteral("SuitNavigator"), strip);
    connect(navigator, &Navigator::pressed, this, &SuitGridArea::pressNavigator);
    auto *hideSide = new QCheckBox(tr("隐藏侧边栏"), strip);
    hideSide->setObjectName(QStringLiteral("CheckBox36"));
    mHideItems = new QCheckBox(tr("隐藏物品字段"), strip);
    mHideItems->setObjectName(QStringLiteral("CheckBox34"));
    row->addWidget(navigator);
    row->addWidget(hideSide);
    row->addWidget(mHideItems);
    row->addStretch(1);
    connect(hideSide, &QCheckBox::toggled, this, &SuitGridArea::sidePanelHidden);
    // Toggling the slot-hiding box reruns the column layout, which also reapplies any search.
    connect(mHideItems, &QCheckBox::toggled, this, &SuitGridArea::layOutColumns);
    return strip;
}

void SuitGridArea::layOutColumns()
{
    const QString name = QStringLiteral("套装名称"), skills = QStringLiteral("技能"), hint = QStringLiteral("套装注释");
    for (int c = 0; c < mSuits.columnCount(); ++c) {
        const QString column = mSuits.columns().at(c).name;
        // The name and skill columns are always hidden, and the slot columns only while 隐藏物品字段 is
        // checked. Columns are matched by name, slots by position.
        mGrid->setColumnHidden(c, column == name || column == skills || (isSlot(c) && mHideItems->isChecked()));
        if (column == hint)
            mGrid->setColumnWidth(c, 200);
    }
    if (!mSuits.searchText().isEmpty()) // a search in force looks at the columns shown now
        applySearch(mSuits.searchText());
}

void SuitGridArea::applySearch(const QString &text)
{
    QList<int> shown;
    // Only visible columns are searched, so text in hidden slots never matches.
    for (int c = 0; c < mSuits.columnCount(); ++c) {
        if (!mGrid->isColumnHidden(c))
            shown << c;
    }
    QString error;
    if (!mSuits.setSearch(text, shown, &error)) {
        report(error);
        // On refusal the search box is set back to the text the row set still holds, so the box
        // and the filter agree.
        mGrid->setSearchText(mSuits.searchText());
    }
}

void SuitGridArea::toggleCategory(const QString &caption)
{
    // The filter is toggled before TZFieldSeach so the call sees the new state.
    mFilters.toggle(caption);
    QString error;
    if (!TZFieldSeach(mSuits, mFilters, mContext.setup, &error)) {
        mFilters.toggle(caption); // the pending edit was refused: the filter stays as it was
        report(error);
    }
    // Runs after both success and failure, so a refused click leaves its box showing the old
    // state.
    applyCategories();
}

void SuitGridArea::clearCategories()
{
    mFilters.clear();
    QString error;
    // mFilters stays cleared even when TZFieldSeach fails, and the boxes follow it.
    if (!TZFieldSeach(mSuits, mFilters, mContext.setup, &error))
        report(error);
    applyCategories();
}

// The boxes show the categories in force.
void SuitGridArea::applyCategories()
{
    for (QCheckBox *box : std::as_const(mCategoryBoxes))
        box->setChecked(mFilters.isChecked(box->text()));
}

void SuitGridArea::showItemsLine()
{
    const int row = mSuits.currentRow();
    QString line;
    // Each slot adds its text and then a comma: slots holding a, nothing and c read "a,,c,". With
    // no current row, only the commas appear.
    for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c) {
        if (row >= 0 && c < mSuits.columnCount())
            line += mSuits.text(row, c);
        line += u',';
    }
    mItemsLine->setText(line);
}

bool SuitGridArea::commitOpenEditor()
{
    // A refused text has been reported by the model and stays in its editor.
    return mGrid->tableView()->commitOpenEditor().isEmpty();
}

// Every button waits on the open editor; a refused text stops the command.
void SuitGridArea::pressNavigator(NavigatorButton button)
{
    if (!commitOpenEditor())
        return;
    QString error;
    switch (button) {
    case NavigatorButton::First:
        mSuits.first(&error);
        break;
    case NavigatorButton::Prior:
        mSuits.prior(&error);
        break;
    case NavigatorButton::Next:
        mSuits.next(&error);
        break;
    case NavigatorButton::Last:
        mSuits.last(&error);
        break;
    case NavigatorButton::Insert:
        newSuit();
        return;
    case NavigatorButton::Delete:
        // Delete asks first, then removes the marked rows through SuitEdits, and returns before
        // the common post and report.
        if (!mContext.prompter.askYesNo(GameDatabase::deleteQuestion(), GameDatabase::deleteCaption(),
                                        Prompter::Icon::Question))
            return;
        showCurrentAfter(mEdits.deleteSuits(mGrid->markedRows(), &error), error);
        return;
    case NavigatorButton::Edit:
        // Edit and Post both mark the suits as modified; any row still in editing is posted after
        // the switch.
        mEdits.markModified();
        mSuits.edit();
        break;
    case NavigatorButton::Post:
        mEdits.markModified();
        break;
    case NavigatorButton::Cancel:
        // Cancel discards the open edit and skips the post.
        mSuits.cancel();
        return;
    case NavigatorButton::Refresh:
        mSuits.refresh(&error);
        break;
    }
    // A post runs only when the command left no error and the row set is still editing.
    if (error.isEmpty() && mSuits.isEditing())
        static_cast<void>(mSuits.post(&error)); // a refusal is in error, reported next
    // report ignores empty text, so a clean command says nothing.
    report(error);
}

void SuitGridArea::newSuit()
{
    if (!commitOpenEditor())
        return;
    QString error;
    const bool added = mEdits.newSuit(&error);
    // The panel writes into the current row: it shows the new suit, not the one before.
    showCurrentAfter(added, error);
}

void SuitGridArea::duplicateSuit()
{
    if (!commitOpenEditor())
        return;
    QString error;
    // Duplicate only reports failure; it does not emit currentSuitChanged.
    if (!mEdits.duplicateSuit(&error))
        report(error);
}

void SuitGridArea::deleteWithGridKey()
{
    if (!commitOpenEditor())
        return;
    // Marked rows take precedence. With none marked, the current row is used; with no current row
    // either, nothing is asked or deleted.
    QList<int> rows = mGrid->markedRows();
    if (rows.isEmpty() && mSuits.currentRow() >= 0)
        rows << mSuits.currentRow();
    if (rows.isEmpty()
        || !mContext.prompter.askYesNo(GameDatabase::deleteQuestion(), GameDatabase::deleteCaption(),
                                       Prompter::Icon::Question))
        return;
    // NextSuitNumber stays; the table counts as changed like after any other delete.
    QString error;
    // Deletes straight on the row set, not through SuitEdits as the navigator's Delete does.
    const bool deleted = mSuits.deleteRows(rows, &error);
    showCurrentAfter(deleted, error);
}

void SuitGridArea::replaceKeywords()
{
    // The modal keyword dialog opens only after the open editor has been committed.
    if (commitOpenEditor())
        mKeywordDialog->exec();
}

// Leaving the grid or a line of the record view with a typed edit posts it and shows the
// row in the panel.
void SuitGridArea::postPendingEdit()
{
    if (!mSuits.isEditing())
        return;
    QString error;
    const bool posted = mSuits.post(&error);
    showCurrentAfter(posted, error);
}

void SuitGridArea::showCurrentAfter(bool done, const QString &error)
{
    // On success the panel is told to reread the current suit; on failure the error is only
    // reported.
    if (done)
        emit currentSuitChanged();
    else
        report(error);
}

void SuitGridArea::report(const QString &error)
{
    // Empty text means nothing to report. Without a reportError callback, errors are dropped.
    if (!error.isEmpty() && mContext.reportError)
        mContext.reportError(error);
}

} // namespace selvin::ui
