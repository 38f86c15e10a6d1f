// Undoing a renumbering of a large item table against the renumbering itself, both with the
// history recording; also what recording costs the renumbering, and the step's memory.

#include "benchdata.h"
#include "benchsupport.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "db/undohistory.h"
#include "platform/clock.h"
#include "platform/setup.h"
#include "tables/renumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace selvin;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bench::ReversedItemServer server(dir.path());
    const int rows = server.rows;

    TSetup setup;
    setup.Path = server.root;
    const SystemClock clock;
    bench::YesPrompter prompter;
    // The connection outlives the history, which detaches from it when it goes.
    std::unique_ptr<SqliteConnection> connection;
    std::unique_ptr<UndoHistory> history;
    std::unique_ptr<RowSet> view;
    // The history is dropped before reopen destroys the old connection, so it detaches while that
    // connection still exists. A recording run attaches a fresh history whose settle step posts
    // the view, reporting a refusal as text.
    auto openView = [&](bool recording) {
        history.reset();
        server.reopen(connection, view);
        if (recording) {
            history = std::make_unique<UndoHistory>();
            history->attach(*connection);
            history->setSettle([&] { return view->post() ? QString() : QStringLiteral("edit refused"); });
        }
    };
    auto renumber = [&] {
        TableWork work{*connection, *view, GameTable::Item, setup, clock, prompter};
        work.viewShown = false; // as the command line runs it: nobody sees the view afterwards
        bench::require(RenumberTable(work).done, "renumbering");
    };
    // The same renumbering with and without recording gives the recording's cost; only the best of
    // three counts for each.
    const double plain = bench::bestOf3([&] { openView(false); }, renumber);
    const double recorded = bench::bestOf3([&] { openView(true); }, renumber);
    // The history here is the one from the last recorded run, and the renumbering must have made
    // exactly one step.
    bench::require(history->stepCount() == 1, "recording the renumbering");
    const qsizetype bytes = history->step(0).memoryBytes();
    const qsizetype changed = history->step(0).rowCount();

    // Each undo run starts from a freshly recorded renumbering, done in the untimed setup, so only
    // the undo is measured.
    const double undo = bench::bestOf3(
        [&] {
            openView(true);
            renumber();
        },
        [&] {
            const QString refusal = history->undo();
            if (!refusal.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(refusal));
            bench::require(refusal.isEmpty(), "undoing the renumbering");
        });
    auto first = connection->prepare(QStringLiteral("SELECT ClassID FROM item ORDER BY _rowid_ LIMIT 1"));
    // The server stores ClassID rows-1 first and renumbering makes it 0, so after the undo the
    // first row must hold rows-1 again.
    bench::require(first && first->step() && first->columnInt64(0) == rows - 1, "the numbers back as they were");

    bench::printFigure("undo", undo, recorded);
    bench::printFigure("undo-recording", recorded, plain);
    // A step with no changed rows prints 0 bytes a row instead of dividing by zero.
    std::printf("step: %lld rows, %lld bytes, %.1f bytes a row\n", static_cast<long long>(changed),
                static_cast<long long>(bytes), changed ? double(bytes) / double(changed) : 0.0);
    return 0;
}
