#pragma once

#include <QString>

namespace selvin {

class RowSet;
class SqliteConnection;

// One write transaction for a bulk command: begun at once (taking the write lock), rolled
// back unless committed, so a command that returns early or fails changes nothing.
class Transaction {
public:
    explicit Transaction(SqliteConnection &connection);
    // For a command based on a view read earlier: with the lock held, the view must still be
    // what the database holds, else the transaction is not begun and error() names the table.
    Transaction(SqliteConnection &connection, RowSet &basis);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool begun() const { return mOpen; }
    // The reason when the transaction could not be begun.
    const QString &error() const { return mError; }
    [[nodiscard]] bool commit(QString *error = nullptr);
    void rollback();

private:
    SqliteConnection &mConnection;
    bool mOpen = false;
    QString mError;
};

} // namespace selvin
