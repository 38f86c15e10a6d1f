// Opening, searching and filtering a large game database, each against the sqlite3 shell
// doing the same reading in the same run.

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
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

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
    ui::MainWindow window{SettingsStore(settingsFile), prompter};
    window.runStartup(); // Mode becomes 1 on a root without a database
    auto openAll = [&] {
        window.rootField()->setText(root);
        QCoreApplication::processEvents(); // the queued caption updates
    };
    const double open = bench::bestOf3([&] { window.rootField()->setText(dir.path()); }, openAll);
    const QByteArray allRows = "select * from item; select * from monster; select * from monster; select * from skill;";
    const double openAnchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {file}, allRows); });
    bench::printFigure("open", open, openAnchor);
    const double rss = bench::residentMegabytes();
    const double fileMb = QFileInfo(file).size() / (1024.0 * 1024.0);
    // Per row of the four open views (the monster table is open twice).
    const double viewRows = rows + 2.0 * std::max(1, rows / 5) + std::max(1, rows / 50);
    std::printf("memory: ours=%.1f file=%.1f ratio=%.3f bytes-per-row=%.0f\n", rss, fileMb, rss / fileMb,
                rss * 1024 * 1024 / viewRows);

    ui::TableTab *items = window.tableTab(GameTable::Item);
    RowSet &itemRows = items->rows();
    QList<int> shown;
    for (int c = 0; c < itemRows.columnCount(); ++c) {
        if (!items->grid()->isColumnHidden(c))
            shown << c;
    }
    int found = 0;
    const double search = bench::bestOf3([&] { emit items->grid()->searchTextChanged(QString()); }, [&] {
        emit items->grid()->searchTextChanged(QStringLiteral("7"));
        found = itemRows.recordCount();
    });
    emit items->grid()->searchTextChanged(QString());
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
    prompter.tell();
    return found >= 0 ? 0 : 1;
}
