// Opening, searching and filtering a large game database, each against the sqlite3 shell
// doing the same reading in the same run; the read of the tables against the floor of stepping
// them in the same process, and the search of a million items against a flat byte scan.

#include "benchdata.h"
#include "benchsupport.h"

#include "common/serverlayout.h"
#include "tables/categories.h"
#include "db/referenceschema.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "main/directoryedit.h"
#include "main/mainwindow.h"
#include "platform/memorytuning.h"
#include "platform/setup.h"
#include "grid/datagrid.h"
#include "tables/tabletab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include "grid/gridview.h"
#include <QAbstractItemView>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string_view>

using namespace selvin;

namespace {

bool generate(const QString &root, int itemRows)
{
    const ServerLayout layout(root);
    QDir().mkpath(QFileInfo(layout.database()).absolutePath());
    if (!createGameDatabase(layout.database(), KeyStyle::IntegerPrimaryKey))
        return false;
    SqliteConnection db;
    bench::require(db.open(layout.database()), "opening the database");
    bench::require(db.exec(QStringLiteral("BEGIN")), "a statement");
    QRandomGenerator random(42);
    const struct {
        GameTable table;
        int rows;
        qint64 base;
    } tables[] = {{GameTable::Item, itemRows, 0},
                  {GameTable::Monster, std::max(1, itemRows / 5), 200000},
                  {GameTable::Skill, std::max(1, itemRows / 50), 100000}};
    for (const auto &t : tables) {
        const QList<ReferenceColumn> &columns = referenceColumns(t.table);
        QStringList marks(columns.size(), QStringLiteral("?"));
        auto insert = db.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tableName(t.table), marks.join(u',')));
        for (int r = 0; r < t.rows; ++r) {
            insert->reset();
            for (int c = 0; c < columns.size(); ++c)
                insert->bind(c + 1, bench::referenceValue(columns.at(c), c, t.base + r, random));
            insert->step();
        }
    }
    return db.exec(QStringLiteral("COMMIT"));
}

QString likeQuery(const RowSet &items, const QList<int> &columns, const QString &text)
{
    QStringList terms;
    for (int c : columns)
        terms << QStringLiteral("\"%1\" LIKE '%%2%'").arg(items.columns().at(c).name, text);
    return QStringLiteral("SELECT count(*) FROM item WHERE ") + terms.join(QStringLiteral(" OR ")) + u';';
}

// The floor of a read: every row of the three tables stepped and every cell taken in its
// own type, nothing kept.
qint64 stepEveryCell(const QString &file)
{
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    qint64 sum = 0;
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        auto select = db.prepare(QStringLiteral("SELECT _rowid_, * FROM ") + tableName(table));
        sqlite3_stmt *statement = select->handle();
        const int count = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < count; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    sum += qint64(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    sum += sqlite3_column_bytes(statement, c) + (sqlite3_column_text(statement, c) != nullptr);
                }
            }
        }
    }
    return sum;
}

// The three tables read into views of our own, as the editor holds them.
bool readEveryTable(const QString &file)
{
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    bool ok = true;
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        RowSet view;
        ok = view.openTable(db, tableName(table)) && ok;
    }
    return ok;
}

bool contains(std::string_view cell, std::string_view needle)
{
#ifdef _WIN32
    return cell.find(needle) != std::string_view::npos;
#else
    return memmem(cell.data(), cell.size(), needle.data(), needle.size()) != nullptr;
#endif
}

// The search of a million items against a flat scan: the shown cells of every row as plain
// bytes, one after another, each row's cells scanned with memmem until one holds the text.
void searchMillion(const QString &dir, const QList<int> &shown)
{
    const QString file = dir + QStringLiteral("/million.db");
    const int rows = bench::sized(1000000, 3000);
    if (!bench::generateItems(file, rows, KeyStyle::IntegerPrimaryKey, [](int r) { return qint64(r); })) {
        std::fprintf(stderr, "could not generate the million items\n");
        return;
    }
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    RowSet items;
    bench::require(items.openTable(db, QStringLiteral("item")), "opening the table");
    std::string flat;
    std::vector<std::pair<size_t, size_t>> cells; // start, size
    std::vector<size_t> rowCells;
    for (int r = 0; r < items.recordCount(); ++r) {
        rowCells.push_back(cells.size());
        items.forEachStoredCell(r, [&](int c, const PackedRows::Cell &cell) {
            if (cell && shown.contains(c)) {
                cells.emplace_back(flat.size(), size_t(cell->size()));
                flat.append(cell->data(), size_t(cell->size()));
            }
        });
    }
    rowCells.push_back(cells.size());
    const auto flatScan = [&](std::string_view needle) {
        int found = 0;
        for (size_t r = 0; r + 1 < rowCells.size(); ++r) {
            for (size_t i = rowCells[r]; i < rowCells[r + 1]; ++i) {
                if (contains(std::string_view(flat).substr(cells[i].first, cells[i].second), needle)) {
                    ++found;
                    break;
                }
            }
        }
        return found;
    };
    int ourFirst = 0, ourSecond = 0, flatFirst = 0, flatSecond = 0;
    const double first = bench::bestOf3([&] { items.setSearch(QString(), shown); }, [&] {
        items.setSearch(QStringLiteral("7"), shown);
        ourFirst = items.recordCount();
    });
    const double second = bench::bestOf3([&] { items.setSearch(QStringLiteral("7"), shown); }, [&] {
        items.setSearch(QStringLiteral("77"), shown);
        ourSecond = items.recordCount();
    });
    const double firstAnchor = bench::bestOf3({}, [&] { flatFirst = flatScan("7"); });
    const double secondAnchor = bench::bestOf3({}, [&] { flatSecond = flatScan("77"); });
    std::printf("search-1m: items=%d rows found: %d then %d (flat scan %d then %d)\n", rows, ourFirst, ourSecond,
                flatFirst, flatSecond);
    bench::printFigure("search-1m-first", first, firstAnchor);
    bench::printFigure("search-1m-narrowed", second, secondAnchor);
}

// Runs the event loop until the window's tables are all read.
void waitForTables(ui::MainWindow &window)
{
    while (window.context().database.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sees the paints of a widget.
class PaintWatch : public QObject {
public:
    std::function<void()> painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted)
            painted();
        return false;
    }
};

// The whole process's resident memory with a generated server's views open and idle, against
// the size of its database file.
void printMemory(const char *name, const QString &file, int itemRows)
{
    // The four open views: the monster table is open twice.
    const double rows = itemRows + 2.0 * std::max(1, itemRows / 5) + std::max(1, itemRows / 50);
    const double resident = bench::residentMegabytes();
    const double fileMb = QFileInfo(file).size() / (1024.0 * 1024.0);
    std::printf("%s: resident=%.1f MB file=%.1f MB bytes-per-row=%.0f\n", name, resident, fileMb,
                resident * 1024 * 1024 / rows);
    bench::printFigure(name, resident, fileMb);
}

// Changing the root of a shown window to a server of a million items: how soon the item grid
// paints its first rows, and the longest the event loop goes without a 10 ms tick, each
// against the whole open in the same run; then the memory of the process holding it, idle.
void openMillion(const QString &dir, const QString &settingsFile, Prompter &prompter)
{
    const QString root = dir + QStringLiteral("/MillionServer");
    const int rows = bench::sized(1000000, 3000);
    if (!generate(root, rows)) {
        std::fprintf(stderr, "could not generate the million server\n");
        return;
    }
    ui::MainWindow window{SettingsStore(settingsFile), prompter};
    window.runStartup();
    window.show();
    waitForTables(window);
    QCoreApplication::processEvents();
    QAbstractItemView *grid = window.tableTab(GameTable::Item)->grid()->tableView();
    QElapsedTimer clock;
    qint64 firstPaint = -1;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    PaintWatch watch;
    watch.painted = [&] {
        if (firstPaint < 0 && clock.isValid() && grid->model()->rowCount() > 0)
            firstPaint = clock.elapsed();
    };
    grid->viewport()->installEventFilter(&watch);
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    clock.start();
    window.rootField()->setText(root);
    waitForTables(window);
    const qint64 full = clock.elapsed();
    longestGap = std::max(longestGap, full - lastTick);
    ticker.stop();
    grid->viewport()->removeEventFilter(&watch);
    std::printf("first-rows: items=%d rows shown=%d first paint after %lld ms of %lld ms\n", rows,
                grid->model()->rowCount(), qlonglong(firstPaint), qlonglong(full));
    bench::printFigure("first-rows", firstPaint / 1000.0, full / 1000.0);
    bench::printFigure("open-block", longestGap / 1000.0, full / 1000.0);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the finished reader
    QCoreApplication::processEvents();
    printMemory("memory-1m", ServerLayout(root).database(), rows);
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBlocksReturnable(); // as the editor does
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    const int rows = bench::itemRowCount();
    std::printf("rows: item=%d monster=%d skill=%d\n", rows, std::max(1, rows / 5), std::max(1, rows / 50));
    if (!generate(root, rows)) {
        std::fprintf(stderr, "could not generate the database\n");
        return 1;
    }
    const QString file = ServerLayout(root).database();
    const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    SettingsStore store(settingsFile);
    WriteDefaultSettings(store);
    SavePath(store, *std::make_unique<TSetup>(), dir.filePath(QStringLiteral("nowhere")));

    // The generated server has no suits file: the window says so, and nobody is there to close a box.
    bench::YesPrompter prompter;
    const double residentBefore = bench::residentMegabytes();
    // Goes before the million server opens, so that its memory is measured alone.
    auto window = std::make_unique<ui::MainWindow>(SettingsStore(settingsFile), prompter);
    window->runStartup(); // Mode becomes 1 on a root without a database
    auto openAll = [&] {
        window->rootField()->setText(root);
        waitForTables(*window);
        QCoreApplication::processEvents(); // the queued caption updates
    };
    const double open = bench::bestOf3([&] { window->rootField()->setText(dir.path()); }, openAll);
    const QByteArray allRows = "select * from item; select * from monster; select * from monster; select * from skill;";
    const double openAnchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {file}, allRows); });
    bench::printFigure("open", open, openAnchor);
    printMemory("memory", file, rows);

    bool read = true;
    const double full = bench::bestOf3({}, [&] { read = readEveryTable(file) && read; });
    qint64 checksum = 0;
    const double floor = bench::bestOf3({}, [&] { checksum += stepEveryCell(file); });
    std::printf("open-floor: tables read=%s checksum=%lld\n", read ? "yes" : "no", qlonglong(checksum));
    bench::printFigure("open-floor", full, floor);

    ui::TableTab *items = window->tableTab(GameTable::Item);
    RowSet &itemRows = items->rows();
    QList<int> shown;
    for (int c = 0; c < itemRows.columnCount(); ++c) {
        if (!items->grid()->isColumnHidden(c))
            shown << c;
    }
    int found = 0;
    // The search the tab runs once typing pauses.
    const double search = bench::bestOf3([&] { itemRows.setSearch(QString(), shown); }, [&] {
        itemRows.setSearch(QStringLiteral("7"), shown);
        found = itemRows.recordCount();
    });
    itemRows.setSearch(QString(), shown);
    const QByteArray like = likeQuery(itemRows, shown, QStringLiteral("7")).toUtf8();
    const double searchAnchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {file}, like); });
    bench::printFigure("search", search, searchAnchor);

    const double category = bench::bestOf3([&] { items->showAll(); }, [&] {
        items->toggleCategory(QStringLiteral("武器"));
        items->toggleCategory(QStringLiteral("头盔"));
        found = itemRows.recordCount();
    });
    const QByteArray where = QStringLiteral("SELECT count(*) FROM item WHERE %1 or %2;")
                                 .arg(itemCategories().at(0).condition, itemCategories().at(1).condition)
                                 .toUtf8();
    const double categoryAnchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {file}, where); });
    bench::printFigure("category", category, categoryAnchor);

    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    returnFreedMemory(); // as the next open does: the window's tables have left the process
    std::printf("memory-1m: resident=%.1f MB once the first window is gone, %.1f MB before it opened\n",
                bench::residentMegabytes(), residentBefore);
    searchMillion(dir.path(), shown);
    openMillion(dir.path(), settingsFile, prompter);
    prompter.tell();
    return found >= 0 ? 0 : 1;
}
