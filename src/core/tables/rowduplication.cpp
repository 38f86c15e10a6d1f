#include "tables/rowduplication.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "tables/bulkrun.h"

#include <sqlite3.h>

namespace selvin {
namespace {

// Every row of the table, whatever the view's filter and search hide.
std::optional<qint64> countAllRows(SqliteConnection &connection, const QString &table, QString *error)
{
    const auto count = connection.prepare(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
    if (!count || !count->step()) {
        *error = connection.lastError();
        return std::nullopt;
    }
    return count->columnInt64(0);
}

} // namespace

TableRunResult CopyDatas(TableWork &work)
{
    const RowSet &shown = work.view;
    if (!shown.isOpen() || shown.recordCount() == 0 || shown.currentRow() < 0)
        return {};
    BulkRunSteps steps;
    steps.wholeTable = false; // the source row stays current: it is kept by its bookmark
    steps.undoVerb = QStringLiteral("复制");
    // The new key is counted and written under one lock, on a view the table still matches.
    return runBulk(work, steps, [&work](BulkWriter &writer) -> QString {
        const RowSet &view = writer.view;
        SqliteConnection &db = writer.connection;
        QString error;
        const std::optional<qint64> total = countAllRows(db, view.tableName(), &error);
        if (!total)
            return databaseStoppedRunMessage(db, error);
        const TableNumbering &numbering = numberingOf(work.table);
        const qint64 key = numbering.base + *total;
        const int source = view.currentRow();
        QStringList names;
        QStringList marks;
        QStringList values;
        for (int c = 0; c < view.columnCount(); ++c) {
            names << quoteIdentifier(view.columns().at(c).name);
            marks << QStringLiteral("?");
            if (c == 0)
                values << QString::number(key);
            else if (c == 1)
                values << numbering.classPrefix + QString::number(key);
            else if (c == numbering.namePosition)
                values << view.text(source, c) + u'*';
            else
                values << view.text(source, c); // a null is copied as the empty text
        }
        const auto insert = db.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                           .arg(quoteIdentifier(view.tableName()), names.join(u','), marks.join(u',')));
        if (insert) {
            // As text, like the literals the statement once held: the column's affinity converts.
            for (int i = 0; i < values.size(); ++i)
                insert->bindText(i + 1, values.at(i));
            insert->step();
            if (!insert->failed()) {
                writer.addedRow = sqlite3_last_insert_rowid(db.handle());
                return {};
            }
        }
        // The user is told in fixed words; the database's reason goes to the log.
        writer.toldInstead = QStringLiteral("请检查ClassID值是否连贯");
        return stoppedRunMessage(db, describeRowValues(QString::number(key), QString(), false));
    });
}

} // namespace selvin
