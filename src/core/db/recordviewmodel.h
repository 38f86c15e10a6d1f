#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace selvin {

class RowSet;

// The current row of a RowSet turned on its side: one line per column, the column name in
// column 0 and the editable value in column 1 (the item sidebar's record view).
class RecordViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordViewModel(RowSet *rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void valueRefused(const QString &reason);

private:
    QPointer<RowSet> mRows;
    int mLines = 0;
};

} // namespace selvin
