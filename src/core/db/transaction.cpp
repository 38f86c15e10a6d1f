/*
 * Wraps BEGIN IMMEDIATE, COMMIT and ROLLBACK around one connection. mOpen tracks whether a
 * transaction is live, so rollback() and the destructor end it at most once.
 */
#include "db/transaction.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"

namespace selvin {

Transaction::Transaction(SqliteConnection &connection) : mConnection(connection)
{
    mOpen = mConnection.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!mOpen)
        mError = mConnection.lastError();
}

Transaction::Transaction(SqliteConnection &connection, RowSet &basis) : Transaction(connection)
{
    if (!mOpen)
        return;
    // The view is checked only after BEGIN IMMEDIATE holds the write lock, so nothing else can
    // write between the check and the command's writes.
    mError = basis.changedElsewhere();
    if (!mError.isEmpty())
        rollback();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit(QString *error)
{
    if (!mOpen) {
        if (error)
            *error = mError.isEmpty() ? QStringLiteral("no transaction") : mError;
        return false;
    }
    if (!mConnection.exec(QStringLiteral("COMMIT"))) {
        if (error)
            *error = mConnection.lastError();
        // Ends whatever the failed COMMIT left behind and clears mOpen, so the destructor has
        // nothing more to do.
        rollback();
        return false;
    }
    mOpen = false;
    return true;
}

void Transaction::rollback()
{
    if (!mOpen)
        return;
    mOpen = false;
    // A refused rollback leaves nothing to do: SQLite rolls back on its own when it cannot.
    static_cast<void>(mConnection.exec(QStringLiteral("ROLLBACK")));
}

} // namespace selvin
