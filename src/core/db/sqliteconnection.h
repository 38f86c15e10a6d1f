#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace selvin {

class SqliteStatement;
class UndoHistory;

// A table or column name for SQL text: in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString &identifier);

// The one way core talks to SQLite: an owned connection with prepared statements and
// bound values. Errors come back as SQLite's own message ("UNIQUE constraint failed: ...").
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens an existing file read-write; never creates one unless asked.
    [[nodiscard]] bool open(const QString &file, bool create = false);
    // Read only, with a cache of its own: a reader on another thread that must not hold
    // table locks against the writing connection.
    [[nodiscard]] bool openForReading(const QString &file);
    void close();
    bool isOpen() const { return mDb != nullptr; }
    const QString &file() const { return mFile; }

    [[nodiscard]] bool exec(const QString &sql);
    void releaseMemory();
    std::unique_ptr<SqliteStatement> prepare(const QString &sql);

    const QString &lastError() const { return mLastError; }
    // SQLite's primary result code of the last failure (SQLITE_CONSTRAINT, SQLITE_FULL ...).
    int lastErrorCode() const { return mLastErrorCode; }
    sqlite3 *handle() const { return mDb; }

    // The history that the writes through this connection are recorded in; none on the
    // command line, where nothing is recorded.
    UndoHistory *undoHistory() const { return mHistory; }
    void setUndoHistory(UndoHistory *history) { mHistory = history; }

private:
    friend class SqliteStatement;
    bool openWith(const QString &file, int flags);
    void takeError();

    sqlite3 *mDb = nullptr;
    QString mFile;
    QString mLastError;
    int mLastErrorCode = 0;
    UndoHistory *mHistory = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters are numbered from 1, as in SQLite.
    void bindNull(int index);
    void bindText(int index, const QString &text);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    // A null QVariant binds NULL; numbers bind as numbers, everything else as text.
    void bind(int index, const QVariant &value);

    // True while a row is available; check failed() after the last step.
    bool step();
    bool failed() const { return mFailed; }
    bool reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const;
    bool isNull(int column) const;
    // The column's value when SQLite holds it as a whole number; nullopt for any other kind.
    std::optional<qint64> columnIfInteger(int column) const;
    QString columnText(int column) const;
    QByteArrayView columnUtf8(int column) const; // valid until the next step
    qint64 columnInt64(int column) const;
    // For readers that take every cell in its own type straight from SQLite.
    sqlite3_stmt *handle() const { return mStatement; }

private:
    SqliteConnection &mConnection;
    sqlite3_stmt *mStatement = nullptr;
    bool mFailed = false;
};

} // namespace selvin
