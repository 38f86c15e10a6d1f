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
    const int rows = bench::itemRowCount();
    std::printf("rows: item=%d\n", rows);
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    // ClassID rows-1 down to 0: every new number is held by a later row, so every row is
    // written twice (parked, then numbered).
    if (!bench::generateItems(pristine, rows, KeyStyle::UniqueBesideRowid, [rows](int r) { return qint64(rows - 1 - r); })) {
        std::fprintf(stderr, "could not generate the database\n");
        return 1;
    }
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    const QString file = ServerLayout(root).database();
    QDir().mkpath(QFileInfo(file).absolutePath());

    TSetup setup;
    setup.Path = root;
    const SystemClock clock;
    bench::YesPrompter prompter;
    // The connection outlives the history, which detaches from it when it goes.
    std::unique_ptr<SqliteConnection> connection;
    std::unique_ptr<UndoHistory> history;
    std::unique_ptr<RowSet> view;
    auto openView = [&](bool recording) {
        view.reset();
        history.reset();
        connection.reset();
        QDir(root + QStringLiteral("/Mud2/DB/Back")).removeRecursively();
        bench::copyOver(pristine, file);
        connection = std::make_unique<SqliteConnection>();
        bench::require(connection->open(file), "opening the database");
        view = std::make_unique<RowSet>(QStringLiteral("UniStdItems"));
        bench::require(view->openTable(*connection, QStringLiteral("item")), "opening the table");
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
    const double plain = bench::bestOf3([&] { openView(false); }, renumber);
    const double recorded = bench::bestOf3([&] { openView(true); }, renumber);
    bench::require(history->stepCount() == 1, "recording the renumbering");
    const qsizetype bytes = history->step(0).memoryBytes();
    const qsizetype changed = history->step(0).rowCount();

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
    bench::require(first && first->step() && first->columnInt64(0) == rows - 1, "the numbers back as they were");

    bench::printFigure("undo", undo, recorded);
    bench::printFigure("undo-recording", recorded, plain);
    std::printf("step: %lld rows, %lld bytes, %.1f bytes a row\n", static_cast<long long>(changed),
                static_cast<long long>(bytes), changed ? double(bytes) / double(changed) : 0.0);
    return 0;
}
