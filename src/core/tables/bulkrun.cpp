#include "tables/bulkrun.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/transaction.h"
#include "db/undohistory.h"
#include "platform/prompter.h"
#include "platform/setup.h"

#include <QDir>

namespace selvin {

void ProgressTicker::start(int total)
{
    mTotal = total;
    mDone = 0;
    if (mReport)
        mReport(0, total);
}

void ProgressTicker::add(int steps)
{
    const int before = mDone / mEvery;
    mDone += steps;
    if (mReport && mDone / mEvery != before)
        mReport(mDone, mTotal);
}

void ProgressTicker::finish()
{
    mDone = mTotal;
    if (mReport)
        mReport(mTotal, mTotal);
}

QString databaseStoppedRunMessage(const SqliteConnection &db, const QString &reason)
{
    return QStringLiteral("数据库 %1 无法写入：%2\n本次操作的所有修改均已撤销。")
        .arg(QDir::toNativeSeparators(db.file()), reason);
}

namespace {

// The body in the run's transaction; the refusal, empty when committed.
QString writeLocked(TableWork &work, BulkWriter &writer, const BulkBody &body, const QString &undoVerb)
{
    SqliteConnection &db = work.connection;
    UndoStep step(db, QString());
    Transaction transaction(db);
    if (!transaction.begun())
        return databaseStoppedRunMessage(db, transaction.error());
    // Under the lock: another program may have changed the table since the view read it.
    QString refusal = work.view.changedElsewhere();
    if (!refusal.isEmpty())
        return refusal;
    refusal = body(writer);
    if (!refusal.isEmpty())
        return refusal;
    writer.progress.finish();
    QString error;
    if (!transaction.commit(&error))
        return databaseStoppedRunMessage(db, error);
    step.setName(undoStepName(undoVerb, work.view.tableName(), step.rowCount()));
    step.keep();
    return {};
}

// The pending edit of the view is posted before the run reads it; a refused one stops the
// run (told to the user) with nothing changed. True when the view is settled.
bool settlePendingEdit(RowSet &view, Prompter &prompter, QString *failure)
{
    QString reason;
    if (view.post(&reason))
        return true;
    const QString text = QStringLiteral("正在编辑的行无法保存：%1\n请先修改或取消该行的编辑。").arg(reason);
    prompter.message(text, QString(), Prompter::Icon::Warning);
    if (failure)
        *failure = text;
    return false;
}

} // namespace

TableRunResult runBulk(TableWork &work, const BulkRunSteps &steps, const BulkBody &body)
{
    TableRunResult result;
    RowSet &view = work.view;
    // A table still arriving from the reader is not whole yet: nothing runs on half of it.
    if (view.isLoading()) {
        result.failure = RowSet::loadingRefusal();
        work.prompter.message(result.failure, QString(), Prompter::Icon::Warning);
        if (work.logFailure)
            work.logFailure(result.failure);
        return result;
    }
    if (!settlePendingEdit(view, work.prompter, &result.failure)) {
        if (work.logFailure)
            work.logFailure(result.failure);
        return result;
    }
    if (steps.backup)
        result.failure = BackupDatabase(*steps.backup, work.setup.Path, work.clock);

    QString reread;
    QString told;
    if (result.failure.isEmpty()) {
        std::optional<ViewWorkScope> scope;
        if (steps.wholeTable)
            scope.emplace(view, work.table == GameTable::Item ? work.setup.FieldSeach : QString(), work.viewShown);
        ProgressTicker progress(work.progress, steps.progressEvery);
        BulkWriter writer{work.connection, view, progress, {}, {}};
        result.failure = writeLocked(work, writer, body, steps.undoVerb);
        told = writer.toldInstead;
        // The view shows what the file holds, the run kept or not, before the user is told.
        if (scope)
            reread = scope->finish();
        else if (!work.viewShown)
            view.forgetReadVersion();
        else if (writer.addedRow && result.failure.isEmpty())
            view.addReadRow(*writer.addedRow, &reread);
        else
            view.refresh(&reread);
    }
    result.done = result.failure.isEmpty();
    if (!result.done) {
        work.prompter.message(told.isEmpty() ? result.failure : told, QString(), Prompter::Icon::Warning);
        if (work.logFailure)
            work.logFailure(result.failure);
    }
    if (!reread.isEmpty())
        work.prompter.message(rereadFailedText(reread), QString(), Prompter::Icon::Warning);
    return result;
}

} // namespace selvin
