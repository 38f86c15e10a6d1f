#pragma once

#include "db/cellvalue.h"
#include "tables/tablework.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace selvin {

struct RowSetColumn;

// The batch change writes only 8-, 16- and 32-bit whole numbers and doubles.
bool batchAccepts(CellType type);

// Why the selection cannot be changed: "该功能仅可修改数值" when the focused column is not a
// number column of the accepted kinds, "该功能仅可修改单列数据(需框选单列1个以上数据)" when
// the selection spans more than one column; empty when it can.
QString batchSelectionRefusal(const RowSetColumn &focusedColumn, int leftColumn, int rightColumn);

// The dialog's caption: "您当前正在批量修改：" + what + "字段".
QString batchCaption(const QString &what);

// base, base + increment, ...: each value computed from the text of the one before and
// written by FormatBatchNumber.
QStringList batchSequence(double base, double increment, int count);

// Writes values[i] into column of the view's row rows[i] (rows as shown, top to bottom), all
// in one transaction. A value the column cannot hold (300 in an 8-bit column, a fraction in a
// whole-number column) refuses the whole batch before anything is written and names the value
// and the row; a row the database refuses rolls the batch back. The view is re-read.
TableRunResult ApplyBatchValues(TableWork &work, int column, const QList<int> &rows, const QStringList &values);

} // namespace selvin
