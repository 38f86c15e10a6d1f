/*
 * Checks and carries out a batch change of one numeric column over the selected rows. It decides
 * whether a selection may be changed at all, and can build an arithmetic series of values as text.
 * It writes the values through runBulk as one UPDATE per row, keyed by rowid. Every value is
 * checked against the column before the statement is prepared, so a refused value writes nothing.
 */
#include "tables/batchchange.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "tables/batchnumber.h"
#include "tables/bulkrun.h"

#include <QLocale>

namespace selvin {
namespace {

// Why the column cannot hold the value, naming the row; empty when it can.
QString valueRefusal(const QString &value, const RowSetColumn &column, const QString &row)
{
    // A value that the declared type accepts within its declared range gives an empty refusal.
    if (!cellValueOf(column.declaredType, value, CellRange::Declared).refused())
        return {};
    // The message says that nothing was written; this holds because every value is checked before
    // any UPDATE runs.
    return cellRefusalText(column.name, column.declaredType, value, CellRange::Declared)
           + QStringLiteral("：%1\n本次批量修改没有写入任何数据。").arg(row);
}

} // namespace

bool batchAccepts(CellType type)
{
    // Any other type, text included, is refused, so a batch change only ever writes small integers
    // or reals.
    return type == CellType::UInt8 || type == CellType::Int16 || type == CellType::UInt16 || type == CellType::Int32
        || type == CellType::Real;
}

QString batchSelectionRefusal(const RowSetColumn &focusedColumn, int leftColumn, int rightColumn)
{
    // The column's type is checked before the selection's width, so a multi-column selection that
    // starts on a text column gets the numeric-only message.
    if (!batchAccepts(cellTypeOf(focusedColumn.declaredType)))
        return QStringLiteral("该功能仅可修改数值");
    if (leftColumn != rightColumn)
        return QStringLiteral("该功能仅可修改单列数据(需框选单列1个以上数据)");
    return {};
}

QString batchCaption(const QString &what)
{
    return QStringLiteral("您当前正在批量修改：") + what + QStringLiteral("字段");
}

QStringList batchSequence(double base, double increment, int count)
{
    QStringList values;
    // A count of zero or less gives an empty list.
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            values << FormatBatchNumber(base);
            continue;
        }
        // Each step starts from the text written before it, as the cells would hold it.
        const double previous = QLocale::c().toDouble(values.last());
        values << FormatBatchNumber(previous + increment);
    }
    return values;
}

TableRunResult ApplyBatchValues(TableWork &work, int column, const QList<int> &rows, const QStringList &values)
{
    const RowSet &shown = work.view;
    // A closed view, a bad column or a mismatch between rows and values returns the default result
    // without starting a run.
    if (!shown.isOpen() || column < 0 || column >= shown.columnCount() || rows.size() != values.size())
        return {};
    BulkRunSteps steps;
    steps.wholeTable = false; // the selected rows as shown
    steps.progressEvery = 1000;
    steps.undoVerb = QStringLiteral("批量修改");
    return runBulk(work, steps, [&](BulkWriter &writer) -> QString {
        const RowSet &view = writer.view;
        const RowSetColumn &target = view.columns().at(column);
        // This first pass only checks the values; the first refusal ends the run before the
        // statement is prepared.
        for (int i = 0; i < rows.size(); ++i) {
            const QString refusal = valueRefusal(values.at(i), target, describeRow(view, rows.at(i)));
            if (!refusal.isEmpty())
                return refusal;
        }
        const auto update = writer.connection.prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE _rowid_=?")
                                                          .arg(quoteIdentifier(view.tableName()), quoteIdentifier(target.name)));
        if (!update)
            return databaseStoppedRunMessage(writer.connection, writer.connection.lastError());
        writer.progress.start(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const CellValue value = cellValueOf(target.declaredType, values.at(i), CellRange::Declared);
            // An integer or real is bound as such; any other kind is bound as NULL.
            if (value.kind == CellValue::Integer)
                update->bindInt64(1, value.integer);
            else if (value.kind == CellValue::Real)
                update->bindDouble(1, value.real);
            else
                update->bindNull(1);
            // Rows are matched by the view's bookmark used as _rowid_, not by their shown
            // position.
            update->bindInt64(2, view.bookmarkOf(rows.at(i)));
            update->step();
            // The first failing row ends the run, with a message that names that row.
            if (update->failed())
                return stoppedRunMessage(writer.connection, describeRow(view, rows.at(i)));
            // The statement is reset so that it can be bound and run again for the next row.
            update->reset();
            writer.progress.add();
        }
        return {};
    });
}

} // namespace selvin
