#include "tables/rowduplication.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/transaction.h"
#include "platform/prompter.h"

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
    RowSet &view = work.view;
    if (!view.isOpen() || view.recordCount() == 0 || view.currentRow() < 0)
        return {};
    TableRunResult result;
    if (!settlePendingEdit(view, work.prompter, &result.failure))
        return result;
    // The new key is counted and written under one lock, on a view the table still matches.
    Transaction transaction(work.connection, view);
    if (!transaction.begun()) {
        result.failure = transaction.error();
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        return result;
    }
    const std::optional<qint64> total = countAllRows(work.connection, view.tableName(), &result.failure);
    if (!total)
        return result;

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
    const auto insert = work.connection.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                                    .arg(quoteIdentifier(view.tableName()), names.join(u','),
                                                         marks.join(u',')));
    bool added = false;
    if (insert) {
        // As text, like the literals the statement once held: the column's affinity converts.
        for (int i = 0; i < values.size(); ++i)
            insert->bindText(i + 1, values.at(i));
        insert->step();
        added = !insert->failed();
    }
    if (!added) {
        result.failure = work.connection.lastError();
        work.prompter.message(QStringLiteral("请检查ClassID值是否连贯"));
    } else if (!transaction.commit(&result.failure)) {
        added = false;
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
    }
    transaction.rollback();
    // Re-read with the source row current again: it is kept by its bookmark.
    QString error;
    if (!view.refresh(&error) && result.failure.isEmpty())
        result.failure = error;
    result.done = added;
    return result;
}

} // namespace selvin
