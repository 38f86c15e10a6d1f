/*
 * Adapts a RowSet to Qt's item model for the grids. The model keeps its own row and column counts
 * and changes them only between the begin and end calls that the row set's signals trigger. Reads
 * come straight from RowSet::text. An edit first makes the row current and then sets its text, and
 * a refusal from either step goes out through valueRefused.
 */
#include "db/rowsetmodel.h"

#include "db/rowset.h"

namespace selvin {

RowSetModel::RowSetModel(RowSet *rows, QObject *parent) : QAbstractTableModel(parent), mRows(rows)
{
    // Counts are taken now, so a model built on an already open row set shows its rows before any
    // signal arrives.
    mRowCount = rows->recordCount();
    mColumnCount = rows->columnCount();
    connect(rows, &RowSet::columnsReset, this, [this] {
        beginResetModel();
        mRowCount = mRows->recordCount();
        mColumnCount = mRows->columnCount();
        endResetModel();
    });
    connect(rows, &RowSet::rowsAboutToBeReplaced, this, &RowSetModel::onRowsAboutToBeReplaced);
    connect(rows, &RowSet::rowsReplaced, this, &RowSetModel::onRowsReplaced);
    connect(rows, &RowSet::rowsInserted, this, [this](int first, int last) {
        beginInsertRows(QModelIndex(), first, last);
        mRowCount = mRows->recordCount();
        endInsertRows();
    });
    // The removal begins while the row set still holds the rows and ends only after it has dropped
    // them. The count is then read again rather than worked out from first and last.
    connect(rows, &RowSet::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(rows, &RowSet::rowsRemoved, this, [this] {
        mRowCount = mRows->recordCount();
        endRemoveRows();
    });
    connect(rows, &RowSet::rowChanged, this, [this](int row) {
        // A row outside the count this model has announced is ignored, for instance one changed
        // while notifications are suspended.
        if (row >= 0 && row < mRowCount)
            emit dataChanged(index(row, 0), index(row, mColumnCount - 1));
    });
}

// Rows replaced wholesale keep the columns: removing and inserting rows, unlike a model
// reset, leaves the grid's column widths, titles and hidden columns alone. The removal
// starts while the old rows are still readable when the row set announces it.
void RowSetModel::onRowsAboutToBeReplaced()
{
    // With no rows there is nothing to remove. The flag stops a second announcement before
    // rowsReplaced from beginning the removal twice.
    if (mRowCount > 0 && !mReplacing) {
        beginRemoveRows(QModelIndex(), 0, mRowCount - 1);
        mReplacing = true;
    }
}

void RowSetModel::onRowsReplaced()
{
    // A replacement announced only by rowsReplaced still removes the old rows first, here.
    if (!mReplacing)
        onRowsAboutToBeReplaced();
    if (mReplacing) {
        mRowCount = 0;
        mReplacing = false;
        endRemoveRows();
    }
    const int count = mRows->recordCount();
    if (count > 0) {
        beginInsertRows(QModelIndex(), 0, count - 1);
        mRowCount = count;
        endInsertRows();
    }
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRowCount;
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mColumnCount;
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!mRows || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // While notifications are suspended for bulk work the rows shown may be fewer than counted.
    if (index.row() >= mRows->recordCount() || index.column() >= mRows->columnCount())
        return {};
    return mRows->text(index.row(), index.column());
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!mRows || !index.isValid() || role != Qt::EditRole || mReadOnly)
        return false;
    const QString text = value.toString();
    // NULL reads as empty, so typing an empty text into a NULL cell still goes through and stores
    // an empty text. An unchanged non-NULL value writes nothing.
    if (mRows->text(index.row(), index.column()) == text && !mRows->isNull(index.row(), index.column()))
        return true;
    QString reason;
    if (!mRows->setCurrentRow(index.row(), &reason) || !mRows->setText(index.column(), text, &reason)) {
        emit valueRefused(index.row(), index.column(), reason);
        return false;
    }
    return true;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return mRows && section < mColumnCount ? mRows->columns().at(section).name : QString();
    // Row headers number the shown rows from 1.
    return section + 1;
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!mReadOnly && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace selvin
