#pragma once

#include "db/recordviewmodel.h"
#include "db/rowsetmodel.h"

namespace selvin::ui {

// The suits grid's model: an item name wider than a slot, or a number its column's type cannot
// hold, is refused as it is typed, so the cell keeps its old value instead of one the file
// would cut or the next load would stop at.
class SuitTableModel : public RowSetModel {
    Q_OBJECT
public:
    using RowSetModel::RowSetModel;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};

// The record view's model with the same check (one line per column).
class SuitRecordModel : public RecordViewModel {
    Q_OBJECT
public:
    using RecordViewModel::RecordViewModel;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};

} // namespace selvin::ui
