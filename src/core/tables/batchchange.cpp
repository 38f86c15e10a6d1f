#include "tables/batchchange.h"

namespace selvin {

FieldType fieldTypeOf(const QString &) { return FieldType::Text; }
bool batchAccepts(FieldType) { return false; }
QString batchSelectionRefusal(const RowSetColumn &, int, int) { return {}; }
QString batchCaption(const QString &what) { return what; }
QStringList batchSequence(double, double, int) { return {}; }
TableRunResult ApplyBatchValues(TableWork &, int, const QList<int> &, const QStringList &) { return {}; }

} // namespace selvin
