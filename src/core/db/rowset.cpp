/*
 * Holds one table's rows in memory for a grid view: it reads them from SQLite together with their
 * rowids, packs each cell as UTF-8 bytes, and maps shown rows to stored rows through a filter
 * condition and a text search. Edits go through a buffer: edit, setText and setNull fill it, and
 * post writes it with an UPDATE or INSERT inside a write scope. That scope first checks, through
 * the data version and a fresh read, that the table still holds what was read, then records an
 * undo step. mVisible (shown to stored) is rebuilt whenever the filter, the search or the stored
 * rows change, and a pending new row always sits last in it. Signals go out only while mSuspended
 * is zero. A view opened by openMemory has no database and numbers its rows from mNextMemoryId.
 */
#include "db/rowset.h"

#include "db/cellvalue.h"
#include "db/rowcondition.h"
#include "db/rowpacking.h"
#include "db/sqliteconnection.h"
#include "db/transaction.h"
#include "db/fielddictionary.h"
#include "db/undohistory.h"


#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace selvin {
namespace {

// Lower-cases ASCII letters only; the search folds nothing else on the byte level.
inline char foldAscii(char c)
{
    // ASCII capitals sit exactly 32 below their lower-case forms, so 'A' (65) becomes 'a' (97).
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above and passes unchanged.
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// A plain substring search that folds each haystack byte as it goes. The needle must already be
// folded by the caller. An empty needle is found in every cell.
bool containsFolded(QByteArrayView haystack, const QByteArray &foldedNeedle)
{
    const qsizetype n = foldedNeedle.size();
    if (n == 0)
        return true;
    const char first = foldedNeedle.at(0);
    // This is the last start position at which the needle still fits. For a 5-byte haystack and a
    // 3-byte needle it is 2, so starts 0..2 are tried; a shorter haystack makes it negative and
    // the loop never runs.
    const qsizetype end = haystack.size() - n;
    for (qsizetype i = 0; i <= end; ++i) {
        // A first-byte test, to skip most start positions before comparing the rest of the needle.
        if (foldAscii(haystack.at(i)) != first)
            continue;
        qsizetype k = 1;
        while (k < n && foldAscii(haystack.at(i + k)) == foldedNeedle.at(k))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// True when matching the needle byte-wise with ASCII folding equals Qt's case-insensitive
// containment: no character of it has a case outside ASCII.
bool foldsLikeAscii(const QString &needle)
{
    // A non-ASCII character that has a case partner, such as 'É', needs Qt's Unicode folding.
    // Characters without case, such as CJK, still match byte for byte.
    for (QChar c : needle) {
        if (c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c))
            return false;
    }
    return true;
}

// Writes text as QString::toUtf8() does, at most 3 bytes for each UTF-16 unit, and returns
// the end.
char *writeUtf8(char *out, QStringView text)
{
    // Each branch writes the standard UTF-8 form: 1 byte below 0x80, 2 below 0x800, and 3 for the
    // rest. For example, U+4E2D gives E4 B8 AD.
    char *p = out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | c >> 6);
            *p++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = char(0xE0 | c >> 12);
            *p++ = char(0x80 | (c >> 6 & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            // Pairs and strays are rare here: Qt writes them, as it does for every other cell.
            const QByteArray bytes = text.toUtf8();
            // This writes the whole text again from the start of out, over the bytes written so
            // far, so the result is Qt's own encoding from the first unit on. A pair takes 4 bytes
            // for its 2 units, which stays within the room.
            return std::copy(bytes.cbegin(), bytes.cend(), out);
        }
    }
    return p;
}

// Turns a buffered value into the byte view a packed cell takes. nullopt stays NULL; otherwise the
// UTF-8 bytes live in keep, which must outlive the returned view.
std::optional<QByteArrayView> view(const std::optional<QString> &value, QByteArray &keep)
{
    if (!value)
        return std::nullopt;
    keep = value->toUtf8();
    return QByteArrayView(keep);
}

} // namespace

// The declared type is tested in a fixed order: INT first, then the text markers, then empty or
// BLOB, then the real markers, with Numeric for the rest. So "BIGINT" gives Integer and
// "VARCHAR(20)" gives Text. "FLOATING POINT" also gives Integer, because "POINT" contains INT.
// "DECIMAL" gives Numeric.
ValueKind valueKindOf(const QString &declaredType)
{
    const QString t = declaredType.toUpper();
    if (t.contains(QStringLiteral("INT")))
        return ValueKind::Integer;
    if (t.contains(QStringLiteral("CHAR")) || t.contains(QStringLiteral("CLOB")) || t.contains(QStringLiteral("TEXT")))
        return ValueKind::Text;
    if (t.isEmpty() || t.contains(QStringLiteral("BLOB")))
        return ValueKind::Any;
    if (t.contains(QStringLiteral("REAL")) || t.contains(QStringLiteral("FLOA")) || t.contains(QStringLiteral("DOUB")))
        return ValueKind::Real;
    return ValueKind::Numeric;
}

RowSet::RowSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

RowSet::~RowSet() = default;

// The names come in column order. compileFilter resolves filter columns against this list.
QStringList RowSet::columnNames() const
{
    QStringList names;
    for (const RowSetColumn &c : mColumns)
        names << c.name;
    return names;
}

// Returns the first column whose name equals name, ignoring case, or -1. Letter case does not
// matter here, just as in the filter's column lookup.
int RowSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < mColumns.size(); ++i) {
        if (mColumns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Reads only the rows whose column equals value. close clears any earlier where-column, so the new
// column and value are set after it; refresh and the change check then read the same subset.
bool RowSet::openTableWhere(SqliteConnection &db, const QString &table, const QString &column, const QString &value,
                            QString *error)
{
    close();
    mWhereColumn = column;
    mWhereValue = value;
    return openRead(db, table, error);
}

// close has cleared any where-column, so the whole table is read.
bool RowSet::openTable(SqliteConnection &db, const QString &table, QString *error)
{
    close();
    return openRead(db, table, error);
}

// Reads at most firstRows rows now. When more exist, mLoading stays set and the rest arrives
// through appendLoaded.
bool RowSet::openTableFirst(SqliteConnection &db, const QString &table, int firstRows, QString *error)
{
    close();
    return openRead(db, table, error, firstRows);
}

// The message each operation returns when it is refused because the table is still loading.
QString RowSet::loadingRefusal()
{
    return QStringLiteral("表格仍在读取中，请等读取完成后再试。");
}

// Takes a block of rows read after the first part. They are stored after the existing rows and
// their ids are appended, but only the rows that pass the filter and the search are shown. The
// shown ones are announced as one inserted range, and the first row becomes current when none was.
void RowSet::appendLoaded(PackedRows &&rows, RowIds &&ids)
{
    const int from = mRows.size();
    mRows.takeRows(std::move(rows));
    for (size_t i = 0; i < ids.size(); ++i)
        mIds.push_back(ids[i]);
    // The shown count before the new rows: every new shown row goes after the rows already shown.
    const int firstNew = recordCount();
    // With no active filter and no search text, every new row is shown without calling rowShown.
    const bool everything = !(mFiltered && mCondition) && mSearchText.isEmpty();
    for (int s = from; s < mRows.size(); ++s) {
        if (everything || rowShown(s))
            mVisible.push_back(s);
    }
    // No new row passed the filter and the search, so there is nothing to announce.
    if (recordCount() == firstNew)
        return;
    if (mSuspended == 0)
        emit rowsInserted(firstNew, recordCount() - 1);
    if (mCurrent < 0)
        setCurrentInternal(0);
}

// Sizes the storage once for the whole table, so later blocks append without regrowing.
void RowSet::expectRows(qint64 total)
{
    // Some headroom for rows added while the rest arrives; no doubling as they come.
    const int count = int(std::min<qint64>(total + total / 64 + 16, std::numeric_limits<int>::max() / 2));
    // For example, a total of 6400 gives 6400 + 100 + 16 = 6516 rows of room. The cap at half of
    // INT_MAX keeps the int conversion in range for very large totals.
    mRows.reserveRows(count);
    mIds.reserve(size_t(count));
    mVisible.reserve(count);
}

// The shared part of the open calls. On failure, everything read so far is dropped and views are
// told the columns are gone. On success the view browses, with the first shown row current, or -1
// when no row is shown.
bool RowSet::openRead(SqliteConnection &db, const QString &table, QString *error, int limit)
{
    mDb = &db;
    mTable = table;
    if (!loadAll(error, limit)) {
        mDb = nullptr;
        mTable.clear();
        mWhereColumn.clear();
        mColumns.clear();
        mRows.clear();
        mIds.clear();
        emit columnsReset();
        return false;
    }
    setState(State::Browse);
    compileFilter(nullptr); // a filter that no longer fits these columns is dropped
    rebuildVisible();
    mCurrent = mVisible.empty() ? -1 : 0;
    emit columnsReset();
    emit currentRowChanged(mCurrent);
    return true;
}

// Recompiles mFilterText against the current columns. The old condition is dropped first, so a
// text that no longer compiles leaves no condition, and rowShown then ignores the filter.
// mConditionColumns lists the cells that rowShown must decode for each row.
bool RowSet::compileFilter(QString *error)
{
    mCondition.reset();
    mConditionColumns.clear();
    if (mFilterText.isEmpty())
        return true;
    std::optional<RowCondition> compiled = RowCondition::compile(mFilterText, columnNames(), error);
    if (!compiled)
        return false;
    mCondition = std::make_unique<RowCondition>(std::move(*compiled));
    mConditionColumns = mCondition->columnsUsed();
    return true;
}

// The result of one read, kept apart from the view's own storage. loadAll moves it in;
// changedElsewhere only compares it.
struct RowSet::TableRead {
    // Defaults to no limit. loadAll passes the caller's first-row count.
    int limit = std::numeric_limits<int>::max();
    bool complete = true; // fewer rows than the limit were there
    QList<RowSetColumn> columns;
    PackedRows rows;
    RowIds ids;
    qint64 dataVersion = 0;
};

namespace {

// A REAL as SQLite shows it as text (15 significant digits, "1.0", "1.0e+20"), written here
// rather than by SQLite, which formats each one slowly. Only values whose shortest exact form
// has at most 15 digits: those the 15-digit rounding cannot change. The rest (and zero's
// negative twin, infinities, subnormals) are left to SQLite: 0 is returned.
int formatReal(double value, char *out)
{
    // Positive zero takes the text "0.0". Negative zero returns 0, so SQLite formats it.
    if (value == 0)
        return std::signbit(value) ? 0 : int(std::strlen(std::strcpy(out, "0.0")));
    // NaN also ends here, since it is not a normal number.
    if (!std::isnormal(value))
        return 0;
    char shortest[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double. For example, 0.1 gives "1e-01" and 123.5 gives "1.235e+02".
    const std::to_chars_result written =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    // d[.ddd]e±XX
    const char *p = shortest;
    char *q = out;
    if (*p == '-')
        *q++ = *p++;
    // The significant digits, without sign and point. A shortest double form has at most 17
    // digits, so 20 slots are enough.
    char digits[20];
    int count = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    // Past 15 digits, rounding to 15 would change the text, so the value is left to SQLite.
    if (count > 15)
        return 0;
    int exponent = 0;
    // Skips the 'e' and a '+' sign, while a '-' stays for from_chars to read. In "1.235e+02" the
    // exponent read is 2.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), written.ptr, exponent);
    // Scientific form is used for exponents below -4 or above 14. For example, 1.5e20 has digits
    // 15 and exponent 20 and gives "1.5e+20". A single digit gets ".0", as in "1.0e+20".
    if (exponent < -4 || exponent > 14) {
        *q++ = digits[0];
        *q++ = '.';
        if (count == 1)
            *q++ = '0';
        for (int i = 1; i < count; ++i)
            *q++ = digits[i];
        *q++ = 'e';
        *q++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        // Exponents reach three digits only near the ends of the double range. Otherwise two
        // digits are written, so 1e-05 keeps its leading zero as "e-05".
        if (magnitude >= 100)
            *q++ = char('0' + magnitude / 100);
        *q++ = char('0' + magnitude / 10 % 10);
        *q++ = char('0' + magnitude % 10);
    } else if (exponent >= 0) {
        // The integer part is the digits up to the exponent, padded with zeros. For example, 123.5
        // (digits 1235, exponent 2) gives "123" then ".5", and 1000 (digits 1, exponent 3) gives
        // "1000" then ".0".
        for (int i = 0; i <= exponent; ++i)
            *q++ = i < count ? digits[i] : '0';
        *q++ = '.';
        if (count <= exponent + 1)
            *q++ = '0';
        for (int i = exponent + 1; i < count; ++i)
            *q++ = digits[i];
    } else {
        *q++ = '0';
        *q++ = '.';
        // Zeros go between the point and the first digit. For example, 0.00125 (digits 125,
        // exponent -3) gives "0." + "00" + "125".
        for (int i = -1; i > exponent; --i)
            *q++ = '0';
        for (int i = 0; i < count; ++i)
            *q++ = digits[i];
    }
    return int(q - out);
}

// Packs the current row of a "SELECT _rowid_, *" with one type look-up per cell: numbers go
// in as numbers, never through a text. Each cell is taken as its value, one call into SQLite
// in place of two; the statement is stepped by this thread alone.
void packRow(sqlite3_stmt *statement, int count, PackedRows &rows)
{
    rows.beginRow();
    // Column 0 holds the rowid, which RowIds keeps apart, so the table's cells are columns
    // 1..count.
    for (int c = 1; c <= count; ++c) {
        sqlite3_value *const value = sqlite3_column_value(statement, c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            rows.addInteger(sqlite3_value_int64(value));
            break;
        case SQLITE_NULL:
            rows.addNull();
            break;
        case SQLITE_FLOAT: {
            char text[32];
            // A length of 0 means formatReal left the value to SQLite, whose text is reached by
            // falling through.
            if (const int length = formatReal(sqlite3_value_double(value), text)) {
                rows.addText(QByteArrayView(text, length));
                break;
            }
            [[fallthrough]];
        }
        default: {
            // The byte count is asked for after the text call, so it counts the UTF-8 bytes of
            // that text.
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            rows.addText(QByteArrayView(text, sqlite3_value_bytes(value)));
            break;
        }
        }
    }
    rows.endRow();
}

} // namespace

// Each step adds one rowid and one packed row in the same order, so ids and rows stay index for
// index. The count returned falls short of limit when the statement has no more rows or stopped on
// an error; the caller tells these apart with failed().
int packRows(SqliteStatement &select, int count, int limit, PackedRows &rows, RowIds &ids)
{
    sqlite3_stmt *const statement = select.handle();
    int packed = 0;
    while (packed < limit && select.step()) {
        ids.push_back(sqlite3_column_int64(statement, 0));
        packRow(statement, count, rows);
        ++packed;
    }
    return packed;
}

namespace {

std::optional<qint64> dataVersionOf(SqliteConnection &db)
{
    auto pragma = db.prepare(QStringLiteral("PRAGMA data_version"));
    if (!pragma || !pragma->step())
        return std::nullopt;
    return pragma->columnInt64(0);
}

// A read transaction around the version and the rows, so both come from one state of the
// file; none is begun inside a transaction already open.
class ReadScope {
public:
    explicit ReadScope(SqliteConnection &db) : mDb(db)
    {
        // BEGIN is issued only in autocommit mode, that is, when no transaction is open. A failed
        // BEGIN leaves mOwn false, and the read then runs without a transaction of its own.
        mOwn = sqlite3_get_autocommit(db.handle()) && db.exec(QStringLiteral("BEGIN"));
    }
    ~ReadScope()
    {
        // Only read: a refused commit of a read loses nothing, and SQLite ends the read itself.
        if (mOwn)
            static_cast<void>(mDb.exec(QStringLiteral("COMMIT")));
    }
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

private:
    SqliteConnection &mDb;
    bool mOwn = false;
};

} // namespace

// Reads the version, the columns and the rows under one read scope. With a where-column, the first
// prepare only serves to list the table's columns. When that column is gone, the WHERE becomes "0"
// and no rows come back, rather than an error. Column 0 of the statement is _rowid_ and is
// skipped.
bool RowSet::readTable(TableRead &read, QString *error) const
{
    ReadScope scope(*mDb);
    const std::optional<qint64> version = dataVersionOf(*mDb);
    const QString all = QStringLiteral("SELECT _rowid_, * FROM ") + quoteIdentifier(mTable);
    // A failed version read leaves select null, so the error path below reports it.
    auto select = version ? mDb->prepare(all) : nullptr;
    if (select && !mWhereColumn.isEmpty()) {
        bool known = false;
        for (int c = 1; c < select->columnCount(); ++c)
            known = known || select->columnName(c).compare(mWhereColumn, Qt::CaseInsensitive) == 0;
        select = mDb->prepare(all + QStringLiteral(" WHERE ") + (known ? quoteIdentifier(mWhereColumn) + QStringLiteral(" = ?") : QStringLiteral("0")));
        if (select && known)
            select->bindText(1, mWhereValue);
    }
    if (!select) {
        if (error)
            *error = mDb->lastError();
        return false;
    }
    // Dereferencing version is sound here because select is non-null only when the version was
    // read.
    read.dataVersion = *version;
    for (int c = 1; c < select->columnCount(); ++c) {
        const QString type = select->columnDeclaredType(c);
        read.columns.append({select->columnName(c), type, valueKindOf(type)});
    }
    // complete is true only when the statement ran out before the limit. Exactly limit rows counts
    // as incomplete, even if no row follows.
    read.complete = packRows(*select, int(read.columns.size()), read.limit, read.rows, read.ids) < read.limit;
    // step() stops on an error as well as at the end; failed() tells the two apart.
    if (select->failed()) {
        if (error)
            *error = mDb->lastError();
        return false;
    }
    return true;
}

// On success the read replaces the columns, rows and ids wholesale and marks the data as not
// outdated. The search mask is rebuilt for the new column count. Callers then recompile the filter
// and rebuild mVisible.
bool RowSet::loadAll(QString *error, int limit)
{
    // Read into fresh storage; the rows shown so far stay whole until the read succeeded.
    TableRead read;
    read.limit = limit;
    if (!readTable(read, error))
        return false;
    mColumns = std::move(read.columns);
    mRows = std::move(read.rows);
    mIds = std::move(read.ids);
    mDataVersion = read.dataVersion;
    mOutdated = false;
    // While mLoading is set, refresh and append refuse, and openCopyOf refuses to copy this view.
    mLoading = !read.complete;
    if (mLoading)
        mRows.fitLastBlock(); // the rest arrives in blocks of its own
    rebuildSearchMask();
    return true;
}

// Compares a fresh read with the stored rows cell by cell: the same column names in order, the
// same ids, and the same bytes and NULLs. Declared types are not compared. A row added, removed or
// moved counts as a change.
bool RowSet::holdsSameRows(const TableRead &read) const
{
    if (read.columns.size() != mColumns.size() || read.rows.size() != mRows.size() || read.ids.size() != mIds.size())
        return false;
    for (qsizetype c = 0; c < mColumns.size(); ++c) {
        if (read.columns.at(c).name != mColumns.at(c).name)
            return false;
    }
    const int count = columnCount();
    PackedRows::Scratch scratch;
    for (int r = 0; r < mRows.size(); ++r) {
        if (read.ids[size_t(r)] != mIds[size_t(r)])
            return false;
        bool same = true;
        mRows.forEachCell(r, count, [&](int c, const PackedRows::Cell &cell) {
            if (same && read.rows.cell(r, c, scratch) != cell)
                same = false;
        });
        if (!same)
            return false;
    }
    return true;
}

QString RowSet::changedElsewhere()
{
    if (!mDb)
        return {};
    const std::optional<qint64> version = dataVersionOf(*mDb);
    if (!version)
        return mDb->lastError();
    if (*version == mDataVersion)
        return {};
    // The version covers the whole file: whether this table changed shows only in its rows.
    TableRead read;
    QString error;
    if (!readTable(read, &error))
        return error;
    // mOutdated records the mismatch.
    mOutdated = !holdsSameRows(read);
    if (mOutdated)
        return QStringLiteral("表 %1 在读取后已被其他程序修改，未写入任何数据。\n请先刷新表格。").arg(mTable);
    mDataVersion = read.dataVersion;
    return {};
}

// Copies another view's table, rows and ids, but not its edit. This view's own filter text and
// search stay, and are recompiled and reapplied over the copied columns. A view that is still
// loading is not copied, because its rows are not all there.
bool RowSet::openCopyOf(const RowSet &other)
{
    close();
    if (!other.isOpen() || !other.mDb || other.mLoading)
        return false;
    mDb = other.mDb;
    mTable = other.mTable;
    mWhereColumn = other.mWhereColumn;
    mWhereValue = other.mWhereValue;
    mColumns = other.mColumns;
    mRows = other.mRows;
    mIds = other.mIds;
    mDataVersion = other.mDataVersion;
    rebuildSearchMask();
    compileFilter(nullptr);
    setState(State::Browse);
    rebuildVisible();
    mCurrent = mVisible.empty() ? -1 : 0;
    emit columnsReset();
    emit currentRowChanged(mCurrent);
    return true;
}

// Creates a view with the given columns, no rows and no database. Writes then change memory only,
// and rows get their ids from mNextMemoryId.
void RowSet::openMemory(const QList<RowSetColumn> &columns)
{
    close();
    mColumns = columns;
    rebuildSearchMask();
    compileFilter(nullptr);
    setState(State::Browse);
    rebuildVisible();
    emit columnsReset();
}

// Clears all per-table state, but keeps the filter text, the filtered switch and the search, so
// they apply to the next table opened. Signals go out only when something was open, and they are
// sent even while notifications are suspended.
void RowSet::close()
{
    const bool wasOpen = isOpen();
    mDb = nullptr;
    mTable.clear();
    mWhereColumn.clear();
    mWhereValue.clear();
    mColumns.clear();
    mRows.clear();
    mIds.clear();
    mVisible.clear();
    mBuffer.clear();
    mDirty.clear();
    mPendingInsert = false;
    mCondition.reset();
    mConditionColumns.clear();
    mCurrent = -1;
    mState = State::Inactive;
    mLoading = false;
    if (wasOpen) {
        emit columnsReset();
        emit stateChanged(mState);
        emit currentRowChanged(-1);
    }
}

bool RowSet::refresh(QString *error)
{
    // A view without a database has nothing to read again: the call succeeds when the view is
    // open.
    if (!mDb)
        return isOpen();
    if (mLoading) {
        if (error)
            *error = loadingRefusal();
        return false;
    }
    if (!post(error))
        return false; // the edit stays; nothing is dropped silently
    // The current row is found again by its rowid. When that row has gone, the same row number is
    // kept, clamped to the last shown row, or -1 when none is shown.
    const Bookmark keep = bookmark();
    const int keepRow = mCurrent;
    if (mSuspended == 0)
        emit rowsAboutToBeReplaced();
    if (!loadAll(error)) {
        // The old rows are still there, because loadAll reads into fresh storage. Views were told
        // the rows are being replaced, so they are told the replacement is over.
        notifyRowsReplaced();
        return false;
    }
    compileFilter(nullptr);
    rebuildVisible();
    int row = rowOfBookmark(keep);
    if (row < 0)
        row = std::min(keepRow, recordCount() - 1);
    mCurrent = row;
    notifyRowsReplaced();
    emit currentRowChanged(mCurrent);
    return true;
}

// Adds the table row with the given rowid without reading the whole table. A full refresh is taken
// instead in these cases: a subset view, an edit in progress, a rowid not above every stored id
// (it would break rowid order), a row that is missing, or a changed column count.
bool RowSet::addReadRow(qint64 rowid, QString *error)
{
    if (!mDb || !mWhereColumn.isEmpty() || isEditing())
        return refresh(error);
    for (size_t s = 0; s < mIds.size(); ++s) {
        if (mIds[s] >= rowid)
            return refresh(error); // a full read shows it among the stored rows
    }
    auto select = mDb->prepare(QStringLiteral("SELECT _rowid_, * FROM %1 WHERE _rowid_=?").arg(quoteIdentifier(mTable)));
    if (!select) {
        if (error)
            *error = mDb->lastError();
        return false;
    }
    select->bindInt64(1, rowid);
    if (!select->step() || select->columnCount() != columnCount() + 1)
        return refresh(error); // gone again, or the table changed its columns
    packRow(select->handle(), columnCount(), mRows);
    mIds.push_back(rowid);
    const int storage = mRows.size() - 1;
    // A row that the filter or the search hides is stored but neither shown nor announced.
    if (!rowShown(storage))
        return true;
    mVisible.push_back(storage);
    if (mSuspended == 0)
        emit rowsInserted(recordCount() - 1, recordCount() - 1);
    if (mCurrent < 0)
        setCurrentInternal(0);
    return true;
}

// Re-reads the table while keeping an unsaved edit. The buffer, the dirty flags and the row's
// values as read are saved; the edit is cancelled and the table refreshed. The row is then found
// again and the dirty columns are typed in once more. A new row is appended afresh.
bool RowSet::refreshKeepingEdit(QString *error)
{
    if (!isEditing())
        return refresh(error);
    const bool inserting = mState == State::Insert;
    const std::vector<std::optional<QString>> buffer = mBuffer;
    const std::vector<bool> dirty = mDirty;
    const QStringList names = columnNames();
    std::vector<std::optional<QByteArray>> typedOn;
    if (!inserting) {
        // These are the edited row's stored values before the edit, and they are what finds the
        // row again after the refresh.
        mRows.forEachCell(storageOf(mCurrent), columnCount(), [&](int, const PackedRows::Cell &cell) {
            typedOn.push_back(cell ? std::optional<QByteArray>(cell->toByteArray()) : std::nullopt);
        });
    }
    cancel();
    if (!refresh(error))
        return false;
    const auto gone = [error] {
        if (error)
            *error = QStringLiteral("正在编辑的行已被其他程序修改或删除，修改未保存。");
        return false;
    };
    // typedOn, buffer and dirty are indexed by column, so any change in the column list makes them
    // unusable.
    if (columnNames() != names)
        return gone();
    int row = -1;
    if (inserting) {
        if (!append(error))
            return false;
        row = mCurrent;
    } else {
        // The renumbering program may have moved the row: its other values find it. A row
        // that kept its key wins; else the one row whose other values match, if only one does.
        struct Found {
            int sameKey = -1;
            int otherKey = -1;
            int otherKeyMatches = 0;
        } found;
        // ClassID and ClassName act as the key. Each is -1 when the table lacks it; with neither,
        // every column must match and a match counts as keeping its key.
        const int key = columnIndex(QStringLiteral("ClassID"));
        const int className = columnIndex(QStringLiteral("ClassName"));
        PackedRows::Scratch scratch;
        for (int r = 0; r < recordCount() && found.sameKey < 0; ++r) {
            bool same = true;
            bool sameKey = true;
            // Key columns only clear sameKey, while any other column that differs ends the test
            // for that row. A row that matches on the other values but differs in its key counts
            // towards otherKeyMatches.
            for (int c = 0; c < columnCount() && same; ++c) {
                const PackedRows::Cell cell = mRows.cell(storageOf(r), c, scratch);
                const bool equal = cell.has_value() == typedOn[size_t(c)].has_value()
                    && (!cell || *cell == QByteArrayView(*typedOn[size_t(c)]));
                if (c == key || c == className)
                    sameKey = sameKey && equal;
                else
                    same = equal;
            }
            if (!same)
                continue;
            if (sameKey)
                found.sameKey = r;
            else if (++found.otherKeyMatches == 1)
                found.otherKey = r;
        }
        // Two or more rows matching on the other values are ambiguous, and the row counts as gone.
        // For example, a changed key with exactly one row holding the old values gives that row;
        // two such rows give -1.
        row = found.sameKey >= 0 ? found.sameKey : found.otherKeyMatches == 1 ? found.otherKey : -1;
        if (row < 0 || !setCurrentRow(row, error))
            return gone();
    }
    // Only the columns typed before are written again, through setText, so each is checked against
    // its column type anew. Columns not edited keep their refreshed values.
    for (int c = 0; c < columnCount(); ++c) {
        if (!dirty[size_t(c)])
            continue;
        if (buffer[size_t(c)] ? !setText(c, *buffer[size_t(c)], error) : !setNull(c))
            return false;
    }
    return true;
}

// A stored row is shown when the active filter holds for it and the search finds it. Each cell the
// condition reads is decoded into its slot in mConditionCells. Pure-ASCII texts that fit the
// slot's local array are widened into it without allocating; others are decoded into the slot's
// heap string.
bool RowSet::rowShown(int storage) const
{
    const int count = columnCount();
    mConditionCells.resize(size_t(count));
    if (mFiltered && mCondition) {
        // Cells the condition reads, widened without allocating when they are ASCII.
        for (int c : mConditionColumns) {
            ConditionCell &slot = mConditionCells[size_t(c)];
            PackedRows::Scratch scratch;
            const PackedRows::Cell cell = mRows.cell(storage, c, scratch);
            slot.null = !cell.has_value();
            if (!cell) {
                slot.view = QStringView();
                continue;
            }
            const qsizetype n = cell->size();
            // A text too long for the local array is decoded as UTF-8 instead.
            bool ascii = n <= qsizetype(std::size(slot.local));
            for (qsizetype i = 0; ascii && i < n; ++i) {
                const auto byte = quint8(cell->at(i));
                ascii = byte < 0x80;
                slot.local[i] = char16_t(byte);
            }
            if (ascii) {
                slot.view = QStringView(slot.local, n);
            } else {
                slot.heap = QString::fromUtf8(*cell);
                slot.view = slot.heap;
            }
        }
        // Only the slots of mConditionColumns were refreshed for this row, and the condition reads
        // no other columns.
        const bool match = mCondition->matchesRow([&](int c) { return mConditionCells[size_t(c)].view; },
                                                  [&](int c) { return mConditionCells[size_t(c)].null; });
        if (!match)
            return false;
    }
    // With no search text, the filter alone decides.
    return mSearchText.isEmpty() || searchMatches(storage);
}

// Picks the search method once for each search text. The search runs byte by byte when ASCII
// folding gives the same answer as Qt, and folds only when the lower-cased needle holds a letter.
// For example, "1040" has no letter and uses a plain byte search, "Sword" folds, and "Épée" needs
// Qt.
void RowSet::prepareNeedle()
{
    mNeedleBytewise = foldsLikeAscii(mSearchText);
    mNeedle = mNeedleBytewise ? mSearchText.toUtf8().toLower() : QByteArray();
    mNeedleFolds = std::any_of(mNeedle.cbegin(), mNeedle.cend(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool RowSet::searchMatches(int storage) const
{
    // A column is searched when no columns were chosen (mSearchAll) or when the mask marks it.
    const auto searched = [this](int c) { return mSearchAll || mSearchMask[size_t(c)]; };
    if (!mNeedleBytewise) {
        return mRows.anyCell(storage, columnCount(), searched, [this](QByteArrayView cell) {
            // A needle with a non-ASCII case needs each cell decoded for Qt's Unicode comparison,
            // which is the slowest path.
            return QString::fromUtf8(cell).contains(mSearchText, Qt::CaseInsensitive);
        });
    }
    if (mNeedleFolds) {
        return mRows.anyCell(storage, columnCount(), searched,
                             [this](QByteArrayView cell) { return containsFolded(cell, mNeedle); });
    }
    const QByteArrayView needle(mNeedle);
    // With no letter to fold, an exact byte search runs after a quick length test.
    return mRows.anyCell(storage, columnCount(), searched,
                         [needle](QByteArrayView cell) { return cell.size() >= needle.size() && cell.contains(needle); });
}

// Recomputes the map from shown to stored rows. When narrowing, only the rows shown now are
// tested, since no other row can pass; otherwise every stored row is tested. A pending new row is
// not stored yet: the test s < stored leaves it out, and it is added back last, at index stored.
void RowSet::rebuildVisible(bool narrowing)
{
    const int stored = mRows.size();
    if (narrowing) {
        RowMap shown;
        for (int i = 0; i < mVisible.size(); ++i) {
            const int s = mVisible[i];
            if (s < stored && rowShown(s))
                shown.push_back(s);
        }
        mVisible = std::move(shown);
    } else {
        mVisible.clear();
        const bool everything = !(mFiltered && mCondition) && mSearchText.isEmpty();
        // One more than the stored count leaves room for a pending new row.
        mVisible.reserve(stored + 1);
        for (int s = 0; s < stored; ++s) {
            if (everything || rowShown(s))
                mVisible.push_back(s);
        }
    }
    if (mPendingInsert)
        mVisible.push_back(stored);
}

void RowSet::notifyRowsReplaced()
{
    if (mSuspended == 0)
        emit rowsReplaced();
}

void RowSet::setState(State state)
{
    // Only a real change of state is signalled.
    if (mState == state)
        return;
    mState = state;
    if (mSuspended == 0)
        emit stateChanged(state);
}

QString RowSet::text(int row, int column) const
{
    const int storage = storageOf(row);
    // The row under edit shows its buffer, where NULL reads as an empty text. Any other row reads
    // its packed cell.
    if (row == mCurrent && isEditing()) {
        const std::optional<QString> &value = mBuffer[size_t(column)];
        return value.value_or(QString());
    }
    return mRows.text(storage, column);
}

bool RowSet::isNull(int row, int column) const
{
    // Like text, this reads the buffer for the row under edit.
    if (row == mCurrent && isEditing())
        return !mBuffer[size_t(column)].has_value();
    return mRows.isNull(storageOf(row), column);
}

QStringList RowSet::rowTexts(int row) const
{
    QStringList texts;
    for (int c = 0; c < columnCount(); ++c)
        texts << text(row, c);
    return texts;
}

// A row's bookmark is its rowid. A pending new row has no id yet and gives 0.
RowSet::Bookmark RowSet::bookmarkOf(int row) const
{
    const int storage = storageOf(row);
    return storage < mRows.size() ? mIds[size_t(storage)] : 0;
}

int RowSet::rowOfBookmark(Bookmark bookmark) const
{
    // A linear search over the shown rows. The pending new row is skipped, since it has no id.
    for (int i = 0; i < mVisible.size(); ++i) {
        const int storage = mVisible[i];
        if (storage < mRows.size() && mIds[size_t(storage)] == bookmark)
            return int(i);
    }
    return -1;
}

bool RowSet::gotoBookmark(Bookmark bookmark)
{
    const int row = rowOfBookmark(bookmark);
    return row >= 0 && setCurrentRow(row);
}

void RowSet::setCurrentInternal(int row)
{
    if (mCurrent == row)
        return;
    mCurrent = row;
    if (mSuspended == 0)
        emit currentRowChanged(row);
}

// A row out of range is clamped to the first or the last shown row. Moving away from an edit posts
// it first; if posting fails, the current row stays where it was.
bool RowSet::setCurrentRow(int row, QString *error)
{
    if (!isOpen() || mVisible.empty())
        return false;
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == mCurrent)
        return true;
    if (isEditing() && !post(error))
        return false;
    setCurrentInternal(row);
    return true;
}

// Starts an edit of the current row. The buffer takes each cell as text, NULL cells stay nullopt,
// and no column is dirty. When an edit is already running this returns true; with no current row,
// or outside browse and edit, it returns false.
bool RowSet::edit()
{
    if (mState != State::Browse || mCurrent < 0)
        return isEditing();
    const int storage = storageOf(mCurrent);
    mBuffer.assign(size_t(columnCount()), std::nullopt);
    mDirty.assign(size_t(columnCount()), false);
    mRows.forEachCell(storage, columnCount(), [&](int c, PackedRows::Cell cell) {
        if (cell)
            mBuffer[size_t(c)] = QString::fromUtf8(*cell);
    });
    setState(State::Edit);
    return true;
}

bool RowSet::setText(int column, const QString &text, QString *error)
{
    if (column < 0 || column >= columnCount() || mCurrent < 0)
        return false;
    const RowSetColumn &col = mColumns.at(column);
    // The text is checked against the column's declared type first, so a refused value never
    // enters the buffer or starts an edit.
    const CellValue cell = cellValueOf(col.declaredType, text);
    if (cell.refused()) {
        if (error)
            *error = cellRefusalText(col.name, col.declaredType, text);
        return false;
    }
    if (!edit())
        return false;
    std::optional<QString> value;
    // Text kinds keep the text as typed. A Null kind stores NULL, and numbers are kept trimmed.
    if (cell.kind == CellValue::Text)
        value = text;
    else if (cell.kind != CellValue::Null)
        value = text.trimmed(); // bound by the column's kind when posted
    // A value equal to the buffered one does not mark the column dirty, so it is not written.
    if (mBuffer[size_t(column)] != value) {
        mBuffer[size_t(column)] = value;
        mDirty[size_t(column)] = true;
    }
    if (mSuspended == 0)
        emit rowChanged(mCurrent);
    return true;
}

bool RowSet::setNull(int column)
{
    if (column < 0 || column >= columnCount() || !edit())
        return false;
    // The column is marked dirty only when the cell held a value.
    if (mBuffer[size_t(column)].has_value()) {
        mBuffer[size_t(column)].reset();
        mDirty[size_t(column)] = true;
    }
    if (mSuspended == 0)
        emit rowChanged(mCurrent);
    return true;
}

// Adds a pending new row at the end of the shown rows, with an empty buffer. Its storage index is
// mRows.size(), one past the stored rows, and nothing is stored until postInsert.
bool RowSet::append(QString *error)
{
    if (!isOpen())
        return false;
    // Rows still to come would land after the new one.
    if (mLoading) {
        if (error)
            *error = loadingRefusal();
        return false;
    }
    if (isEditing() && !post(error))
        return false;
    mBuffer.assign(size_t(columnCount()), std::nullopt);
    mDirty.assign(size_t(columnCount()), false);
    mPendingInsert = true;
    mVisible.push_back(mRows.size());
    const int row = recordCount() - 1;
    // The new row is complete (insert state, current) before anyone is told about it.
    const int previous = mCurrent;
    mCurrent = row;
    setState(State::Insert);
    if (mSuspended == 0) {
        emit rowsInserted(row, row);
        if (previous != row)
            emit currentRowChanged(row);
    }
    return true;
}

// Writes the buffer into packed storage. A storage index equal to the stored count appends a new
// row; any other index replaces the row there. keep holds each value's UTF-8 bytes while mRows
// reads them.
void RowSet::storeBuffer(int storage)
{
    QList<QByteArray> keep(columnCount());
    auto cellAt = [&](int c) { return view(mBuffer[size_t(c)], keep[c]); };
    if (storage == mRows.size())
        mRows.append(columnCount(), cellAt);
    else
        mRows.replace(storage, columnCount(), cellAt);
}

// A write of a database view: the write lock is taken before the check that the table still
// holds what the view read, so no other program comes between the check and the write.
// Inside a transaction already open (a bulk command's) the check runs there.
class RowSet::WriteScope {
public:
    explicit WriteScope(RowSet &view) : mView(view)
    {
        // A transaction is begun only in autocommit mode. Otherwise the transaction already open
        // is used, and it is committed by whoever opened it.
        if (view.mDb && sqlite3_get_autocommit(view.mDb->handle()))
            mTransaction.emplace(*view.mDb);
    }
    bool ready(QString *error)
    {
        if (!mView.mDb)
            return true;
        // A transaction that failed to begin reports its own error. Otherwise changedElsewhere
        // compares the table with what was read.
        QString reason = mTransaction && !mTransaction->begun() ? mTransaction->error() : mView.changedElsewhere();
        if (reason.isEmpty())
            return true;
        if (error)
            *error = reason;
        return false;
    }
    // Without a transaction of its own, there is nothing to commit here.
    bool commit(QString *error) { return !mTransaction || mTransaction->commit(error); }

private:
    RowSet &mView;
    std::optional<Transaction> mTransaction;
};

// The number shown for a row in undo step names: its ClassID, else its SkillID, else its row
// number counted from 1.
QString RowSet::keyText(int row) const
{
    int key = columnIndex(QStringLiteral("ClassID"));
    if (key < 0)
        key = columnIndex(QStringLiteral("SkillID"));
    if (row < 0 || row >= recordCount())
        return {};
    return key < 0 ? QString::number(row + 1) : text(row, key);
}

// "修改 物品 1040 的 Name": the row by the number the grid shows, then the fields edited.
QString RowSet::editStepName() const
{
    QStringList fields;
    for (int c = 0; c < columnCount(); ++c) {
        if (mDirty[size_t(c)])
            fields << mColumns.at(c).name;
    }
    return QStringLiteral("修改 %1 %2 的 %3").arg(tableCaptionOf(mTable), keyText(mCurrent), fields.join(u'、'));
}

// Writes the edit in order: the check in the write scope, the statement, the commit, and then the
// undo step is kept. Any failure returns before the buffer and state are touched, so the edit can
// still be fixed or cancelled. A new row is named after the insert, once its key text exists.
bool RowSet::post(QString *error)
{
    if (!isEditing())
        return true;
    WriteScope scope(*this);
    if (!scope.ready(error))
        return false; // the edit stays on screen
    const bool inserting = mState == State::Insert;
    std::optional<UndoStep> step;
    if (mDb)
        step.emplace(*mDb, inserting ? QString() : editStepName());
    const bool ok = inserting ? postInsert(error) : postEdit(error);
    if (!ok || !scope.commit(error))
        return false;
    if (step) {
        if (inserting)
            step->setName(QStringLiteral("新增 %1 %2").arg(tableCaptionOf(mTable), keyText(mCurrent)));
        step->keep();
    }
    mBuffer.clear();
    mDirty.clear();
    setState(State::Browse);
    if (mSuspended == 0)
        emit rowChanged(mCurrent);
    return true;
}

// Binds a buffered value as the column takes it: numbers as numbers, text as text. A value
// read from the database that the column would not take now is written back as it was read.
static void bindValue(SqliteStatement &statement, int index, const RowSetColumn &column,
                      const std::optional<QString> &value)
{
    if (!value) {
        statement.bindNull(index);
        return;
    }
    // The column type decides again at write time. For example, "12 " in an INTEGER column binds
    // the number 12, while "abc", refused there, is bound as text.
    const CellValue cell = cellValueOf(column.declaredType, *value);
    switch (cell.kind) {
    case CellValue::Integer:
        statement.bindInt64(index, cell.integer);
        return;
    case CellValue::Real:
        statement.bindDouble(index, cell.real);
        return;
    case CellValue::Null: // spaces in a number column, as read
    case CellValue::Refused:
    case CellValue::Text:
        break;
    }
    statement.bindText(index, *value);
}

bool RowSet::postInsert(QString *error)
{
    // The new row's storage index, one past the stored rows, which is where the pending row was
    // shown.
    const int storage = mRows.size();
    if (mDb) {
        QStringList names, marks;
        QList<int> used;
        for (int c = 0; c < columnCount(); ++c) {
            // Only columns given a value are inserted, so the others take their defaults. With
            // none, the statement is DEFAULT VALUES.
            if (!mBuffer[size_t(c)])
                continue;
            names << quoteIdentifier(mColumns.at(c).name);
            marks << QStringLiteral("?");
            used << c;
        }
        const QString sql = used.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(mTable))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteIdentifier(mTable), names.join(u','), marks.join(u','));
        auto insert = mDb->prepare(sql + QStringLiteral(" RETURNING _rowid_"));
        if (!insert) {
            if (error)
                *error = mDb->lastError();
            return false;
        }
        for (int i = 0; i < used.size(); ++i)
            bindValue(*insert, i + 1, mColumns.at(used.at(i)), mBuffer[size_t(used.at(i))]);
        if (!insert->step()) {
            if (error)
                *error = mDb->lastError();
            return false;
        }
        const qint64 rowid = insert->columnInt64(0);
        // Steps the statement through its remaining results, so it runs to completion.
        while (insert->step()) {
        }
        mPendingInsert = false;
        storeBuffer(storage);
        mIds.push_back(rowid);
        QString ignored;
        // The stored form can differ from the buffer, through defaults or type conversion, so the
        // row is read back. A failed read leaves the buffered values in place.
        readRow(rowid, &ignored);
        return true;
    }
    mPendingInsert = false;
    storeBuffer(storage);
    mIds.push_back(mNextMemoryId++);
    return true;
}

// Updates only the dirty columns, addressed by rowid; with no dirty column, no statement runs.
// RETURNING gives the rowid after the update, and it is kept in mIds so later writes find the row.
bool RowSet::postEdit(QString *error)
{
    const int storage = storageOf(mCurrent);
    QList<int> changed;
    for (int c = 0; c < columnCount(); ++c) {
        if (mDirty[size_t(c)])
            changed << c;
    }
    if (changed.isEmpty())
        return true;
    if (mDb) {
        QStringList sets;
        for (int c : changed)
            sets << quoteIdentifier(mColumns.at(c).name) + QStringLiteral("=?");
        auto update = mDb->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=? RETURNING _rowid_")
                                       .arg(quoteIdentifier(mTable), sets.join(u',')));
        if (!update) {
            if (error)
                *error = mDb->lastError();
            return false;
        }
        for (int i = 0; i < changed.size(); ++i)
            bindValue(*update, i + 1, mColumns.at(changed.at(i)), mBuffer[size_t(changed.at(i))]);
        update->bindInt64(int(changed.size()) + 1, mIds[size_t(storage)]);
        if (!update->step()) {
            // No result row and no error means the rowid matched nothing.
            if (error)
                *error = update->failed() ? mDb->lastError() : QStringLiteral("数据库中已没有这一行");
            return false;
        }
        const qint64 rowid = update->columnInt64(0); // changes when ClassID is the rowid
        while (update->step()) {
        }
        mIds.set(size_t(storage), rowid);
        storeBuffer(storage);
        QString ignored;
        readRow(rowid, &ignored);
        return true;
    }
    storeBuffer(storage);
    return true;
}

// Replaces the stored cells of the row with this rowid by what the database now holds, read as
// UTF-8 text. It returns false when no such row exists. The select has no _rowid_ column, so
// result column c is view column c.
bool RowSet::readRow(qint64 rowid, QString *error)
{
    auto select = mDb->prepare(QStringLiteral("SELECT * FROM %1 WHERE _rowid_=?").arg(quoteIdentifier(mTable)));
    if (!select) {
        *error = mDb->lastError();
        return false;
    }
    select->bindInt64(1, rowid);
    if (!select->step())
        return false;
    // A linear search that takes the first stored row with this id.
    for (size_t s = 0; s < mIds.size(); ++s) {
        if (mIds[s] != rowid)
            continue;
        mRows.replace(int(s), columnCount(), [&](int c) -> PackedRows::Cell {
            if (select->isNull(c))
                return std::nullopt;
            return select->columnUtf8(c);
        });
        break;
    }
    return true;
}

// Drops the buffer. A pending new row is removed from the shown rows with the removal signals, and
// the current row moves up to the last shown row. An edited stored row only needs repainting.
void RowSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = mState == State::Insert;
    mBuffer.clear();
    mDirty.clear();
    if (inserting) {
        mPendingInsert = false;
        const int row = recordCount() - 1;
        if (mSuspended == 0)
            emit rowsAboutToBeRemoved(row, row);
        mVisible.pop_back();
        setState(State::Browse);
        if (mSuspended == 0)
            emit rowsRemoved(row, row);
        setCurrentInternal(std::min(mCurrent, recordCount() - 1));
        return;
    }
    setState(State::Browse);
    if (mSuspended == 0)
        emit rowChanged(mCurrent);
}

// Deletes the given shown rows from the table and from memory, in one write scope and one undo
// step. An edit of a row not being deleted is posted first; an edit of a row being deleted is
// dropped. The row numbers are sorted and de-duplicated, and any out of range are skipped.
bool RowSet::deleteRows(QList<int> rows, QString *error)
{
    if (!isOpen())
        return false;
    if (isEditing()) {
        const int edited = mCurrent; // a new row is the current one until it is posted
        if (!rows.contains(edited)) {
            if (!post(error))
                return false;
        } else {
            // The unsaved new row goes without a statement.
            if (mState == State::Insert)
                rows.removeAll(edited);
            cancel();
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    WriteScope scope(*this);
    if (!scope.ready(error))
        return false;
    std::optional<UndoStep> step;
    if (mDb)
        step.emplace(*mDb, QString());
    std::unique_ptr<SqliteStatement> remove;
    if (mDb) {
        remove = mDb->prepare(QStringLiteral("DELETE FROM %1 WHERE _rowid_=?").arg(quoteIdentifier(mTable)));
        if (!remove) {
            if (error)
                *error = mDb->lastError();
            return false;
        }
    }
    // Last to first, so the earlier row numbers stay valid.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int row = rows.at(i);
        if (row < 0 || row >= recordCount())
            continue;
        const int storage = storageOf(row);
        if (remove) {
            remove->reset();
            remove->bindInt64(1, mIds[size_t(storage)]);
            // The one prepared statement is reset and rebound for each row.
            remove->step();
            if (remove->failed()) {
                if (error)
                    *error = mDb->lastError();
                return false;
            }
        }
        if (mSuspended == 0)
            emit rowsAboutToBeRemoved(row, row);
        // Storage, ids and the shown map drop the row together, so shown and stored indices stay
        // in line.
        mRows.remove(storage);
        mIds.erase(size_t(storage));
        mVisible.removeShownAndStored(row, storage);
        if (mSuspended == 0)
            emit rowsRemoved(row, row);
        // The current row moves up when a row above it went or when it now lies past the end. For
        // example, current 5 with row 2 deleted becomes 4.
        if (mCurrent >= recordCount() || (mCurrent > row))
            mCurrent = std::max(-1, mCurrent - 1);
    }
    // Deleting row 0 while it was current leaves -1 here, so the new first row becomes current.
    if (mCurrent < 0 && recordCount() > 0)
        mCurrent = 0;
    if (mSuspended == 0)
        emit currentRowChanged(mCurrent);
    if (!scope.commit(error))
        return false;
    if (step) {
        step->setName(undoStepName(QStringLiteral("删除"), mTable, step->rowCount()));
        step->keep();
    }
    return true;
}

void RowSet::appendRowTexts(const QStringList &values)
{
    // The views point into values, which lives for the whole call.
    std::vector<QStringView> views(values.cbegin(), values.cend());
    appendRowViews(views);
}

// Appends one row of texts without a database write. All texts are encoded into one reused byte
// buffer and then packed. Cells beyond the given values, and null views, become NULL. The row is
// shown only when the filter and the search let it.
void RowSet::appendRowViews(std::span<const QStringView> values)
{
    const int count = columnCount();
    const size_t given = std::min(values.size(), size_t(count));
    qsizetype room = 0;
    for (size_t c = 0; c < given; ++c)
        room += values[c].size() * 3;
    if (mAppendBytes.size() < room)
        mAppendBytes.resize(room); // only room: the row's bytes are written over it
    char *const out = mAppendBytes.data();
    char *p = out;
    // One {offset, length} pair per column, where a length of -1 marks NULL.
    mAppendCells.assign(size_t(count), {0, -1});
    for (size_t c = 0; c < given; ++c) {
        if (values[c].isNull())
            continue;
        char *const start = p;
        p = writeUtf8(p, values[c]);
        mAppendCells[c] = {start - out, p - start};
    }
    mRows.append(count, [&](int c) -> PackedRows::Cell {
        const auto [start, size] = mAppendCells[size_t(c)];
        if (size < 0)
            return std::nullopt;
        return QByteArrayView(out + start, size);
    });
    mIds.push_back(mNextMemoryId++);
    const int storage = mRows.size() - 1;
    if (!rowShown(storage))
        return;
    mVisible.push_back(storage);
    if (mSuspended == 0)
        emit rowsInserted(recordCount() - 1, recordCount() - 1);
    if (mCurrent < 0)
        setCurrentInternal(0);
}

// Returns each stored row as texts, in storage order regardless of the filter, with NULL as a null
// QString.
QList<QStringList> RowSet::storedRowTexts() const
{
    QList<QStringList> rows;
    rows.reserve(mRows.size());
    for (int s = 0; s < mRows.size(); ++s) {
        QStringList row;
        row.reserve(columnCount());
        mRows.forEachCell(s, columnCount(), [&row](int, const PackedRows::Cell &cell) {
            row << (cell ? QString::fromUtf8(*cell) : QString());
        });
        rows << row;
    }
    return rows;
}

// Replaces all stored rows with the given texts. Null QStrings, and any missing trailing columns,
// become NULL cells. The ids are new memory ids, so bookmarks taken before no longer match. The
// current row keeps its number, clamped to the shown rows.
void RowSet::replaceStoredRows(const QList<QStringList> &rows)
{
    cancel();
    const int keepRow = mCurrent;
    if (mSuspended == 0)
        emit rowsAboutToBeReplaced();
    mRows.clear();
    mIds.clear();
    // cells keeps each row's bytes alive while mRows.append reads them.
    std::vector<QByteArray> cells;
    for (const QStringList &row : rows) {
        cells.assign(size_t(columnCount()), QByteArray());
        for (int c = 0; c < columnCount() && c < row.size(); ++c) {
            if (!row.at(c).isNull())
                cells[size_t(c)] = row.at(c).toUtf8();
        }
        mRows.append(columnCount(), [&](int c) -> PackedRows::Cell {
            if (c >= row.size() || row.at(c).isNull())
                return std::nullopt;
            return QByteArrayView(cells[size_t(c)]);
        });
        mIds.push_back(mNextMemoryId++);
    }
    rebuildVisible();
    mCurrent = std::min(std::max(keepRow, 0), recordCount() - 1);
    notifyRowsReplaced();
    if (mSuspended == 0)
        emit currentRowChanged(mCurrent);
}

// Shows the rows anew after the filter or search changed, keeping the current row when it
// is still shown. Callers post a pending edit first, so no edit moves to another row.
void RowSet::reshow(bool narrowing)
{
    const Bookmark keep = bookmark();
    if (mSuspended == 0)
        emit rowsAboutToBeReplaced();
    rebuildVisible(narrowing);
    // The old current row, when it is still shown. Otherwise the first row, or -1 when none is
    // shown; max works because rowOfBookmark gives -1 for a row it cannot find.
    mCurrent = std::max(rowOfBookmark(keep), mVisible.empty() ? -1 : 0);
    notifyRowsReplaced();
    if (mSuspended == 0)
        emit currentRowChanged(mCurrent);
}

// The text is compiled once as a test before anything changes, so a bad condition leaves both the
// old filter and the edit in place. The rows are shown anew only while the filter is switched on.
bool RowSet::setFilter(const QString &condition, QString *error)
{
    if (isOpen() && !RowCondition::compile(condition, columnNames(), error))
        return false;
    if (!post(error))
        return false;
    mFilterText = condition;
    compileFilter(error);
    if (mFiltered && isOpen())
        reshow();
    return true;
}

bool RowSet::setFiltered(bool on, QString *error)
{
    // Switches the filter on or off without recompiling it. rowShown reads mFiltered.
    if (mFiltered == on)
        return true;
    if (!post(error))
        return false;
    mFiltered = on;
    if (isOpen())
        reshow();
    return true;
}

bool RowSet::setSearch(const QString &text, const QList<int> &columns, QString *error)
{
    if (text == mSearchText && columns == mSearchColumns)
        return true;
    if (!post(error))
        return false;
    // Every row the new text finds holds the old text too, so it is among the rows shown now:
    // those not shown failed the filter or the old search, and have not changed since.
    const bool narrowing = !text.isEmpty() && columns == mSearchColumns && text.contains(mSearchText, Qt::CaseInsensitive);
    // For example, going from "swo" to "Sword" on the same columns narrows. An empty new text, or
    // a change of columns, tests every stored row.
    mSearchText = text;
    mSearchColumns = columns;
    prepareNeedle();
    rebuildSearchMask();
    if (isOpen())
        reshow(narrowing);
    return true;
}

// Sets one flag per column, where an empty column list means every column. Column numbers outside
// the current columns are ignored, so a search kept from another table looks only in the columns
// that exist.
void RowSet::rebuildSearchMask()
{
    mSearchAll = mSearchColumns.isEmpty();
    mSearchMask.assign(size_t(columnCount()), false);
    for (int c : std::as_const(mSearchColumns)) {
        if (c >= 0 && c < columnCount())
            mSearchMask[size_t(c)] = true;
    }
}

void RowSet::suspendNotifications()
{
    // Suspends nest: signals stay held until each suspend is matched by a resume.
    ++mSuspended;
}

void RowSet::resumeNotifications()
{
    // Only the outermost resume sends signals. The held changes were not recorded, so views get a
    // full reset, the state and the current row.
    if (mSuspended > 0 && --mSuspended == 0) {
        emit rowsReplaced();
        emit stateChanged(mState);
        emit currentRowChanged(mCurrent);
    }
}

} // namespace selvin
