/*
 * Wraps the SQLite C interface. A connection owns one database handle and keeps the message and
 * primary result code of its last failure. Each statement it prepares owns one compiled statement
 * and finalizes it on destruction. A statement also keeps a reference to its connection and
 * reports a failed step through it, so the connection must outlive its statements. Text goes in
 * and out as UTF-8.
 */
#include "db/sqliteconnection.h"

#include <sqlite3.h>

namespace selvin {

QString quoteIdentifier(const QString &identifier)
{
    // Doubling the inner quotes keeps a name such as a"b one identifier, written as "a""b".
    QString inner = identifier;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString &file, bool create)
{
    // A connection is only ever used by the thread that opened it: no lock around every call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_SHAREDCACHE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    return openWith(file, flags);
}

bool SqliteConnection::openForReading(const QString &file)
{
    return openWith(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX);
}

bool SqliteConnection::openWith(const QString &file, int flags)
{
    // Closing first lets the same object reopen on another file without keeping the previous
    // handle.
    close();
    const QByteArray name = file.toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        mLastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        // The mask keeps the primary result code. A handle that SQLite returns even on failure is
        // closed; a null handle means it could not allocate one.
        mLastErrorCode = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
        sqlite3_close(db);
        return false;
    }
    // The game server may hold the file too: wait briefly for its locks instead of failing.
    sqlite3_busy_timeout(db, 2000);
    // A quoted name that no table has is an error, never silently the text of the name.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    mDb = db;
    mFile = file;
    mLastError.clear();
    return true;
}

void SqliteConnection::close()
{
    if (mDb)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
    mFile.clear();
}

void SqliteConnection::takeError()
{
    // Without a handle, the error says so and carries SQLITE_MISUSE.
    mLastError = mDb ? QString::fromUtf8(sqlite3_errmsg(mDb)) : QStringLiteral("database is not open");
    mLastErrorCode = mDb ? sqlite3_errcode(mDb) & 0xff : SQLITE_MISUSE;
}

void SqliteConnection::releaseMemory()
{
    if (mDb)
        sqlite3_db_release_memory(mDb);
}

bool SqliteConnection::exec(const QString &sql)
{
    if (!mDb) {
        takeError();
        return false;
    }
    char *message = nullptr;
    // sqlite3_exec runs every statement in the text. Its message is allocated by SQLite and freed
    // here, falling back to the generic text for the code.
    const int rc = sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        mLastError = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        mLastErrorCode = rc & 0xff;
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::unique_ptr<SqliteStatement> SqliteConnection::prepare(const QString &sql)
{
    if (!mDb) {
        takeError();
        return nullptr;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled; the rest is ignored.
    if (sqlite3_prepare_v2(mDb, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        takeError();
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(*this, statement);
}

SqliteStatement::SqliteStatement(SqliteConnection &connection, sqlite3_stmt *statement)
    : mConnection(connection), mStatement(statement)
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(mStatement);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(mStatement, index);
}

void SqliteStatement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this returns.
    sqlite3_bind_text(mStatement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(mStatement, index, value);
}

void SqliteStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(mStatement, index, value);
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    // Integral and boolean values bind as 64-bit integers (true binds 1) and doubles as reals.
    // Anything else, unsigned 64-bit included, binds as its text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        bindInt64(index, value.toLongLong());
        return;
    case QMetaType::Double:
        bindDouble(index, value.toDouble());
        return;
    default:
        bindText(index, value.toString());
    }
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(mStatement);
    if (rc == SQLITE_ROW)
        return true;
    // Returns false both at the end of the rows and on an error. mFailed tells the two apart, and
    // only an error replaces the connection's last error.
    mFailed = rc != SQLITE_DONE;
    if (mFailed)
        mConnection.takeError();
    return false;
}

bool SqliteStatement::reset()
{
    mFailed = false;
    // Bindings are cleared too, so a rerun must bind every parameter again or those parameters
    // read as NULL.
    sqlite3_clear_bindings(mStatement);
    return sqlite3_reset(mStatement) == SQLITE_OK;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(mStatement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(mStatement, column));
}

QString SqliteStatement::columnDeclaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(mStatement, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

std::optional<qint64> SqliteStatement::columnIfInteger(int column) const
{
    // Only a value stored as an integer counts: the text '5' gives nullopt.
    if (sqlite3_column_type(mStatement, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(mStatement, column);
}

QString SqliteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mStatement, column));
    // NULL gives a null QString, distinct from an empty text. The text is fetched before its byte
    // count, the order SQLite requires.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(mStatement, column)) : QString();
}

QByteArrayView SqliteStatement::columnUtf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mStatement, column));
    // The view points into SQLite's buffer and stays valid only until the next step, reset or
    // finalize. NULL comes back as an empty view, so isNull tells the two apart.
    return text ? QByteArrayView(text, sqlite3_column_bytes(mStatement, column)) : QByteArrayView("", 0);
}

qint64 SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(mStatement, column);
}

} // namespace selvin
