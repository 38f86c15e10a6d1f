// Import of 100,000 "SQLite" item lines into the emptied item table, as the editor runs it
// on its open view (backup, one transaction, the view re-read), against the sqlite3 shell's
// .import of the same lines into a copy of the same empty table, with the same keys and
// class names.

#include "benchdata.h"
#include "benchview.h"

#include "common/serverlayout.h"
#include "db/referenceschema.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "transfer/importrows.h"
#include "platform/clock.h"
#include "platform/setup.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace selvin;

namespace {

class NoShell final : public Shell {
public:
    bool openInTextEditor(const QString &) override { return true; }
    bool openFolder(const QString &) override { return true; }
    bool openWithSystem(const QString &) override { return true; }
};

// The lines as the "SQLite" export writes them: positions 2 to the last, ";" between.
QString generateLines(int rows)
{
    const QList<ReferenceColumn> &columns = referenceColumns(GameTable::Item);
    QRandomGenerator random(5);
    QString text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 2; c < columns.size(); ++c) {
            if (c > 2)
                text += u';';
            text += bench::referenceValue(columns.at(c), c, r, random).toString();
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

// The shell's import: the lines into a table of their own, then into item with the keys and
// class names the editor gives them, in one transaction.
QByteArray anchorScript(const QString &linesFile)
{
    const QList<ReferenceColumn> &columns = referenceColumns(GameTable::Item);
    QStringList lineColumns, itemColumns;
    for (int c = 2; c < columns.size(); ++c) {
        lineColumns << QStringLiteral("c%1").arg(c);
        itemColumns << quoteIdentifier(columns.at(c).name);
    }
    return QStringLiteral(".separator \";\" \"\\n\"\n"
                          "BEGIN;\n"
                          "CREATE TEMP TABLE lines (%1);\n"
                          ".import --schema temp '%2' lines\n"
                          "INSERT INTO item (ClassID, ClassName, %3) SELECT rowid - 1, 'Item_' || (rowid - 1), %1 "
                          "FROM temp.lines;\n"
                          "COMMIT;\n")
        .arg(lineColumns.join(u','), linesFile, itemColumns.join(u','))
        .toUtf8();
}

qint64 countRows(const QString &file)
{
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    auto count = db.prepare(QStringLiteral("SELECT count(*) FROM item"));
    return count && count->step() ? count->columnInt64(0) : -1;
}

// Rows of ours whose values (and their storage classes) differ from the anchor's row of the same key.
qint64 differingRows(const QString &ours, const QString &anchor)
{
    QStringList differs;
    for (const ReferenceColumn &column : referenceColumns(GameTable::Item)) {
        const QString name = quoteIdentifier(column.name);
        differs << QStringLiteral("a.%1 IS NOT b.%1 OR typeof(a.%1) <> typeof(b.%1)").arg(name);
    }
    SqliteConnection db;
    bench::require(db.open(anchor), "opening the database");
    auto attach = db.prepare(QStringLiteral("ATTACH ?1 AS ours"));
    attach->bindText(1, ours);
    attach->step();
    auto count = db.prepare(QStringLiteral("SELECT count(*) FROM item a JOIN ours.item b ON a.ClassID = b.ClassID WHERE ")
                            + differs.join(QStringLiteral(" OR ")));
    return count && count->step() ? count->columnInt64(0) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::BenchFolder folder;
    const QString linesFile = folder.dir.filePath(QStringLiteral("lines.txt"));
    const int rows = bench::itemRowCount();
    const QString text = generateLines(rows);
    QFile lines(linesFile);
    if (!createGameDatabase(folder.pristine, KeyStyle::IntegerPrimaryKey) || !lines.open(QIODevice::WriteOnly)
        || lines.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "could not generate the database or the lines\n");
        return 1;
    }
    lines.close();
    std::printf("rows: item=%d text=%.1f MB\n", rows, QFileInfo(linesFile).size() / (1024.0 * 1024.0));

    // The editor's state between runs: the connection and the empty item view open, a grid's model on it.
    bench::ItemEditor editor(folder.root, folder.pristine);
    TSetup setup;
    setup.Path = folder.root;
    const SystemClock clock;
    bench::YesPrompter prompter;
    NoShell shell;
    ImportResult result;
    const double ours = bench::bestOf3([&] { editor.reopen(); }, [&] {
        TableWork work{*editor.connection, *editor.view, GameTable::Item, setup, clock, prompter, {}};
        work.viewShown = false; // as the command line runs it: nobody sees the view afterwards
        result = ImportRows(work, text, ExchangeLayout::SQLite, true, folder.dir.path(), shell);
    });
    const QByteArray script = anchorScript(linesFile);
    const double anchor = bench::bestOf3([&] { bench::copyOver(folder.pristine, folder.anchorFile); },
                                         [&] { bench::runProcess(QStringLiteral("sqlite3"), {folder.anchorFile}, script); });
    bench::printFigure("import", ours, anchor);

    const qint64 ourRows = countRows(folder.file);
    const qint64 anchorRows = countRows(folder.anchorFile);
    const qint64 differing = differingRows(folder.file, folder.anchorFile);
    std::printf("rows imported: ours=%lld anchor=%lld failed lines=%d differing from the anchor=%lld\n",
                qlonglong(ourRows), qlonglong(anchorRows), result.failedLines, qlonglong(differing));
    return result.ran && ourRows == rows && anchorRows == rows && result.failedLines == 0 && differing == 0 ? 0 : 1;
}
