/*
 * Turns one imported line's values into the cells of a new row, for the "SQLite" and the "DBC"
 * layouts. fill resets the cells and then hands off. fillSqlite places value k at column k + 2,
 * after the key and the class name. fillDbc checks the value count and walks the layout's steps in
 * column order. Both store through put, which converts text by the column's declared type and
 * leaves a refused column unset. Refusals go into the report.
 */
#include "transfer/importfill.h"

#include "db/cellvalue.h"
#include "transfer/importtext.h"

#include <algorithm>

namespace selvin {
namespace {

// These prefixes differ in case from the DBC layout's: "Item_" here, "item_" there.
QString sqlitePrefix(GameTable table)
{
    static const QString item = QStringLiteral("Item_");
    static const QString monster = QStringLiteral("Mon_");
    static const QString skill = QStringLiteral("Skill_");
    return perTable(table, item, monster, skill);
}

QString valueRefused(int lineNumber, const QString &column, const QString &value)
{
    return QStringLiteral("第 %1 行：字段 %2 不能接受值“%3”").arg(QString::number(lineNumber), column, value);
}

} // namespace

bool importCellOf(const RowSetColumn &column, const QString &text, ImportCell *cell)
{
    // Refused returns before cell is touched, so the cell keeps whatever it held.
    const CellValue value = cellValueOf(column.declaredType, text);
    switch (value.kind) {
    case CellValue::Refused:
        return false;
    case CellValue::Null:
        cell->kind = ImportCell::Null;
        break;
    case CellValue::Integer:
        cell->kind = ImportCell::Integer;
        cell->integer = value.integer;
        break;
    case CellValue::Real:
        cell->kind = ImportCell::Real;
        cell->real = value.real;
        break;
    case CellValue::Text:
        cell->kind = ImportCell::Text;
        cell->text = value.text;
        break;
    }
    return true;
}

ImportFiller::ImportFiller(const RowSet &view, GameTable table, ExchangeLayout layout)
    : mColumns(view.columns()), mTable(table), mLayout(layout), mSqlitePrefix(sqlitePrefix(table))
{
    // Only the skill table gets this exception. On other tables mSkillType stays -1, which matches
    // no position that put accepts.
    if (table == GameTable::Skill)
        mSkillType = view.columnIndex(QStringLiteral("SkillType"));
}

bool ImportFiller::put(int position, const QString &text, std::vector<ImportCell> &cells) const
{
    // A step past the table's columns, as on a table narrower than the layout's lastPosition + 1,
    // is refused and not stored.
    if (position < 0 || position >= int(cells.size()))
        return false;
    ImportCell &cell = cells[size_t(position)];
    if (position == mSkillType && text == nulText()) {
        // Stored as the text itself, whatever the column's declared type.
        cell.kind = ImportCell::Text;
        cell.text = text;
        return true;
    }
    if (importCellOf(mColumns.at(position), text, &cell))
        return true;
    // Clears any value an earlier step put at this column, so a refused column is left out of the
    // insert.
    cell.kind = ImportCell::Unset;
    return false;
}

bool ImportFiller::fill(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
                        QStringList &report) const
{
    // Every cell starts out Unset for each line, so nothing from the previous line carries over
    // when cells is reused.
    cells.assign(size_t(mColumns.size()), ImportCell());
    if (mLayout == ExchangeLayout::DBC)
        return fillDbc(key, values, lineNumber, cells, report);
    fillSqlite(key, values, lineNumber, cells, report);
    return true;
}

void ImportFiller::fillSqlite(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
                              QStringList &report) const
{
    const QString number = QString::number(key);
    // The key and class name are put without checking the result. For example, key 7 on the
    // monster table gives 7 and "Mon_7".
    put(0, number, cells);
    put(1, mSqlitePrefix + number, cells);
    // Value k always goes to position k + 2; a refused value leaves only its own column unset.
    const int last = std::min(int(mColumns.size()), int(values.size()) + 2);
    // With 10 columns and 5 values, last = min(10, 7) = 7, so positions 2 to 6 are filled and 7 to
    // 9 stay unset. Values past the last column are dropped.
    for (int position = 2; position < last; ++position) {
        const QString &value = values.at(position - 2);
        if (!put(position, position == mSkillType ? nullData(value) : value, cells))
            report << valueRefused(lineNumber, mColumns.at(position).name, value) + QStringLiteral("，该字段未写入");
    }
}

bool ImportFiller::fillDbc(qint64 key, const QStringList &values, int lineNumber, std::vector<ImportCell> &cells,
                           QStringList &report) const
{
    const DbcLayout &layout = dbcLayout(mTable);
    // valueCount counts the closing separator, so an item line must split into 47 values and a
    // monster line into 29.
    if (values.size() != layout.valueCount()) {
        report << QStringLiteral("第 %1 行：有 %2 个值，应为 %3 个，该行未导入")
                      .arg(QString::number(lineNumber), QString::number(values.size()),
                           QString::number(layout.valueCount()));
        return false;
    }
    const QString number = QString::number(key);
    // Each step of a paired field reads the same value. For example, monster field 9 fills both
    // column 12 and column 13.
    for (const DbcStep &step : layout.steps) {
        QString text;
        switch (step.kind) {
        case DbcStep::Kind::Key:
            text = number;
            break;
        case DbcStep::Kind::ClassName:
            text = layout.classPrefix + number;
            break;
        case DbcStep::Kind::Text:
            text = step.text;
            break;
        case DbcStep::Kind::Field:
            text = values.at(step.field);
            // Only an empty ZeroIfEmpty value becomes "0". An empty AsIs value stays empty.
            if (text.isEmpty() && step.read == DbcRead::ZeroIfEmpty)
                text = QStringLiteral("0");
            else if (step.read == DbcRead::NulIfEmpty)
                text = nullData(text);
            break;
        }
        if (!put(step.position, text, cells)) {
            // As the row was being filled: what came before stays, the rest of the line is dropped.
            const QString column = step.position < int(mColumns.size()) ? mColumns.at(step.position).name
                                                                        : QStringLiteral("#%1").arg(step.position);
            report << valueRefused(lineNumber, column, text) + QStringLiteral("，该行此后的字段未写入");
            break;
        }
    }
    // The line counts as imported even when a step was refused, keeping the columns filled before
    // the refusal.
    return true;
}

} // namespace selvin
