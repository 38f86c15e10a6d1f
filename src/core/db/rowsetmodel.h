#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace selvin {

class RowSet;

// The grids' view of a RowSet: one row per shown row, one column per column. Edits go
// through RowSet::setText, so a refused value leaves the cell as it was and is reported
// through valueRefused.
class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(RowSet *rows, QObject *parent = nullptr);

    RowSet *rowSet() const { return mRows; }
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void valueRefused(int row, int column, const QString &reason);

private:
    void onRowsAboutToBeReplaced();
    void onRowsReplaced();

    QPointer<RowSet> mRows;
    int mRowCount = 0;
    int mColumnCount = 0;
    bool mReadOnly = false;
    bool mReplacing = false; // between rowsAboutToBeReplaced and rowsReplaced
};

} // namespace selvin
