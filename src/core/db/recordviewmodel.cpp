/*
 * Shows the current row of a RowSet as a two-column table: one line per column, with the column
 * name on the left and the current row's text on the right, where it can be edited. Signals from
 * the RowSet keep the model up to date. A column reset rebuilds the whole model. A change of
 * current row, replaced rows, or a change to the current row itself only refreshes the value
 * column. Edits go through RowSet::setText, and any refusal is passed on through valueRefused with
 * the reason the row set gave.
 */
#include "db/recordviewmodel.h"

#include "db/rowset.h"

namespace selvin {

RecordViewModel::RecordViewModel(RowSet *rows, QObject *parent) : QAbstractTableModel(parent), mRows(rows)
{
    // mLines is a cached copy of the column count. It changes only inside a begin/endResetModel
    // pair, so rowCount always agrees with what attached views were last told.
    mLines = rows->columnCount();
    auto resetAll = [this] {
        beginResetModel();
        mLines = mRows->columnCount();
        endResetModel();
    };
    auto refreshValues = [this] {
        // With zero lines, index(mLines - 1, 1) would be invalid, so nothing is emitted.
        if (mLines > 0)
            emit dataChanged(index(0, 1), index(mLines - 1, 1));
    };
    connect(rows, &RowSet::columnsReset, this, resetAll);
    connect(rows, &RowSet::currentRowChanged, this, refreshValues);
    connect(rows, &RowSet::rowsReplaced, this, refreshValues);
    connect(rows, &RowSet::rowChanged, this, [this, refreshValues](int row) {
        if (row == mRows->currentRow())
            refreshValues();
    });
}

int RecordViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mLines;
}

int RecordViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RecordViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == 0)
        return mRows->columns().at(index.row()).name;
    const int current = mRows->currentRow();
    // Column 0 needs no current row, but the values read as empty while currentRow() is negative.
    return current < 0 ? QString() : mRows->text(current, index.row());
}

bool RecordViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole || mRows->currentRow() < 0)
        return false;
    const QString text = value.toString();
    // Committing the text the cell already holds reports success without calling setText, so an
    // unchanged edit never reaches the row set.
    if (text == mRows->text(mRows->currentRow(), index.row()))
        return true;
    QString reason;
    if (!mRows->setText(index.row(), text, &reason)) {
        emit valueRefused(reason);
        return false;
    }
    return true;
}

QVariant RecordViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? tr("字段") : tr("值");
}

Qt::ItemFlags RecordViewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 1 && mRows->currentRow() >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace selvin
