// Renumbering a large item table whose ClassID order runs against the view's order, against
// the sqlite3 shell doing the same renumbering as SQL on a copy of the same file.

#include "benchdata.h"
#include "benchsupport.h"

#include "common/databasebackup.h"
#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "platform/clock.h"
#include "platform/prompter.h"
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
    const QString &root = server.root;

    // Ours: the command on an open item view with a grid model over it, as the command line runs
    // it (the view is not read again at the end: nobody sees it).
    TSetup setup;
    setup.Path = root;
    const SystemClock clock;
    bench::YesPrompter prompter;
    std::unique_ptr<SqliteConnection> connection;
    std::unique_ptr<RowSet> view;
    std::unique_ptr<RowSetModel> model;
    int reports = 0;
    auto openView = [&] {
        model.reset();
        server.reopen(connection, view);
        model = std::make_unique<RowSetModel>(view.get());
    };
    const double ours = bench::bestOf3(openView, [&] {
        TableWork work{*connection, *view, GameTable::Item, setup, clock, prompter, [&](int, int) { ++reports; }};
        work.viewShown = false; // as the command line runs it: nobody sees the view afterwards
        RenumberTable(work);
    });
    auto first = connection->prepare(QStringLiteral("SELECT ClassID FROM item ORDER BY _rowid_ LIMIT 1"));
    if (prompter.last != QStringLiteral("排序完成！") || !first->step() || first->columnInt64(0) != 0) {
        std::fprintf(stderr, "renumbering failed: %s\n", qPrintable(prompter.last));
        return 1;
    }
    const double backup = bench::bestOf3({}, [&] { BackupDatabase(BackupReason::Renumber, root, clock); });

    // Anchor: park every key above the table's range, then the final numbers through a mapping
    // from rowid (the view's order) to the new number; one transaction.
    const QString copy = dir.filePath(QStringLiteral("anchor.db"));
    const QByteArray sql = "BEGIN;"
                           "CREATE TEMP TABLE m(rid INTEGER PRIMARY KEY, n INTEGER);"
                           "INSERT INTO m SELECT _rowid_, row_number() OVER (ORDER BY _rowid_) - 1 FROM item;"
                           "UPDATE item SET ClassID = ClassID + (SELECT max(ClassID) FROM item) + (SELECT count(*) FROM m) + 1;"
                           "UPDATE item SET ClassID = m.n, ClassName = 'Item_' || m.n FROM m WHERE m.rid = item._rowid_;"
                           "COMMIT;";
    const double anchor = bench::bestOf3([&] { bench::copyOver(server.pristine, copy); },
                                         [&] { bench::runProcess(QStringLiteral("/usr/bin/sqlite3"), {copy}, sql); });
    bench::printFigure("renumber", ours, anchor);
    bench::printFigure("renumber-without-backup", ours - backup, anchor);
    std::printf("backup: %.4f s, progress reports per run: %d\n", backup, reports / 3);
    return 0;
}
