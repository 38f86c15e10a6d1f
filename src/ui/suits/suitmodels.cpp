/*
 * Refuses suit values as they are typed in the grid and in the record view, before they reach the
 * row set. An edit is passed on only when suitValueRefusal has nothing to say; otherwise the model
 * emits valueRefused and keeps the old value.
 */
#include "suits/suitmodels.h"

#include "db/rowset.h"
#include "suits/suitediting.h"

namespace selvin::ui {
namespace {

QString refusalFor(int column, const QVariant &value, int role)
{
    // Only typed edits are checked; any other role is never refused.
    if (role != Qt::EditRole)
        return QString();
    return suitValueRefusal(column, value.toString());
}

} // namespace

bool SuitTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString refusal = refusalFor(index.column(), value, role);
    if (refusal.isEmpty())
        return RowSetModel::setData(index, value, role);
    emit valueRefused(index.row(), index.column(), refusal);
    return false;
}

bool SuitRecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The record view shows one column per line, so the suit column is the index's row, and only
    // column 1, the value column, is checked.
    const QString refusal = index.column() == 1 ? refusalFor(index.row(), value, role) : QString();
    if (refusal.isEmpty())
        return RecordViewModel::setData(index, value, role);
    emit valueRefused(refusal);
    return false;
}

} // namespace selvin::ui
