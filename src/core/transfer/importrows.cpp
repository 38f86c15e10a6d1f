/*
 * Imports pasted text lines as new table rows through prepared INSERT statements. ImportRows
 * rejects DBC text whose first line has the wrong value count, then hands writeRows to runBulk.
 * writeRows splits each line, fills its values into typed cells under a running key and passes
 * them to RowInserter. ImportRows reads the RunOutcome counts only when the run reports done.
 */
#include "transfer/importrows.h"

#include "common/reportfile.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "tables/bulkrun.h"
#include "transfer/importfill.h"
#include "transfer/importtext.h"
#include "platform/prompter.h"
#include "platform/textfile.h"
#include "platform/setup.h"

#include <QLocale>

#include <map>
#include <memory>

namespace selvin {
namespace {

constexpr int kProgressStep = 256;

const QString &reportFileName()
{
    static const QString name = QStringLiteral("导入错误.txt");
    return name;
}

// Adds rows with one prepared statement per set of filled columns (a run of like lines
// uses one), every value bound.
class RowInserter {
public:
    RowInserter(SqliteConnection &db, const RowSet &view) : mDb(db), mView(view) {}

    // False when the database did not take the row; its reason is the connection's last error.
    bool insert(const std::vector<ImportCell> &cells)
    {
        // One character per cell, '1' where the cell is set. For example, cells Unset, Integer,
        // Text give "011", which selects a statement naming only the second and third columns.
        QByteArray mask(qsizetype(cells.size()), '0');
        for (size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].kind != ImportCell::Unset)
                mask[qsizetype(c)] = '1';
        }
        SqliteStatement *statement = statementFor(mask);
        if (!statement)
            return false;
        statement->reset();
        // Placeholders count from 1 and advance only on set cells, matching the column list
        // statementFor built from the same mask.
        int index = 0;
        for (const ImportCell &cell : cells) {
            switch (cell.kind) {
            case ImportCell::Unset:
                continue;
            case ImportCell::Null:
                statement->bindNull(++index);
                break;
            case ImportCell::Integer:
                statement->bindInt64(++index, cell.integer);
                break;
            case ImportCell::Real:
                statement->bindDouble(++index, cell.real);
                break;
            case ImportCell::Text:
                statement->bindText(++index, cell.text);
                break;
            }
        }
        // A false step() is taken as the insert having run; failed() then tells a refused row from
        // a finished one.
        return !statement->step() && !statement->failed();
    }

private:
    SqliteStatement *statementFor(const QByteArray &mask)
    {
        if (mLast && mask == mLastMask)
            return mLast;
        // operator[] inserts a null slot for a new mask. If preparing fails the slot stays null,
        // and the next row with that mask tries to prepare again.
        auto &slot = mStatements[mask];
        if (!slot) {
            QStringList names, marks;
            for (qsizetype c = 0; c < mask.size(); ++c) {
                if (mask.at(c) != '1')
                    continue;
                names << quoteIdentifier(mView.columns().at(c).name);
                marks << QStringLiteral("?");
            }
            const QString table = quoteIdentifier(mView.tableName());
            // With no set cell there is no column list to write, so the row takes every column's
            // default.
            slot = mDb.prepare(names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(table, names.join(u','), marks.join(u',')));
            if (!slot)
                return nullptr;
        }
        mLastMask = mask;
        mLast = slot.get();
        return mLast;
    }

    SqliteConnection &mDb;
    const RowSet &mView;
    std::map<QByteArray, std::unique_ptr<SqliteStatement>> mStatements;
    QByteArray mLastMask;
    SqliteStatement *mLast = nullptr;
};

// The key of the first imported row: after the view's last row, or the table's base.
qint64 firstKey(const RowSet &view, GameTable table, bool emptied)
{
    const qint64 base = numberingOf(table).base;
    const int key = view.columnIndex(QStringLiteral("ClassId"));
    // Three cases fall back to the base: the table was just emptied, the view has no ClassId
    // column, or the view holds no rows.
    if (emptied || key < 0 || view.recordCount() == 0)
        return base;
    // The last record's ClassId plus one: a last row holding " 5012 " gives 5013. Text that is no
    // number reads as 0 and gives 1.
    return view.text(view.recordCount() - 1, key).trimmed().toLongLong() + 1;
}

struct RunOutcome {
    int imported = 0;
    // Lines fill could not read, plus, for DBC, lines that added report entries. A non-zero count
    // brings the warning after a completed run.
    int dbcFailedLines = 0;
    QStringList report;
    // Each line that added report entries counts once, however many it added; this becomes
    // failedLines.
    int reportedLines = 0;
};

// The rows, inside the run's transaction; the refusal when the database refused one.
QString writeRows(TableWork &work, BulkWriter &writer, const QStringList &lines, ExchangeLayout layout,
                  bool emptyFirst, RunOutcome &out)
{
    RowSet &view = writer.view;
    SqliteConnection &db = writer.connection;
    if (work.table == GameTable::Item && view.isFiltered())
        view.setFiltered(false); // a duplicate filter too; only the category filter comes back
    if (emptyFirst && !db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(view.tableName())))
        return stoppedRunMessage(db, QStringLiteral("表 %1 的清空").arg(view.tableName()));
    qint64 key = firstKey(view, work.table, emptyFirst);
    const QChar separator = layout == ExchangeLayout::DBC ? QChar(u';') : sqliteSeparatorOf(lines);
    const ImportFiller filler(view, work.table, layout);
    RowInserter inserter(db, view);
    std::vector<ImportCell> cells;
    const auto total = int(lines.size());
    writer.progress.start(total);
    // add() sits in the loop step, so skipped blank, header and unreadable lines advance the
    // progress too, and it ends at total.
    for (int i = 0; i < total; ++i, writer.progress.add()) {
        const QString &line = lines.at(i);
        if (isBlankImportLine(line))
            continue;
        const QStringList values = splitImportValues(line, separator);
        if (isHeaderLine(values))
            continue;
        // The report size before fill shows whether this line added entries even when fill
        // succeeds.
        const int reportedBefore = int(out.report.size());
        if (!filler.fill(key, values, i + 1, cells, out.report)) {
            // A line that cannot be read at all is listed, not imported, and takes no key.
            ++out.dbcFailedLines;
            ++out.reportedLines;
            continue;
        }
        // Lines with some bad values are still inserted, counted once as reported and, for DBC, as
        // not imported whole.
        if (out.report.size() > reportedBefore) {
            ++out.reportedLines;
            if (layout == ExchangeLayout::DBC)
                ++out.dbcFailedLines;
        }
        if (!inserter.insert(cells))
            return stoppedRunMessage(db, QStringLiteral("第 %1 行").arg(i + 1));
        // The key moves on only after the row is in, so skipped lines leave no gaps in the
        // numbering.
        ++key;
        ++out.imported;
    }
    return {};
}

} // namespace

bool importTextUsable(const QString &text)
{
    return !isBlankImportLine(text);
}

ImportResult ImportRows(TableWork &work, const QString &text, ExchangeLayout layout, bool emptyFirst,
                        const QString &reportFolder, Shell &shell)
{
    ImportResult result;
    Prompter &prompter = work.prompter;
    const QStringList lines = TextFile::splitLines(text); // CR LF, LF or CR
    // Empty text gives an empty first line, which splits into no values.
    if (layout == ExchangeLayout::DBC
        && splitImportValues(lines.value(0), u';').size() != dbcLayout(work.table).valueCount()) {
        result.failure = dbcFormatMessage(work.table);
        prompter.message(result.failure);
        return result;
    }
    RunOutcome outcome;
    BulkRunSteps steps;
    steps.backup = BackupReason::Import;
    steps.progressEvery = kProgressStep;
    steps.undoVerb = QStringLiteral("导入");
    // The lambda fills outcome by reference; when the run is not done, whatever it counted is
    // dropped.
    const TableRunResult run = runBulk(work, steps, [&](BulkWriter &writer) {
        return writeRows(work, writer, lines, layout, emptyFirst, outcome);
    });
    if (!run.done) {
        result.failure = run.failure;
    } else {
        result.ran = true;
        result.imported = outcome.imported;
        result.failedLines = outcome.reportedLines;
        if (outcome.dbcFailedLines > 0)
            prompter.message(dbcLineFailureMessage(work.table)
                                 + QStringLiteral("\n共 %1 行未能完整导入，详见 %2。")
                                       .arg(QString::number(outcome.dbcFailedLines), reportFileName()),
                             QString(), Prompter::Icon::Warning);
        if (!outcome.report.isEmpty()) {
            result.reportPath = writeReport(reportFolder, reportFileName(), outcome.report, FinalLineBreak::No,
                                            prompter, shell);
            if (result.reportPath.isEmpty())
                result.unwrittenReport = outcome.report;
        }
        prompter.message(QStringLiteral("导入完成！"));
    }
    return result;
}

} // namespace selvin
