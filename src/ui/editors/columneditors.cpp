/*
 * Routes the ellipsis button of a table tab's grid to a column editor. In the item table, AniCount
 * opens a trigger drop-down under the cell; in the monster table, Race opens the humanoid
 * configuration. The drop-down is made once, and it saves through the item row found again by
 * bookmark.
 */
#include "editors/columneditors.h"

#include "db/fielddictionary.h"
#include "editors/humanoidconfig.h"
#include "editors/triggerdropdown.h"
#include "main/appcontext.h"
#include "platform/prompter.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"
#include "tables/tabletab.h"

namespace selvin::ui {
namespace {

// Gives 0 when the column is missing, and toInt also gives 0 for text that is not a number.
int intAt(const RowSet &rows, int row, const QString &column)
{
    const int index = rows.columnIndex(column);
    return index < 0 ? 0 : rows.text(row, index).toInt();
}

} // namespace

ColumnEditors::ColumnEditors(AppContext &context, TableTab &tab) : QObject(&tab), mContext(context), mTab(tab)
{
    connect(tab.grid(), &DataGrid::ellipsisClicked, this, &ColumnEditors::onEllipsisClicked);
}

void ColumnEditors::onEllipsisClicked(int row, int column)
{
    const RowSet &rows = mTab.rows();
    // A click outside the rows or columns is ignored.
    if (row < 0 || row >= rows.recordCount() || column < 0 || column >= rows.columnCount())
        return;
    // The item column is matched by name, ignoring case, while the monster column is matched by
    // its fixed index.
    if (mTab.table() == GameTable::Item
        && rows.columns().at(column).name.compare(QStringLiteral("AniCount"), Qt::CaseInsensitive) == 0)
        openTriggerEditor(row);
    else if (mTab.table() == GameTable::Monster && column == MonsterColumn::Race)
        openHumanoidConfig(row);
}

void ColumnEditors::openTriggerEditor(int row)
{
    RowSet &rows = mTab.rows();
    QString error;
    // The row must become current first; if that fails, the error is reported and no editor opens.
    if (!rows.setCurrentRow(row, &error)) {
        mContext.reportError(error);
        return;
    }
    // Created on first use, parented to the tab and reused afterwards, so the saver and the error
    // connection are set up only once.
    if (!mTrigger) {
        mTrigger = new TriggerDropDown(mContext.prompter, mContext.shell, &mTab);
        // The file and the row as one run: a refused row leaves the file as it was.
        mTrigger->setSaver([this](TriggerEditor &editor) {
            RowSet &rows = mTab.rows();
            // The row is found again at save time, since the rows may have been re-read after the
            // drop-down opened.
            return saveWithItemRow(editor, rows, rows.rowOfBookmark(mItem));
        });
        connect(mTrigger, &TriggerDropDown::errorOccurred, this, [this](const QString &message) { mContext.reportError(message); });
    }
    const TriggerItem item{rows.text(row, ItemColumn::Name), intAt(rows, row, QStringLiteral("StdMode")),
                           intAt(rows, row, QStringLiteral("AniCount")), intAt(rows, row, QStringLiteral("Reserved"))};
    mItem = rows.bookmarkOf(row);
    GridView *view = mTab.grid()->tableView();
    // The drop-down opens at the bottom-left of the AniCount cell, mapped to screen coordinates.
    const QRect cell = view->visualRect(view->model()->index(row, rows.columnIndex(QStringLiteral("AniCount"))));
    mTrigger->dropDown(mContext.setup.Path, item,
                       view->viewport()->mapToGlobal(cell.bottomLeft()));
}

void ColumnEditors::openHumanoidConfig(int row)
{
    const RowSet &rows = mTab.rows();
    // Whatever message OpenHumanoidConfig returns is handed to reportError.
    mContext.reportError(OpenHumanoidConfig(mContext.setup.Path, rows.text(row, MonsterColumn::Race).toInt(),
                                            rows.text(row, MonsterColumn::Name), mContext.prompter, mContext.shell));
}

} // namespace selvin::ui
