#pragma once

#include "db/packedrows.h"
#include "db/rowids.h"
#include "db/rowmap.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace selvin {

class RowCondition;
class SqliteConnection;

// What a column's declared type lets it hold, by SQLite's affinity rules.
enum class ValueKind { Integer, Real, Numeric, Text, Any };
ValueKind valueKindOf(const QString &declaredType);

struct RowSetColumn {
    QString name;
    QString declaredType;
    ValueKind kind = ValueKind::Any;
};

// Every table view of the editor: a database table read whole ("select * from t") or a
// memory-only table. It holds all rows, the current row and its browse / edit / insert
// state, a row filter given as condition text and a search text; row numbers in its
// interface count the rows as shown (after filter and search). Values go in and out as text.
//
// A database-backed view writes each posted row with one statement, values bound, the row
// located by its rowid; the in-memory row changes only after SQLite accepted the write.
class RowSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64;

    explicit RowSet(const QString &name = QString(), QObject *parent = nullptr);
    ~RowSet() override;

    // --- opening ---
    [[nodiscard]] bool openTable(SqliteConnection &db, const QString &table, QString *error = nullptr);
    // The same for only the rows whose column holds value (compared as SQLite compares it),
    // for work that needs a row or two of a large table; later reads keep to those rows. A
    // table without that column opens with no rows.
    [[nodiscard]] bool openTableWhere(SqliteConnection &db, const QString &table, const QString &column,
                                      const QString &value, QString *error = nullptr);
    // The same reading only the first rows now, for a large table shown at once: the rest
    // comes through appendLoaded from a reader elsewhere, then finishLoading. Until then the
    // view refuses what needs every row (a re-read, a new row, a copy).
    [[nodiscard]] bool openTableFirst(SqliteConnection &db, const QString &table, int firstRows,
                                      QString *error = nullptr);
    bool isLoading() const { return mLoading; }
    qint64 lastReadRowid() const { return mIds.size() ? mIds[mIds.size() - 1] : 0; }
    // Rows read after the last ones held, as the reader packed them; shown at the end when
    // they pass the filter and the search in force. The current row and an edit stay.
    void appendLoaded(PackedRows &&rows, RowIds &&ids);
    void finishLoading() { mLoading = false; }
    // The table's row count, once known: room for them all taken at once.
    void expectRows(qint64 total);
    static QString loadingRefusal();
    void openMemory(const QList<RowSetColumn> &columns);
    // Opens on the same table as an open view, sharing its rows instead of reading them again.
    bool openCopyOf(const RowSet &other);
    void close();
    bool isOpen() const { return mState != State::Inactive; }
    bool isDatabaseBacked() const { return mDb != nullptr; }
    SqliteConnection *database() const { return mDb; }
    const QString &tableName() const { return mTable; }
    // Re-reads the table; the current row stays where it was when it still exists.
    bool refresh(QString *error = nullptr);
    // Rows are written by the rowid read, so a write after another program changed the table
    // (renumbered it, say) could land on other rows. The reason naming the table when another
    // connection changed it since the view read it; empty when it still holds what was read.
    QString changedElsewhere();
    // The last write was refused so; cleared when the table is read again.
    bool isOutdated() const { return mOutdated; }
    // After such a refusal: re-reads the table and puts the pending edit back on the row it was
    // typed on, found again by its values as read (the one keeping its ClassID first), still
    // unposted. False with the reason, the edit dropped, when that row is gone or not shown.
    bool refreshKeepingEdit(QString *error = nullptr);
    // A row this view's connection has just added to the table: read alone and shown where a
    // full read would show it, when that is after every stored row; else the table is re-read.
    bool addReadRow(qint64 rowid, QString *error = nullptr);
    // The view's connection wrote past it and nobody re-reads it now: the next write through
    // it first compares the table with what it holds, as after a change by another program.
    void forgetReadVersion() { mDataVersion = -1; }

    // --- columns ---
    const QList<RowSetColumn> &columns() const { return mColumns; }
    int columnCount() const { return int(mColumns.size()); }
    QStringList columnNames() const;
    int columnIndex(const QString &name) const; // without regard to letter case; -1 if none

    // --- rows as shown ---
    int recordCount() const { return int(mVisible.size()); }
    int totalCount() const { return mRows.size() + (mPendingInsert ? 1 : 0); }
    QString text(int row, int column) const; // NULL reads as empty
    bool isNull(int row, int column) const;
    QStringList rowTexts(int row) const;
    // Visits the stored cells of a shown row in column order without copying them:
    // visit(column, cell), the cell's UTF-8 bytes or nullopt for NULL, valid during the call.
    // For bulk readers; a row being edited or inserted shows its stored values, not the edit.
    template <typename Visit>
    void forEachStoredCell(int row, Visit visit) const
    {
        if (storageOf(row) < mRows.size())
            mRows.forEachCell(storageOf(row), columnCount(), visit);
    }
    Bookmark bookmarkOf(int row) const;
    int rowOfBookmark(Bookmark bookmark) const; // -1 when not shown

    // --- current row ---
    int currentRow() const { return mCurrent; }
    // Moving posts a pending edit first; when that post fails the move does not happen.
    bool setCurrentRow(int row, QString *error = nullptr);
    bool first(QString *error = nullptr) { return setCurrentRow(0, error); }
    bool last(QString *error = nullptr) { return setCurrentRow(recordCount() - 1, error); }
    bool next(QString *error = nullptr) { return setCurrentRow(mCurrent + 1, error); }
    bool prior(QString *error = nullptr) { return setCurrentRow(mCurrent - 1, error); }
    Bookmark bookmark() const { return mCurrent < 0 ? 0 : bookmarkOf(mCurrent); }
    bool gotoBookmark(Bookmark bookmark);
    State state() const { return mState; }
    bool isEditing() const { return mState == State::Edit || mState == State::Insert; }

    // --- editing the current row ---
    bool edit();
    // Puts the current row in edit mode when browsing; refuses a text the column's type
    // cannot take (letters into an INTEGER column) with a reason.
    bool setText(int column, const QString &text, QString *error = nullptr);
    bool setNull(int column);
    // A new empty row at the end of the view, current, in insert mode. A pending edit is
    // posted first; when the database refuses it no row is added.
    bool append(QString *error = nullptr);
    [[nodiscard]] bool post(QString *error = nullptr);
    void cancel();
    // A pending edit of a row that stays is posted first (refused: nothing is deleted); the
    // edit of a row being deleted goes with it.
    bool deleteRows(QList<int> rows, QString *error = nullptr);

    // Memory-only views: rows added by their owner (NULL for a null QString).
    void appendRowTexts(const QStringList &values);
    // The same from views into the owner's texts (NULL for a null view), for owners that add
    // many rows: no copy of each cell is made on the way.
    void appendRowViews(std::span<const QStringView> values);
    // Memory-only views kept whole by their owner (the suits history): every stored row, also
    // those the filter or search hides, in stored order (NULL as a null QString); and all of
    // them replaced by such rows, filter and search kept, the current row at its place.
    QList<QStringList> storedRowTexts() const;
    void replaceStoredRows(const QList<QStringList> &rows);

    // --- filter and search ---
    // Filter and search changes post a pending edit first; when the database refuses it they
    // change nothing and return false with the reason, so no edit lands on another row.
    bool setFilter(const QString &condition, QString *error = nullptr);
    const QString &filter() const { return mFilterText; }
    bool setFiltered(bool on, QString *error = nullptr);
    bool isFiltered() const { return mFiltered; }
    // Shows the rows in which one of the given columns (all when empty) contains the text,
    // letter case ignored. An empty text shows every row.
    bool setSearch(const QString &text, const QList<int> &columns = {}, QString *error = nullptr);
    const QString &searchText() const { return mSearchText; }
    const QList<int> &searchColumns() const { return mSearchColumns; } // empty: every column

    // Bulk work: no notifications until resumed, then one reset.
    void suspendNotifications();
    void resumeNotifications();

signals:
    void columnsReset();               // opened, closed or reopened: columns may differ
    void rowsReplaced();               // the shown rows changed wholesale (filter, search, refresh)
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last); // the rows are still there
    void rowsAboutToBeReplaced();                   // the shown rows are about to change wholesale
    void rowsRemoved(int first, int last);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(selvin::RowSet::State state);

private:
    bool openRead(SqliteConnection &db, const QString &table, QString *error,
                  int limit = std::numeric_limits<int>::max());
    bool loadAll(QString *error, int limit = std::numeric_limits<int>::max());
    struct TableRead;
    class WriteScope;
    bool readTable(TableRead &read, QString *error) const;
    bool holdsSameRows(const TableRead &read) const;
    bool readRow(qint64 rowid, QString *error); // replaces the stored row from the database
    int storageOf(int row) const { return mVisible[row]; }
    bool rowShown(int storage) const;
    // Shows the rows that pass the filter and the search; narrowing looks only at the rows
    // shown now, for a search that can only show fewer of them.
    void rebuildVisible(bool narrowing = false);
    void reshow(bool narrowing = false);
    void prepareNeedle();
    bool searchMatches(int storage) const;
    bool compileFilter(QString *error);
    void rebuildSearchMask();
    void notifyRowsReplaced();
    void setState(State state);
    void setCurrentInternal(int row);
    bool postInsert(QString *error);
    bool postEdit(QString *error);
    void storeBuffer(int storage);

    // The number the grid shows for a row (its ClassID or SkillID), for naming history steps.
    QString keyText(int row) const;
    QString editStepName() const;

    SqliteConnection *mDb = nullptr;
    QString mTable;
    QString mWhereColumn; // rows read: those whose column holds mWhereValue; all when empty
    QString mWhereValue;
    QList<RowSetColumn> mColumns;
    qint64 mDataVersion = 0; // the database's data_version when the rows were read
    bool mOutdated = false;
    bool mLoading = false; // rows still to come through appendLoaded
    PackedRows mRows;
    RowIds mIds;                   // identity per stored row
    RowMap mVisible;               // shown rows -> stored rows (the pending insert is mRows.size())
    qint64 mNextMemoryId = 1;
    int mCurrent = -1;
    State mState = State::Inactive;

    // Edit buffer of the current row while editing or inserting.
    std::vector<std::optional<QString>> mBuffer;
    std::vector<bool> mDirty;
    bool mPendingInsert = false;

    QString mFilterText;
    bool mFiltered = false;
    std::unique_ptr<RowCondition> mCondition;
    QList<int> mConditionColumns;
    struct ConditionCell {
        char16_t local[32];
        QString heap;
        QStringView view;
        bool null = true;
    };
    mutable std::vector<ConditionCell> mConditionCells; // reused for every row tested
    QString mSearchText;
    QList<int> mSearchColumns;
    std::vector<bool> mSearchMask; // mSearchColumns as a lookup
    // The search text prepared once: its UTF-8 bytes, ASCII letters lower-cased, when matching
    // bytes does what Qt's case-insensitive match does; else the text is matched cell by cell.
    QByteArray mNeedle;
    bool mNeedleBytewise = true;
    bool mNeedleFolds = false; // it holds ASCII letters: bytes are compared folded
    bool mSearchAll = true;
    int mSuspended = 0;
    // Room for the cells of the row being appended as UTF-8, reused from row to row.
    QByteArray mAppendBytes;
    std::vector<std::pair<qsizetype, qsizetype>> mAppendCells; // start, size; size -1 is NULL
};

} // namespace selvin
