/*
 * Keeps a DataGrid's current row and a RowSet's current row in step, in both directions. Grid
 * moves go to gridMoved, which asks the row set to move. Row set moves and row replacements go to
 * follow, which sets the grid's current cell. mFollowing marks follow's own change, so the grid
 * signal it causes is not sent back to the row set.
 */
#include "grid/currentrowlink.h"

#include "db/rowset.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace selvin::ui {

CurrentRowLink::CurrentRowLink(DataGrid &grid, RowSet &rows, Report report, QObject *parent)
    : QObject(parent), mGrid(grid), mRows(rows), mReport(std::move(report))
{
    connect(&mGrid, &DataGrid::currentRowChanged, this, &CurrentRowLink::gridMoved);
    connect(&mRows, &RowSet::currentRowChanged, this, &CurrentRowLink::follow);
    connect(&mRows, &RowSet::rowsReplaced, this, &CurrentRowLink::follow);
}

void CurrentRowLink::setFollowColumn(std::function<int()> column)
{
    mColumn = std::move(column);
}

void CurrentRowLink::gridMoved(int row)
{
    // Ignores the echo of follow, an invalid row, and a row the set is already on.
    if (mFollowing || row < 0 || row == mRows.currentRow())
        return;
    QString error;
    if (!mRows.setCurrentRow(row, &error)) {
        mReport(error);
        follow(); // back to the row whose edit was not posted
    }
}

void CurrentRowLink::follow()
{
    GridView *view = mGrid.tableView();
    QAbstractItemModel *model = view->model();
    const int row = mRows.currentRow();
    // Does nothing without a model, for a row outside the model (such as -1 for an empty set), or
    // when the grid is already on that row; the last case also ends the round trip with gridMoved.
    if (!model || row < 0 || row >= model->rowCount() || view->currentIndex().row() == row)
        return;
    const int column = mColumn ? mColumn() : view->currentIndex().column();
    // A negative column, from a callback or from a grid without a current cell, becomes the first
    // column.
    const QModelIndex cell = model->index(row, std::max(column, 0));
    mFollowing = true;
    // NoUpdate moves only the current cell, so the row marks and the selection stay as they were.
    view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    view->scrollTo(cell);
    mFollowing = false;
}

} // namespace selvin::ui
