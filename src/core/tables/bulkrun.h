#pragma once

#include "common/databasebackup.h"
#include "tables/tablework.h"

#include <functional>
#include <optional>

namespace selvin {

// Reports a run's progress every few steps, through the command's progress function.
class ProgressTicker {
public:
    ProgressTicker(const ProgressFn &report, int every) : mReport(report), mEvery(every) {}
    // Starts counting a (next) phase of total steps, reported as 0 of total.
    void start(int total);
    void add(int steps = 1);
    // All steps of the phase done.
    void finish();

private:
    const ProgressFn &mReport;
    int mEvery;
    int mTotal = 0;
    int mDone = 0;
};

// What a run's body writes with: the connection inside the run's write transaction (the view
// already checked against the table), the view, and the run's one progress ticker.
struct BulkWriter {
    SqliteConnection &connection;
    RowSet &view;
    ProgressTicker &progress;
    // A fixed text shown to the user in place of the body's refusal, which then goes only to
    // the log and the result.
    QString toldInstead;
    // The one row the body added, when that is all it changed: the view takes it in instead
    // of reading the table again.
    std::optional<qint64> addedRow;
};

struct BulkRunSteps {
    // The backup the command takes before anything else; none when it takes none.
    std::optional<BackupReason> backup;
    // The command works on the whole table: the search and the item category filter are lifted
    // meanwhile and the view starts at its first row afterwards. Otherwise the view stays as
    // shown and is only re-read, its current row kept.
    bool wholeTable = true;
    int progressEvery = 4096;
    // The command's word in the name of its history step: "排序" names it "排序 物品（100 行）".
    QString undoVerb = QStringLiteral("修改");
};

// The body: writes the command's change; the refusal told to the user when it cannot (the run
// then keeps nothing), empty when all is written.
using BulkBody = std::function<QString(BulkWriter &)>;

// Every bulk table command runs this way: the pending edit settled, the backup, the view set
// for the run, one immediate transaction whose lock is held from the check that the view still
// matches the table until the commit, the body, the commit, then the view re-read (when shown)
// and put back.
// A failure is told to the user as a warning and written to the work's failure log.
TableRunResult runBulk(TableWork &work, const BulkRunSteps &steps, const BulkBody &body);

// The message of a run the database file stopped (read-only, full, locked, damaged): the file,
// its reason, and that nothing of the run was kept.
QString databaseStoppedRunMessage(const SqliteConnection &db, const QString &reason);

} // namespace selvin
