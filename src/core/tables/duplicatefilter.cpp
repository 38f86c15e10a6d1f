#include "tables/duplicatefilter.h"

#include "db/sqliteconnection.h"

#include <memory>

namespace selvin {
namespace {

QString groupStatement(DuplicateMode mode, const QStringList &columns)
{
    if (mode == DuplicateMode::Trigger)
        return QStringLiteral("select Anicount from Item  where (StdMode=2 and Anicount > 0) or "
                              "(StdMode=31 and Anicount > 3) group by Anicount having count(*)>1");
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quoteIdentifier(column);
    const QString list = quoted.join(u',');
    const QString table = mode == DuplicateMode::Item      ? QStringLiteral("Item")
                          : mode == DuplicateMode::Monster ? QStringLiteral("Monster")
                                                           : QStringLiteral("skill");
    return QStringLiteral("select %1 from %2 group by %1 having count(*)>1").arg(list, table);
}

QString term(const QString &column, const QString &value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("''"));
    return column + QStringLiteral("='") + text + u'\'';
}

} // namespace

QString DRTextSQL(SqliteConnection &connection, DuplicateMode mode, const QStringList &columns,
                  const QString &conditionColumn, QString *error)
{
    const std::unique_ptr<SqliteStatement> query = connection.prepare(groupStatement(mode, columns));
    if (!query) {
        if (error)
            *error = connection.lastError();
        return {};
    }
    const QString termColumn = mode == DuplicateMode::Trigger ? QStringLiteral("Anicount")
                               : conditionColumn.isEmpty()    ? columns.value(0)
                                                              : conditionColumn;
    const int valueIndex = conditionColumn.isEmpty() ? 0 : int(columns.indexOf(conditionColumn));
    if (valueIndex < 0) {
        if (error)
            *error = QStringLiteral("no such column in the list: ") + conditionColumn;
        return {};
    }
    QStringList terms;
    while (query->step()) {
        const QString value = query->columnText(valueIndex);
        if (!conditionColumn.isEmpty()) {
            bool number = false;
            const double id = value.trimmed().toDouble(&number);
            if (!number || id <= 200)
                continue; // only custom skills
        }
        terms << term(termColumn, value);
    }
    if (query->failed()) {
        if (error)
            *error = connection.lastError();
        return {};
    }
    return terms.join(QStringLiteral(" or "));
}

} // namespace selvin
