// Export of 100,000 item rows in the "SQLite" layout to a Text file, as the editor runs it on
// its open view (the lines built, GBK encoding, the atomic write), against the sqlite3 shell
// writing the same columns of the same file in list mode with ";" between values.

#include "benchdata.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "transfer/exportrows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace selvin;

namespace {

// The shell's script: the columns from ClassType on, in table order.
QByteArray anchorScript(const QString &output)
{
    QStringList names;
    const QList<ReferenceColumn> &columns = referenceColumns(GameTable::Item);
    for (int c = 2; c < columns.size(); ++c)
        names.append(u'"' + columns.at(c).name + u'"');
    return QStringLiteral(".mode list\n.separator \";\"\n.output %1\nSELECT %2 FROM item;\n.output stdout\n")
        .arg(output, names.join(u','))
        .toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rows = bench::itemRowCount();
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    const QString file = ServerLayout(root).database();
    if (!bench::generateItems(file, rows, KeyStyle::IntegerPrimaryKey, [](int r) { return qint64(r); })) {
        std::fprintf(stderr, "could not generate the database\n");
        return 1;
    }
    std::printf("rows: item=%d\n", rows);

    // Ours: the export on the open item view with a grid model over it, as the dialog runs it.
    SqliteConnection connection;
    bench::require(connection.open(file), "opening the database");
    RowSet view(QStringLiteral("UniStdItems"));
    bench::require(view.openTable(connection, QStringLiteral("item")), "opening the table");
    RowSetModel model(&view);
    bench::YesPrompter prompter;
    ExportOptions options;
    options.folder = dir.filePath(QStringLiteral("ours"));
    bool written = true;
    QString ourFile;
    const double ours = bench::bestOf3({}, [&] {
        const ExportResult result = ExportRows(view, options, dir.path(), prompter);
        written = result.written && written;
        ourFile = result.path;
    });

    const QString anchorFile = dir.filePath(QStringLiteral("anchor.txt"));
    const QByteArray script = anchorScript(anchorFile);
    const double anchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {file}, script); });
    bench::printFigure("export", ours, anchor);

    // The same values: our GBK lines against the shell's UTF-8 ones.
    QFile oursIn(ourFile);
    QFile anchorIn(anchorFile);
    if (!oursIn.open(QIODevice::ReadOnly) || !anchorIn.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "an output file is missing\n");
        return 1;
    }
    QStringDecoder gbk("windows-936");
    const QStringList ourLines = QString(gbk.decode(oursIn.readAll())).split(QStringLiteral("\r\n"));
    QStringList anchorLines = QString::fromUtf8(anchorIn.readAll()).split(u'\n');
    if (!anchorLines.isEmpty() && anchorLines.last().isEmpty())
        anchorLines.removeLast();
    qsizetype differing = std::abs(ourLines.size() - anchorLines.size());
    for (qsizetype i = 0; i < std::min(ourLines.size(), anchorLines.size()); ++i)
        differing += ourLines.at(i) != anchorLines.at(i) ? 1 : 0;
    std::printf("file: %.1f MB; lines differing from the anchor: %lld\n", QFileInfo(ourFile).size() / (1024.0 * 1024.0),
                qlonglong(differing));
    return written && differing == 0 ? 0 : 1;
}
