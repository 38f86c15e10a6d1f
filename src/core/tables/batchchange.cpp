#include "tables/batchchange.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "tables/batchnumber.h"
#include "tables/bulkrun.h"

#include <QLocale>

#include <cmath>

namespace selvin {
namespace {

struct WholeRange {
    double low;
    double high;
};

std::optional<WholeRange> wholeRangeOf(FieldType type)
{
    switch (type) {
    case FieldType::Int8Unsigned:
        return WholeRange{0, 255};
    case FieldType::Int16:
        return WholeRange{-32768, 32767};
    case FieldType::Int16Unsigned:
        return WholeRange{0, 65535};
    case FieldType::Int32:
        return WholeRange{-2147483648.0, 2147483647.0};
    default:
        return std::nullopt;
    }
}

QString rangeRefusal(const QString &value, const RowSetColumn &column, const QString &row, const QString &range)
{
    return outOfRangeText(value, column.name, range) + QStringLiteral("：%1\n本次批量修改没有写入任何数据。").arg(row);
}

// Why the column cannot hold the value; empty when it can.
QString valueRefusal(const QString &value, const RowSetColumn &column, FieldType type, const QString &row)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(value, &ok);
    if (!ok || !std::isfinite(number))
        return rangeRefusal(value, column, row, QStringLiteral("数值"));
    const std::optional<WholeRange> range = wholeRangeOf(type);
    if (!range)
        return {};
    if (number != std::floor(number) || number < range->low || number > range->high) {
        return rangeRefusal(value, column, row,
                            wholeRangeText(qint64(range->low), qint64(range->high)));
    }
    return {};
}

} // namespace

QString outOfRangeText(const QString &value, const QString &columnName, const QString &range)
{
    return QStringLiteral("“%1”超出了字段 %2 能存放的数值（%3）").arg(value, columnName, range);
}

QString wholeRangeText(qint64 low, qint64 high)
{
    return QStringLiteral("%1 到 %2 的整数").arg(low).arg(high);
}

FieldType fieldTypeOf(const QString &declaredType)
{
    const QString t = declaredType.toUpper();
    const auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };
    if (has("CHAR") || has("TEXT") || has("CLOB"))
        return FieldType::Text;
    if (has("DATE") || has("TIME"))
        return FieldType::DateTime;
    if (has("BIGINT") || has("INT64") || has("LARGEINT"))
        return FieldType::Int64;
    if (has("TINYINT"))
        return FieldType::Int8Unsigned;
    if (has("SMALLINT"))
        return has("UNSIGNED") ? FieldType::Int16Unsigned : FieldType::Int16;
    if (has("WORD"))
        return FieldType::Int16Unsigned;
    if (has("INT"))
        return FieldType::Int32;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return FieldType::Double;
    if (has("NUMERIC") || has("DECIMAL") || has("MONEY") || has("CURRENCY"))
        return FieldType::Currency;
    if (t.isEmpty() || has("BLOB"))
        return FieldType::Blob;
    return FieldType::Text;
}

bool batchAccepts(FieldType type)
{
    return type == FieldType::Int8Unsigned || type == FieldType::Int16 || type == FieldType::Int16Unsigned
        || type == FieldType::Int32 || type == FieldType::Double;
}

QString batchSelectionRefusal(const RowSetColumn &focusedColumn, int leftColumn, int rightColumn)
{
    if (!batchAccepts(fieldTypeOf(focusedColumn.declaredType)))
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
    if (!shown.isOpen() || column < 0 || column >= shown.columnCount() || rows.size() != values.size())
        return {};
    BulkRunSteps steps;
    steps.wholeTable = false; // the selected rows as shown
    steps.progressEvery = 1000;
    return runBulk(work, steps, [&](BulkWriter &writer) -> QString {
        const RowSet &view = writer.view;
        const RowSetColumn &target = view.columns().at(column);
        const FieldType type = fieldTypeOf(target.declaredType);
        for (int i = 0; i < rows.size(); ++i) {
            const QString refusal = valueRefusal(values.at(i), target, type, describeRow(view, rows.at(i)));
            if (!refusal.isEmpty())
                return refusal;
        }
        const auto update = writer.connection.prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE _rowid_=?")
                                                          .arg(quoteIdentifier(view.tableName()), quoteIdentifier(target.name)));
        if (!update)
            return databaseStoppedRunMessage(writer.connection, writer.connection.lastError());
        writer.progress.start(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const double number = QLocale::c().toDouble(values.at(i));
            if (type == FieldType::Double)
                update->bindDouble(1, number);
            else
                update->bindInt64(1, qint64(number));
            update->bindInt64(2, view.bookmarkOf(rows.at(i)));
            update->step();
            if (update->failed())
                return stoppedRunMessage(writer.connection, describeRow(view, rows.at(i)));
            update->reset();
            writer.progress.add();
        }
        return {};
    });
}

} // namespace selvin
