/*
 * Records each row that a command writes, through SQLite's pre-update hook, into a compact byte
 * log per step, and replays that log to undo or redo the step. UndoStep opens a record on the
 * history and installs the hook for the outermost scope. record() appends each operation's head
 * and values to UndoRecord::mData and its offset to mStarts, and the destructor removes the hook
 * and pushes the record if it was kept. UndoHistory holds mSteps, with mCurrent counting the steps
 * applied, and serves them as a list model whose row 0 is the initial state. replay() runs
 * UndoReplay inside a Transaction, records and performs any file renames around the commit, then
 * moves mCurrent and asks for a reread.
 */
#include "db/undohistory.h"

#include "db/fielddictionary.h"
#include "db/sqliteconnection.h"
#include "db/transaction.h"
#include "platform/filestaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace selvin {
namespace {

// Values are packed as a kind byte and a payload: numbers as variable-length integers, text
// and blobs as their length and bytes. Most cells of a game table take two to five bytes.
enum ValueKind : char { NullValue = 0, IntegerValue = 1, RealValue = 2, TextValue = 3, BlobValue = 4 };

// Packs into the end of a byte array through a pointer: room is made once per value, not
// once per byte, which the hook's row-by-row calls feel.
class Packer {
public:
    explicit Packer(QByteArray &out) : mOut(out), mAt(out.size()) {}
    // Cuts the array back to mAt: room() may have grown it past what was written, and a rewind to
    // an earlier point discards everything after it.
    ~Packer() { mOut.resize(mAt); }
    Packer(const Packer &) = delete;
    Packer &operator=(const Packer &) = delete;

    qsizetype at() const { return mAt; }
    // record() rewinds to back-patch an update's column count and to drop an update that changed
    // nothing.
    void rewind(qsizetype at) { mAt = at; }
    void putByte(char byte)
    {
        room(1);
        mOut.data()[mAt++] = byte;
    }
    // Writes 7 bits per byte, low bits first, with the high bit set on every byte except the last;
    // 64 bits take at most 10 bytes. For example, 300 is written as 0xAC 0x02.
    void putUnsigned(quint64 value)
    {
        room(10);
        char *out = mOut.data() + mAt;
        char *const begin = out;
        while (value >= 0x80) {
            *out++ = char((value & 0x7f) | 0x80);
            value >>= 7;
        }
        *out++ = char(value);
        mAt += out - begin;
    }
    // Moves the sign into the low bit so small negative numbers stay short: -1 becomes 1, 1
    // becomes 2, -2 becomes 3.
    void putSigned(qint64 value) { putUnsigned((quint64(value) << 1) ^ quint64(value >> 63)); }
    void putBytes(const void *bytes, qsizetype size)
    {
        room(size);
        if (size > 0)
            std::memcpy(mOut.data() + mAt, bytes, size_t(size));
        mAt += size;
    }
    void putValue(sqlite3_value *value)
    {
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            putByte(char(IntegerValue));
            putSigned(sqlite3_value_int64(value));
            return;
        case SQLITE_FLOAT: {
            putByte(char(RealValue));
            const double real = sqlite3_value_double(value);
            // The double's 8 raw bytes in host order, which Reader copies back out with memcpy.
            putBytes(&real, sizeof real);
            return;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // Text is stored as its bytes with no terminating zero; only the kind byte tells text
            // apart from a blob when it is read back.
            const bool text = sqlite3_value_type(value) == SQLITE_TEXT;
            const void *bytes = text ? static_cast<const void *>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
            const int size = sqlite3_value_bytes(value);
            putByte(char(text ? TextValue : BlobValue));
            putUnsigned(quint64(size));
            putBytes(bytes, size);
            return;
        }
        default:
            putByte(char(NullValue));
        }
    }
    // Makes room for `extra` bytes at `at` by moving what follows it.
    void open(qsizetype at, qsizetype extra)
    {
        room(extra);
        char *data = mOut.data();
        std::memmove(data + at + extra, data + at, size_t(mAt - at));
        mAt += extra;
    }
    char *data() { return mOut.data(); }

private:
    void room(qsizetype bytes)
    {
        // mOut.size() can already be past mAt after a rewind, so the array is resized only when
        // the write would go beyond it.
        if (mAt + bytes > mOut.size())
            mOut.resize(mAt + bytes); // grows the capacity geometrically
    }

    QByteArray &mOut;
    qsizetype mAt;
};

// The number of bytes putUnsigned writes for value: 127 takes 1, 128 takes 2.
int unsignedSize(quint64 value)
{
    int size = 1;
    for (; value >= 0x80; value >>= 7)
        ++size;
    return size;
}

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    const int kind = sqlite3_value_type(a);
    if (kind != sqlite3_value_type(b))
        return false;
    switch (kind) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        // The bit patterns are compared, so a change from 0.0 to -0.0 is recorded, while a NaN
        // left as it was is not.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // Text compared as its stored bytes: asking for it as text would copy each value the
        // row holds only to end it with a zero.
        const void *x = sqlite3_value_blob(a);
        const int size = sqlite3_value_bytes(a);
        const void *y = sqlite3_value_blob(b);
        return size == sqlite3_value_bytes(b) && (size == 0 || std::memcmp(x, y, size_t(size)) == 0);
    }
    default:
        // Both values are NULL.
        return true;
    }
}

// Reads what the put functions wrote.
class Reader {
public:
    // Holds only a pointer and an offset, so apply() can copy it to read the same values twice.
    Reader(const QByteArray &data, qsizetype at) : mData(data.constData()), mAt(at) {}
    quint64 unsignedValue()
    {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = quint8(mData[mAt++]);
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }
    qint64 signedValue()
    {
        const quint64 value = unsignedValue();
        // Reverses the zigzag encoding: 3 becomes -2, 2 becomes 1.
        return qint64(value >> 1) ^ -qint64(value & 1);
    }
    char byte() { return mData[mAt++]; }
    // Binds the next value to parameter index of statement; skips it when statement is null.
    void bindValue(sqlite3_stmt *statement, int index)
    {
        switch (byte()) {
        case IntegerValue: {
            const qint64 value = signedValue();
            if (statement)
                sqlite3_bind_int64(statement, index, value);
            return;
        }
        case RealValue: {
            double value;
            std::memcpy(&value, mData + mAt, sizeof value);
            mAt += qsizetype(sizeof value);
            if (statement)
                sqlite3_bind_double(statement, index, value);
            return;
        }
        case TextValue:
        case BlobValue: {
            // The kind byte that byte() has just consumed.
            const bool text = mData[mAt - 1] == TextValue;
            const auto size = int(unsignedValue());
            if (statement) {
                // SQLITE_STATIC binds the bytes in place, so the record's data must stay unchanged
                // until the statement has been stepped.
                if (text)
                    sqlite3_bind_text(statement, index, mData + mAt, size, SQLITE_STATIC);
                else
                    sqlite3_bind_blob(statement, index, mData + mAt, size, SQLITE_STATIC);
            }
            mAt += size;
            return;
        }
        default:
            if (statement)
                sqlite3_bind_null(statement, index);
        }
    }
    // With no statement, bindValue only moves past the value.
    void skipValue() { bindValue(nullptr, 0); }
    // The next value as text, for naming a row.
    QString textValue()
    {
        // Only integers and text can name a row; any other kind is skipped and an empty name
        // returned.
        const char kind = mData[mAt];
        if (kind == IntegerValue) {
            ++mAt;
            return QString::number(signedValue());
        }
        if (kind == TextValue) {
            ++mAt;
            const auto size = qsizetype(unsignedValue());
            const QString text = QString::fromUtf8(mData + mAt, size);
            mAt += size;
            return text;
        }
        skipValue();
        return {};
    }

private:
    const char *mData;
    qsizetype mAt;
};

// The fixed fields at the start of each operation; the column entries follow them.
struct OperationHead {
    UndoRecord::Kind kind;
    int table;
    qint64 oldRowid;
    qint64 newRowid;
    int count; // changed columns of an update, all columns otherwise
};

OperationHead readHead(Reader &reader)
{
    OperationHead head;
    head.kind = UndoRecord::Kind(reader.byte());
    head.table = int(reader.unsignedValue());
    head.oldRowid = reader.signedValue();
    // The new rowid is stored as a difference from the old one, and the unsigned arithmetic wraps
    // instead of overflowing. Rowids 1040 and 1040 give a difference of 0, which takes one byte.
    head.newRowid = qint64(quint64(head.oldRowid) + quint64(reader.signedValue()));
    head.count = int(reader.unsignedValue());
    return head;
}

// The column that names a row to the user: the number the grids show.
QString keyColumnOf(const QStringList &columns)
{
    // ClassID is tried before SkillID, ignoring case; the column's own spelling is returned, or an
    // empty string when neither exists.
    for (const QString &name : {QStringLiteral("ClassID"), QStringLiteral("SkillID")}) {
        for (const QString &column : columns) {
            if (column.compare(name, Qt::CaseInsensitive) == 0)
                return column;
        }
    }
    return {};
}

} // namespace

qsizetype UndoRecord::rowCount() const
{
    // A row written twice (parked, then numbered) is one row: follow each by its rowid.
    QSet<std::pair<int, qint64>> live;
    // For example, an update from rowid 5 to -3 followed by an update from -3 to 9 counts as one
    // row, because the second finds -3 live.
    live.reserve(qsizetype(mStarts.size()));
    qsizetype count = 0;
    for (const quint32 start : mStarts) {
        Reader reader(mData, start);
        const OperationHead head = readHead(reader);
        switch (head.kind) {
        case Kind::Update:
            if (!live.remove({head.table, head.oldRowid}))
                ++count;
            live.insert({head.table, head.newRowid});
            break;
        case Kind::Insert:
            ++count;
            live.insert({head.table, head.newRowid});
            break;
        case Kind::Delete:
            if (!live.remove({head.table, head.oldRowid}))
                ++count;
            break;
        }
    }
    return count;
}

qsizetype UndoRecord::memoryBytes() const
{
    // An estimate: buffer capacities rather than sizes, and two bytes per QString character.
    qsizetype bytes = qsizetype(sizeof(UndoRecord)) + mData.capacity()
        + qsizetype(mStarts.capacity() * sizeof(quint32)) + name.size() * 2;
    for (const QString &table : mTables)
        bytes += table.size() * 2;
    for (const DatabaseChange::Row &row : files.change.rows)
        bytes += qsizetype(sizeof row) + (row.oldValue.size() + row.newValue.size()) * 2;
    for (const FileStep &move : files.moves)
        bytes += (move.from.size() + move.to.size()) * 2;
    return bytes;
}

// Plays a step's operations back (undo: last to first) inside the caller's transaction, each
// as one statement that only applies where the row still holds what the step left.
class UndoReplay {
public:
    UndoReplay(SqliteConnection &db, const UndoRecord &step, bool forward)
        : mDb(db), mStep(step), mForward(forward)
    {
    }

    // The refusal, empty when every operation applied.
    QString run()
    {
        // Column names are read fresh in cid order, so the column indexes the hook recorded map
        // onto today's names; apply() refuses any mismatch.
        for (const QString &table : mStep.mTables) {
            QStringList names;
            const auto columns = mDb.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
            if (!columns)
                return mDb.lastError();
            columns->bindText(1, table);
            while (columns->step())
                names << columns->columnText(0);
            mColumns << names;
        }
        const auto count = qsizetype(mStep.mStarts.size());
        for (qsizetype i = 0; i < count; ++i) {
            // Redo plays the operations in recorded order; undo plays them from last to first.
            const quint32 start = mStep.mStarts[size_t(mForward ? i : count - 1 - i)];
            if (QString refusal = apply(start); !refusal.isEmpty())
                return refusal;
        }
        return {};
    }

private:
    // Each SQL text is built and prepared only on the first use of its key and kept for the rest
    // of the run; reset and cleared bindings make it ready to reuse.
    sqlite3_stmt *statement(const QString &key, const std::function<QString()> &sql, QString *error)
    {
        auto found = mStatements.find(key);
        if (found == mStatements.end()) {
            auto prepared = mDb.prepare(sql());
            if (!prepared) {
                *error = mDb.lastError();
                return nullptr;
            }
            found = mStatements.emplace(key, std::move(prepared)).first;
        }
        sqlite3_stmt *handle = found->second->handle();
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
        return handle;
    }

    QString apply(quint32 start)
    {
        Reader reader(mStep.mData, start);
        const OperationHead head = readHead(reader);
        const QString &table = mStep.mTables.at(head.table);
        const QStringList &columns = mColumns.at(head.table);
        const QString quoted = quoteIdentifier(table);
        QString error;
        sqlite3_stmt *handle = nullptr;
        qint64 expectedAt = head.oldRowid; // where the row is to be found, for naming it
        bool adds = false;
        if (head.kind == UndoRecord::Kind::Update) {
            QList<int> changed;
            // A copy walks the entries once to collect and check the column indexes, leaving
            // reader at the first entry for binding and for describe().
            Reader values = reader;
            for (int i = 0; i < head.count; ++i) {
                changed << int(values.unsignedValue());
                values.skipValue();
                values.skipValue();
                // A column index past the current column count means the table has changed shape
                // since the step was recorded.
                if (changed.last() >= columns.size())
                    return describe(head, table, columns, {}, QStringLiteral("所在的表结构已改变"));
            }
            // The key names the table and the exact columns changed, for example "U0,2,5", so
            // operations that change the same columns share one statement.
            QString key = QStringLiteral("U%1").arg(head.table);
            for (int c : changed)
                key += u',' + QString::number(c);
            // Binary compares: under a column's NOCASE collation another program's change of
            // letter case alone would look like the value the step left, and be overwritten.
            handle = statement(key, [&] {
                QStringList sets, checks;
                for (qsizetype i = 0; i < changed.size(); ++i) {
                    const QString column = quoteIdentifier(columns.at(changed.at(i)));
                    sets << column + QStringLiteral("=?%1").arg(i + 1);
                    // For n changed columns: ?1..?n are the values set, ?n+1 is the rowid to set,
                    // ?n+2 is the rowid to match, and ?n+3..?2n+2 are the values expected. With
                    // n=2: SET a=?1,b=?2,_rowid_=?3 WHERE _rowid_=?4 AND a IS ?5 AND b IS ?6.
                    checks << column + QStringLiteral(" IS ?%1 COLLATE BINARY").arg(changed.size() + 3 + i);
                }
                return QStringLiteral("UPDATE %1 SET %2, _rowid_=?%3 WHERE _rowid_=?%4 AND %5")
                    .arg(quoted, sets.join(u','), QString::number(changed.size() + 1),
                         QString::number(changed.size() + 2), checks.join(QStringLiteral(" AND ")));
            }, &error);
            if (!handle)
                return error;
            const auto n = int(changed.size());
            Reader bind = reader;
            for (int i = 0; i < n; ++i) {
                bind.unsignedValue();
                // before, after: set the one, expect the other
                bind.bindValue(handle, mForward ? n + 3 + i : i + 1);
                bind.bindValue(handle, mForward ? i + 1 : n + 3 + i);
            }
            // Redo moves the row from oldRowid to newRowid; undo matches it at newRowid and moves
            // it back.
            sqlite3_bind_int64(handle, n + 1, mForward ? head.newRowid : head.oldRowid);
            expectedAt = mForward ? head.oldRowid : head.newRowid;
            sqlite3_bind_int64(handle, n + 2, expectedAt);
        } else {
            if (head.count != columns.size())
                return describe(head, table, columns, {}, QStringLiteral("所在的表结构已改变"));
            // Redoing an insert or undoing a delete adds the row; redoing a delete or undoing an
            // insert removes it.
            adds = (head.kind == UndoRecord::Kind::Insert) == mForward;
            // An insert's values belong at newRowid, a delete's at oldRowid.
            const qint64 rowid = head.kind == UndoRecord::Kind::Insert ? head.newRowid : head.oldRowid;
            expectedAt = rowid;
            if (adds) {
                handle = statement(QStringLiteral("I%1").arg(head.table), [&] {
                    // The explicit _rowid_ is ?1, followed by every column in cid order as ?2
                    // onward, the same order the values are bound in.
                    QStringList names{QStringLiteral("_rowid_")}, marks{QStringLiteral("?")};
                    for (const QString &column : columns) {
                        names << quoteIdentifier(column);
                        marks << QStringLiteral("?");
                    }
                    return QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(quoted, names.join(u','), marks.join(u','));
                }, &error);
            } else {
                handle = statement(QStringLiteral("D%1").arg(head.table), [&] {
                    QStringList checks;
                    for (qsizetype i = 0; i < columns.size(); ++i)
                        checks << quoteIdentifier(columns.at(i)) + QStringLiteral(" IS ?%1 COLLATE BINARY").arg(i + 2);
                    return QStringLiteral("DELETE FROM %1 WHERE _rowid_=?1 AND %2").arg(quoted, checks.join(QStringLiteral(" AND ")));
                }, &error);
            }
            if (!handle)
                return error;
            sqlite3_bind_int64(handle, 1, rowid);
            Reader values = reader;
            for (int i = 0; i < head.count; ++i)
                values.bindValue(handle, i + 2);
        }
        const int result = sqlite3_step(handle);
        if (result != SQLITE_DONE) {
            // result & 0xff takes the primary code out of an extended one. A constraint failure
            // while adding a row is reported as its number being taken.
            const QString reason = (result & 0xff) == SQLITE_CONSTRAINT && adds
                ? QStringLiteral("的编号已被其他行占用")
                : QStringLiteral("无法写入：") + QString::fromUtf8(sqlite3_errmsg(mDb.handle()));
            // Reset before returning, so the cached statement is left with no step in progress.
            sqlite3_reset(handle);
            return describe(head, table, columns, reader, reason, expectedAt);
        }
        // No change means the WHERE checks matched nothing: the row is gone or holds other values.
        // The refusal makes replay() return before its commit, so the transaction rolls back.
        if (sqlite3_changes(mDb.handle()) != 1)
            return describe(head, table, columns, reader, QStringLiteral("已被其他程序修改"), expectedAt);
        return {};
    }

    // "物品 1040 已被其他程序修改": the row by the number the grids show, read from the
    // database where the row is, else from the step.
    QString describe(const OperationHead &head, const QString &table, const QStringList &columns,
                     std::optional<Reader> values, const QString &reason, qint64 at = 0)
    {
        // The key is read first from the database at rowid at, then from the step's own values,
        // and finally falls back to the rowid.
        const QString keyColumn = keyColumnOf(columns);
        QString key;
        if (!keyColumn.isEmpty()) {
            const auto select = mDb.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?1")
                                                .arg(quoteIdentifier(keyColumn), quoteIdentifier(table)));
            if (select) {
                select->bindInt64(1, at);
                if (select->step())
                    key = select->columnText(0);
            }
            if (key.isEmpty() && values) {
                const qsizetype wanted = columns.indexOf(keyColumn);
                for (int i = 0; i < head.count && key.isEmpty(); ++i) {
                    // An update's entries are column, before, after, so textValue() reads the
                    // before value and the after value is skipped; insert and delete entries are
                    // plain values in column order.
                    const int column = head.kind == UndoRecord::Kind::Update ? int(values->unsignedValue()) : i;
                    const QString value = values->textValue();
                    if (head.kind == UndoRecord::Kind::Update)
                        values->skipValue();
                    if (column == wanted)
                        key = value;
                }
            }
        }
        if (key.isEmpty())
            key = QStringLiteral("第 %1 行").arg(at);
        return QStringLiteral("%1 %2 %3").arg(tableCaptionOf(table), key, reason);
    }

    SqliteConnection &mDb;
    const UndoRecord &mStep;
    bool mForward;
    QList<QStringList> mColumns;
    std::map<QString, std::unique_ptr<SqliteStatement>> mStatements;
};

QString undoStepName(const QString &verb, const QString &table, qsizetype rows)
{
    // Groups the row count in English style: 20000 is shown as "20,000".
    return QStringLiteral("%1 %2（%3 行）").arg(verb, tableCaptionOf(table), QLocale(QLocale::English).toString(qlonglong(rows)));
}

QString rereadFailedText(const QString &reason)
{
    return QStringLiteral("表格未能重新读取：") + reason;
}

UndoHistory::UndoHistory(QObject *parent) : QAbstractListModel(parent) {}

UndoHistory::~UndoHistory()
{
    detach();
}

void UndoHistory::attach(SqliteConnection &connection)
{
    detach();
    mConnection = &connection;
    connection.setUndoHistory(this);
}

void UndoHistory::detach()
{
    // Clears the connection's pointer only while it still points here, so another history attached
    // since is left in place.
    if (mConnection && mConnection->undoHistory() == this)
        mConnection->setUndoHistory(nullptr);
    mConnection = nullptr;
}

QString UndoHistory::initialStateText()
{
    return QStringLiteral("<初始状态>");
}

void UndoHistory::clear()
{
    if (mSteps.empty())
        return;
    beginResetModel();
    mSteps.clear();
    mCurrent = 0;
    endResetModel();
    emit changed();
}

QString UndoHistory::undoName() const
{
    return canUndo() ? step(mCurrent - 1).name : QString();
}

QString UndoHistory::redoName() const
{
    return canRedo() ? step(mCurrent).name : QString();
}

int UndoHistory::rowCount(const QModelIndex &parent) const
{
    // One row more than the steps: row 0 is the initial state, and row i is the state after step
    // i.
    return parent.isValid() ? 0 : int(mSteps.size()) + 1;
}

QVariant UndoHistory::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > stepCount())
        return {};
    if (role == Qt::DisplayRole)
        return index.row() == 0 ? initialStateText() : step(index.row() - 1).name;
    // True on row mCurrent, so row 0 is current when every step is undone.
    if (role == CurrentRole)
        return index.row() == mCurrent;
    return {};
}

void UndoHistory::onPreUpdate(void *context, sqlite3 *db, int op, const char *database, const char *table,
                              long long oldRowid, long long newRowid)
{
    auto *history = static_cast<UndoHistory *>(context);
    // Temporary tables are the commands' scratch; rows a trigger writes are its own to redo.
    if (!history->mOpen || std::strcmp(database, "main") != 0 || sqlite3_preupdate_depth(db) > 0)
        return;
    // Reached only while an UndoStep has a record open on this history.
    history->record(op, table, oldRowid, newRowid);
}

void UndoHistory::record(int op, const char *tableName, qint64 oldRowid, qint64 newRowid)
{
    // Each operation is a kind byte, a table index, the old rowid, the rowid difference and a
    // count, followed by its column entries.
    UndoRecord &step = *mOpen;
    sqlite3 *db = mHooked;
    // A command writes one table row after row: look its name up only when it changes.
    if (mRecordedTable < 0 || std::strcmp(tableName, mRecordedTableName.constData()) != 0) {
        mRecordedTableName = QByteArray(tableName);
        const QString name = QString::fromUtf8(mRecordedTableName);
        mRecordedTable = step.mTables.indexOf(name);
        if (mRecordedTable < 0) {
            mRecordedTable = step.mTables.size();
            step.mTables << name;
        }
    }
    const int columns = sqlite3_preupdate_count(db);
    // Appends at the end of mData; Packer's destructor trims the array when record() returns, on
    // the early return too.
    Packer out(step.mData);
    // This operation's offset, added to mStarts only once the whole operation is written.
    const auto start = quint32(out.at());
    UndoRecord::Kind kind = op == SQLITE_UPDATE ? UndoRecord::Kind::Update
        : op == SQLITE_INSERT                   ? UndoRecord::Kind::Insert
                                                : UndoRecord::Kind::Delete;
    out.putByte(char(kind));
    out.putUnsigned(quint64(mRecordedTable));
    out.putSigned(oldRowid);
    out.putSigned(qint64(quint64(newRowid) - quint64(oldRowid))); // mostly the same row: one byte
    if (kind == UndoRecord::Kind::Update) {
        // The count goes before the columns: one byte kept for it, widened when it needs more.
        const qsizetype countAt = out.at();
        out.putByte(0);
        int count = 0;
        for (int c = 0; c < columns; ++c) {
            sqlite3_value *before = nullptr, *after = nullptr;
            if (sqlite3_preupdate_old(db, c, &before) != SQLITE_OK || sqlite3_preupdate_new(db, c, &after) != SQLITE_OK)
                continue;
            if (sameValue(before, after))
                continue;
            out.putUnsigned(quint64(c));
            out.putValue(before);
            out.putValue(after);
            ++count;
        }
        // An update that kept its rowid and changed no column is dropped: the rewind to start lets
        // Packer's destructor cut it off.
        if (count == 0 && oldRowid == newRowid) {
            out.rewind(start); // written with what it held
            return;
        }
        // For example, 200 changed columns need a two-byte count: the entries shift right by one
        // byte, and the count is written over the widened placeholder.
        const int countSize = unsignedSize(quint64(count));
        if (countSize > 1)
            out.open(countAt + 1, countSize - 1);
        const qsizetype end = out.at();
        out.rewind(countAt);
        out.putUnsigned(quint64(count));
        out.rewind(end);
    } else {
        // Inserts record every new value and deletes every old value, so replay can rebuild the
        // row or check it in full.
        out.putUnsigned(quint64(columns));
        for (int c = 0; c < columns; ++c) {
            sqlite3_value *value = nullptr;
            const int got = kind == UndoRecord::Kind::Insert ? sqlite3_preupdate_new(db, c, &value)
                                                             : sqlite3_preupdate_old(db, c, &value);
            if (got == SQLITE_OK)
                out.putValue(value);
            else
                out.putByte(char(NullValue));
        }
    }
    step.mStarts.push_back(start);
}

qsizetype UndoHistory::recordingMark() const
{
    // The number of operations recorded so far; rewindRecording() with this mark drops every
    // operation recorded after it.
    return mOpen ? qsizetype(mOpen->mStarts.size()) : 0;
}

void UndoHistory::rewindRecording(qsizetype mark)
{
    if (!mOpen || mark >= qsizetype(mOpen->mStarts.size()))
        return;
    // The mark-th operation's start is where the data for the kept operations ends.
    mOpen->mData.truncate(mOpen->mStarts[size_t(mark)]);
    mOpen->mStarts.resize(size_t(mark));
}

void UndoHistory::push(std::unique_ptr<UndoRecord> step)
{
    // The record is closed, so the growth slack that Packer left is released.
    step->mData.squeeze();
    step->mStarts.shrink_to_fit();
    beginResetModel();
    mSteps.resize(size_t(mCurrent)); // the steps undone are gone for good
    mSteps.push_back(std::move(step));
    mCurrent = stepCount();
    endResetModel();
    emit changed();
}

QString UndoHistory::undo()
{
    return canUndo() ? replay(false) : QString();
}

QString UndoHistory::redo()
{
    return canRedo() ? replay(true) : QString();
}

QString UndoHistory::goTo(qsizetype current)
{
    // Moves one step at a time and stops at the first refusal, leaving mCurrent at the last step
    // that replayed.
    current = std::clamp<qsizetype>(current, 0, stepCount());
    while (mCurrent != current) {
        const QString refusal = mCurrent > current ? undo() : redo();
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

namespace {

// The renames of a step's drop files, made after the commit; the files that stayed, one a line.
QStringList moveFiles(const QList<FileStep> &moves, CrossRun &run)
{
    QStringList stayed;
    QSet<QString> folders;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const FileStep &move = moves.at(i);
        // A rename that changes only letter case would find its own source as the target on a
        // case-insensitive file system, so the existence check is skipped for it.
        const bool caseOnly = QFileInfo(move.to).fileName().compare(QFileInfo(move.from).fileName(), Qt::CaseInsensitive) == 0;
        QString reason;
        if (!caseOnly && QFileInfo::exists(move.to))
            stayed << QStringLiteral("%1  目标文件已存在").arg(QDir::toNativeSeparators(move.from));
        else if (!staging::renameEntry(move.from, move.to, &reason))
            stayed << QStringLiteral("%1  %2").arg(QDir::toNativeSeparators(move.from), reason);
        // Each target folder is flushed once, after all the renames are done.
        folders.insert(QFileInfo(move.to).path());
        run.reached(CrossStep::FileDone, i);
    }
    for (const QString &folder : std::as_const(folders)) {
        QString ignored; // the renames are made; only their durability across a power cut is at stake
        staging::flushFolder(folder, &ignored);
    }
    return stayed;
}

} // namespace

QString UndoHistory::replay(bool forward)
{
    mWarning.clear();
    // Redo replays the step at mCurrent; undo replays the one before it.
    const UndoRecord &step = *mSteps.at(size_t(forward ? mCurrent : mCurrent - 1));
    const QString refused = forward ? QStringLiteral("无法重做“%1”：").arg(step.name)
                                    : QStringLiteral("无法撤销“%1”：").arg(step.name);
    const QString nothing = QStringLiteral("\n未做任何修改。");
    // mOpen means a command is recording right now, and a replay would be recorded into that
    // command's step.
    if (!mConnection || !mConnection->isOpen() || mOpen)
        return refused + QStringLiteral("数据库未打开") + nothing;
    // mSettle lets the owner save a row being edited first; its refusal stops the replay before
    // anything changes.
    if (mSettle) {
        if (const QString reason = mSettle(); !reason.isEmpty())
            return refused + QStringLiteral("正在编辑的行无法保存：") + reason + nothing;
    }
    // On every early return below, the Transaction's destructor rolls back whatever UndoReplay
    // wrote.
    Transaction transaction(*mConnection);
    if (!transaction.begun())
        return refused + transaction.error() + nothing;
    if (const QString reason = UndoReplay(*mConnection, step, forward).run(); !reason.isEmpty())
        return refused + reason + nothing;

    std::optional<CrossRun> run;
    QList<FileStep> moves;
    if (!step.files.moves.isEmpty()) {
        // The renames are recorded through run before the commit, marked Committed after it, and
        // carried out only then, each reported by index.
        run.emplace(step.files.root, step.files.label);
        QString reason;
        if (!run->open(&reason))
            return refused + reason + nothing;
        DatabaseChange change = step.files.change;
        change.database = mConnection->file();
        for (qsizetype i = 0; i < step.files.moves.size(); ++i) {
            const FileStep &move = step.files.moves.at(forward ? i : step.files.moves.size() - 1 - i);
            // Undo renames in reverse order with from and to swapped.
            moves.append(forward ? move : FileStep{move.to, move.from});
        }
        if (!forward) {
            // Undo swaps each row's old and new values, so the recorded change describes the
            // direction being replayed.
            for (DatabaseChange::Row &row : change.rows)
                std::swap(row.oldValue, row.newValue);
        }
        if (!run->record(change, moves, &reason))
            return refused + reason + nothing;
    }
    QString error;
    if (!transaction.commit(&error))
        return refused + error + nothing;
    if (run) {
        run->reached(CrossStep::Committed);
        const QStringList stayed = moveFiles(moves, *run);
        run.reset();
        if (!stayed.isEmpty())
            mWarning = QStringLiteral("以下爆率文件未能改回原名：\r\n") + stayed.join(QStringLiteral("\r\n"));
    }
    // mCurrent moves only after the commit has succeeded.
    mCurrent += forward ? 1 : -1;
    emit dataChanged(index(0), index(int(stepCount())), {CurrentRole});
    emit changed();
    // A failed reread is only a warning, because the database change already stands.
    if (mReread) {
        if (const QString reason = mReread(step.mTables); !reason.isEmpty())
            mWarning += (mWarning.isEmpty() ? QString() : QStringLiteral("\r\n")) + rereadFailedText(reason);
    }
    return {};
}

UndoStep::UndoStep(SqliteConnection &connection, QString name)
{
    UndoHistory *history = connection.undoHistory();
    // Records only when the connection's history is attached to this same connection and the
    // connection is open; otherwise the step does nothing.
    if (!history || history->mConnection != &connection || !connection.isOpen())
        return;
    mHistory = history;
    // Nested steps only raise mDepth, and their writes go into the outermost step's record.
    mOutermost = history->mDepth++ == 0;
    if (!mOutermost)
        return;
    history->mOpen = std::make_unique<UndoRecord>();
    history->mOpen->name = std::move(name);
    history->mRecordedTable = -1;
    history->mHooked = connection.handle();
    // The history is passed as the hook's context, which onPreUpdate casts back.
    sqlite3_preupdate_hook(history->mHooked, &UndoHistory::onPreUpdate, history);
}

UndoStep::~UndoStep()
{
    if (!mHistory)
        return;
    --mHistory->mDepth;
    if (!mOutermost)
        return;
    // The hook is removed only while the history is still attached to the connection whose handle
    // was hooked.
    if (mHistory->mConnection && mHistory->mConnection->handle() == mHistory->mHooked)
        sqlite3_preupdate_hook(mHistory->mHooked, nullptr, nullptr);
    mHistory->mHooked = nullptr;
    std::unique_ptr<UndoRecord> step = std::move(mHistory->mOpen);
    // A step not kept, or one that recorded no operation, is discarded here.
    if (mKept && step->operationCount() > 0)
        mHistory->push(std::move(step));
}

void UndoStep::setName(QString name)
{
    if (isOutermost())
        mHistory->mOpen->name = std::move(name);
}

void UndoStep::setFiles(UndoFiles files)
{
    if (isOutermost())
        mHistory->mOpen->files = std::move(files);
}

qsizetype UndoStep::rowCount() const
{
    // Counts the rows of the record still open, following rowid changes; a nested step reports 0.
    return isOutermost() ? mHistory->mOpen->rowCount() : 0;
}

void UndoStep::keep()
{
    mKept = true;
}

} // namespace selvin
