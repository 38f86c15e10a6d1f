#include "tables/renumber.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/undohistory.h"
#include "platform/prompter.h"
#include "platform/setup.h"
#include "tables/bulkrun.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace selvin {
namespace {

struct RunRow {
    int viewRow;
    qint64 rowid; // follows ClassID where ClassID is the rowid
};

// The view's ClassID of a row as a number; false when it holds none (empty or not a number).
bool numberOf(const RowSet &view, int row, int column, qint64 *number)
{
    bool ok = false;
    *number = view.text(row, column).toLongLong(&ok);
    return ok;
}

// True when giving the rows their final numbers in view order could meet a number that a
// later row of the run still holds.
bool finalPassCollides(const RowSet &view, const std::vector<RunRow> &rows, int keyColumn, qint64 base)
{
    QHash<qint64, qsizetype> holder;
    holder.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        qint64 number = 0;
        if (numberOf(view, rows[i].viewRow, keyColumn, &number))
            holder.insert(number, qsizetype(i));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto it = holder.constFind(base + qint64(i));
        if (it != holder.cend() && size_t(*it) > i)
            return true;
    }
    return false;
}

// A row of the table that the view hides and that holds one of the new numbers base ..
// base + count - 1, described for the user; empty when there is none. *error on a failed read.
QString hiddenHolder(SqliteConnection &db, const RowSet &view, const std::vector<RunRow> &rows, qint64 base,
                     const QString &nameColumn, qint64 *number, QString *error)
{
    QSet<qint64> inRun;
    inRun.reserve(qsizetype(rows.size()));
    for (const RunRow &row : rows)
        inRun.insert(row.rowid);
    const bool hasName = view.columnIndex(nameColumn) >= 0;
    auto select = db.prepare(QStringLiteral("SELECT _rowid_, \"ClassID\", %1 FROM %2")
                                 .arg(hasName ? quoteIdentifier(nameColumn) : QStringLiteral("NULL"),
                                      quoteIdentifier(view.tableName())));
    if (!select) {
        *error = db.lastError();
        return {};
    }
    const qint64 last = base + qint64(rows.size()) - 1;
    while (select->step()) {
        bool ok = false;
        const QString key = select->columnText(1);
        const qint64 held = key.toLongLong(&ok);
        if (!ok || held < base || held > last || inRun.contains(select->columnInt64(0)))
            continue;
        *number = held;
        return describeRowValues(key, hasName ? select->columnText(2) : QString(), hasName);
    }
    if (select->failed())
        *error = db.lastError();
    return {};
}

// The largest whole ClassID of the table; 0 for an empty table.
bool largestNumber(SqliteConnection &db, const QString &table, qint64 *largest)
{
    auto select = db.prepare(QStringLiteral("SELECT max(CAST(\"ClassID\" AS INTEGER)) FROM ") + quoteIdentifier(table));
    if (!select || !select->step())
        return false;
    *largest = select->columnInt64(0);
    return true;
}

// Writes the run's rows with one reused statement; a row the database refuses stops it with
// the message naming that row.
class RowWriter {
public:
    RowWriter(SqliteConnection &db, const RowSet &view, bool textKey) : mDb(db), mView(view), mTextKey(textKey) {}

    bool prepare(bool withName)
    {
        const QString table = quoteIdentifier(mView.tableName());
        mWithName = withName;
        mUpdate = mDb.prepare(
            withName ? QStringLiteral("UPDATE %1 SET \"ClassID\"=?1, \"ClassName\"=?2 WHERE _rowid_=?3 RETURNING _rowid_")
                           .arg(table)
                     : QStringLiteral("UPDATE %1 SET \"ClassID\"=?1 WHERE _rowid_=?3 RETURNING _rowid_").arg(table));
        if (!mUpdate)
            mFailure = mDb.lastError();
        return mUpdate != nullptr;
    }

    bool write(RunRow &row, qint64 number, const QString &prefix)
    {
        mUpdate->reset();
        if (mTextKey)
            mUpdate->bindText(1, QString::number(number));
        else
            mUpdate->bindInt64(1, number);
        if (mWithName)
            mUpdate->bindText(2, prefix + QString::number(number));
        mUpdate->bindInt64(3, row.rowid);
        if (!mUpdate->step()) {
            mFailure = mUpdate->failed()
                ? stoppedRunMessage(mDb, describeRow(mView, row.viewRow))
                : refusedRunMessage(describeRow(mView, row.viewRow), QStringLiteral("数据库中已没有这一行"));
            return false;
        }
        row.rowid = mUpdate->columnInt64(0);
        while (mUpdate->step()) {
        }
        if (mUpdate->failed()) {
            mFailure = stoppedRunMessage(mDb, describeRow(mView, row.viewRow));
            return false;
        }
        return true;
    }

    const QString &failure() const { return mFailure; }

private:
    SqliteConnection &mDb;
    const RowSet &mView;
    bool mTextKey;
    bool mWithName = false;
    std::unique_ptr<SqliteStatement> mUpdate;
    QString mFailure;
};

// How a run writes its numbers: row i gets base + i, and first parking + i when a later row
// of the run still holds one of the new numbers (parking 0: no first pass).
struct NumberPlan {
    qint64 base = 0;
    QString prefix;
    qint64 parking = 0;
};

// True when ClassID is the table's rowid (a lone INTEGER PRIMARY KEY that has no index of its
// own): its rows then move to a new rowid with their number.
bool keyIsRowid(SqliteConnection &db, const QString &table)
{
    auto columns = db.prepare(QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?1) WHERE pk > 0"));
    auto indexes = db.prepare(QStringLiteral("SELECT count(*) FROM pragma_index_list(?1) WHERE origin = 'pk'"));
    if (!columns || !indexes)
        return false;
    columns->bindText(1, table);
    indexes->bindText(1, table);
    if (!columns->step())
        return false;
    const bool integerKey = columns->columnText(0).compare(QStringLiteral("ClassID"), Qt::CaseInsensitive) == 0
                            && columns->columnText(1) == u"INTEGER";
    return integerKey && !columns->step() && indexes->step() && indexes->columnInt64(0) == 0;
}

// The whole run in a few statements through a temporary map from rowid to new number. False
// when a statement failed or missed a row; the caller then throws the transaction away.
bool writeThroughMap(TableWork &work, const std::vector<RunRow> &rows, const NumberPlan &plan,
                     ProgressTicker &progress)
{
    SqliteConnection &db = work.connection;
    const QString table = quoteIdentifier(work.view.tableName());
    const auto count = qint64(rows.size());
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE renumber_map (rid INTEGER PRIMARY KEY, n INTEGER NOT NULL)")))
        return false;
    auto insert = db.prepare(QStringLiteral("INSERT INTO temp.renumber_map VALUES (?1, ?2)"));
    if (!insert)
        return false;
    for (qint64 i = 0; i < count; ++i, progress.add()) {
        insert->reset();
        insert->bindInt64(1, rows[size_t(i)].rowid);
        insert->bindInt64(2, plan.base + i);
        if (insert->step() || insert->failed())
            return false;
    }
    auto changedAll = [&] { return sqlite3_changes64(db.handle()) == count; };
    QString match = QStringLiteral("m.rid = t._rowid_");
    if (plan.parking > 0) {
        auto park = db.prepare(
            QStringLiteral("UPDATE %1 AS t SET \"ClassID\" = m.n + ?1 FROM temp.renumber_map AS m WHERE %2").arg(table, match));
        if (!park)
            return false;
        park->bindInt64(1, plan.parking - plan.base);
        if (park->step() || park->failed() || !changedAll())
            return false;
        progress.add(int(count));
        // Where ClassID is the rowid the rows now sit at their parking numbers.
        if (keyIsRowid(db, work.view.tableName()))
            match = QStringLiteral("t._rowid_ = m.n + ?2");
    }
    auto number = db.prepare(QStringLiteral("UPDATE %1 AS t SET \"ClassID\" = m.n, \"ClassName\" = ?1 || m.n "
                                            "FROM temp.renumber_map AS m WHERE %2")
                                 .arg(table, match));
    if (!number)
        return false;
    number->bindText(1, plan.prefix);
    if (match.contains(u'?'))
        number->bindInt64(2, plan.parking - plan.base);
    if (number->step() || number->failed() || !changedAll())
        return false;
    progress.add(int(count));
    return db.exec(QStringLiteral("DROP TABLE temp.renumber_map"));
}

// The run one row at a time, each write checked: slower, but it names the row the database
// refuses. The reason told to the user, empty when all rows are written.
QString writeRowByRow(TableWork &work, std::vector<RunRow> &rows, const NumberPlan &plan, bool textKey,
                      ProgressTicker &progress)
{
    RowWriter writer(work.connection, work.view, textKey);
    if (plan.parking > 0) {
        if (!writer.prepare(false))
            return databaseStoppedRunMessage(work.connection, writer.failure());
        for (size_t i = 0; i < rows.size(); ++i, progress.add()) {
            if (!writer.write(rows[i], plan.parking + qint64(i), QString()))
                return writer.failure();
        }
    }
    if (!writer.prepare(true))
        return databaseStoppedRunMessage(work.connection, writer.failure());
    for (size_t i = 0; i < rows.size(); ++i, progress.add()) {
        if (!writer.write(rows[i], plan.base + qint64(i), plan.prefix))
            return writer.failure();
    }
    return {};
}

// Gives the rows their numbers inside the run's transaction; the reason told to the user when
// the run stopped, empty when all rows are written.
QString writeNumbers(TableWork &work, BulkWriter &writer, std::vector<RunRow> &rows, int keyColumn)
{
    const RowSet &view = work.view;
    SqliteConnection &db = work.connection;
    const TableNumbering &numbering = numberingOf(work.table);
    NumberPlan plan{numbering.base, numbering.classPrefix, 0};
    const auto count = int(rows.size());
    if (finalPassCollides(view, rows, keyColumn, numbering.base)) {
        // Park every row of the run above both the old and the new numbers first.
        qint64 largest = 0;
        if (!largestNumber(db, view.tableName(), &largest))
            return databaseStoppedRunMessage(db, db.lastError());
        plan.parking = std::max(largest, numbering.base + count - 1) + 1;
    }
    const int passes = plan.parking > 0 ? 2 : 1;
    writer.progress.start(count * (passes + 1));
    if (!db.exec(QStringLiteral("SAVEPOINT renumber_fast")))
        return databaseStoppedRunMessage(db, db.lastError());
    UndoHistory *history = db.undoHistory();
    const qsizetype recorded = history ? history->recordingMark() : 0;
    if (writeThroughMap(work, rows, plan, writer.progress))
        return db.exec(QStringLiteral("RELEASE renumber_fast")) ? QString() : databaseStoppedRunMessage(db, db.lastError());
    // The database may have thrown the whole transaction away (a full disk, an I/O error).
    const QString reason = db.lastError();
    if (sqlite3_get_autocommit(db.handle()))
        return databaseStoppedRunMessage(db, reason);
    // Something was refused: again row by row, which names the row (or gets through).
    if (!db.exec(QStringLiteral("ROLLBACK TO renumber_fast")) || !db.exec(QStringLiteral("RELEASE renumber_fast")))
        return databaseStoppedRunMessage(db, db.lastError());
    if (history)
        history->rewindRecording(recorded); // the rows rolled back are no part of the step
    writer.progress.start(count * passes);
    return writeRowByRow(work, rows, plan, view.columns().at(keyColumn).kind == ValueKind::Text, writer.progress);
}

// What stops a run before anything is written, told to the user; empty when it may run.
QString refusalBeforeRun(TableWork &work, const std::vector<RunRow> &rows)
{
    const RowSet &view = work.view;
    if (view.columnIndex(QStringLiteral("ClassID")) < 0 || view.columnIndex(QStringLiteral("ClassName")) < 0)
        return QStringLiteral("无法排序：表 %1 缺少 ClassID 或 ClassName 列。").arg(view.tableName());
    // Rows that a filter hides keep their numbers, so none of them may hold a new one.
    if (view.recordCount() == view.totalCount() || rows.empty())
        return {};
    const TableNumbering &numbering = numberingOf(work.table);
    qint64 number = 0;
    QString error;
    const QString holder = hiddenHolder(work.connection, view, rows, numbering.base, nameColumnOf(view), &number, &error);
    if (!error.isEmpty())
        return databaseStoppedRunMessage(work.connection, error);
    if (holder.isEmpty())
        return {};
    return QStringLiteral("无法排序：新编号 %1 已被当前过滤隐藏的 %2 占用。\n"
                          "请先取消过滤再排序，或修改该行的 ClassID。未做任何修改。")
        .arg(QString::number(number), holder);
}

} // namespace

TableRunResult RenumberTable(TableWork &work)
{
    // The backup comes first whatever follows, a refusal included.
    BulkRunSteps steps{BackupReason::Renumber};
    steps.undoVerb = QStringLiteral("排序");
    const TableRunResult result = runBulk(work, steps, [&work](BulkWriter &writer) {
        const RowSet &view = writer.view;
        std::vector<RunRow> rows;
        rows.reserve(size_t(view.recordCount()));
        for (int row = 0; row < view.recordCount(); ++row)
            rows.push_back({row, view.bookmarkOf(row)});
        QString refusal = refusalBeforeRun(work, rows);
        if (refusal.isEmpty() && !rows.empty())
            refusal = writeNumbers(work, writer, rows, view.columnIndex(QStringLiteral("ClassID")));
        return refusal;
    });
    if (result.done)
        work.prompter.message(QStringLiteral("排序完成！"));
    return result;
}

} // namespace selvin
