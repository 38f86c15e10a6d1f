// Keyword replace of 20 pairs over the item names of a large table, as the editor runs it on
// its open view (backup, one transaction, the view re-read), against the sqlite3 shell doing
// the same replacements with replace() in one transaction on a copy of the same file.
// Then the drop files that follow renamed monsters: 788 of a folder of 8,000 moved, against
// perl renaming the same files in one process.

#include "benchsupport.h"
#include "benchview.h"

#include "common/databasebackup.h"
#include "common/serverlayout.h"
#include "db/referenceschema.h"
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "platform/clock.h"
#include "platform/setup.h"
#include "droprates/droprename.h"
#include "tables/keywordreplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace selvin;

namespace {

// Item rows with every column of the reference layout: Chinese names, a tenth of them with a
// Latin level suffix (names that need case folding), small numbers elsewhere.
bool generate(const QString &file, int rows)
{
    if (!createGameDatabase(file, KeyStyle::IntegerPrimaryKey))
        return false;
    SqliteConnection db;
    bench::require(db.open(file), "opening the database");
    bench::require(db.exec(QStringLiteral("BEGIN")), "a statement");
    const QList<ReferenceColumn> &columns = referenceColumns(GameTable::Item);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    auto insert = db.prepare(QStringLiteral("INSERT INTO item VALUES (%1)").arg(marks.join(u',')));
    QRandomGenerator random(7);
    for (int r = 0; r < rows; ++r) {
        insert->reset();
        for (int c = 0; c < columns.size(); ++c) {
            const ReferenceColumn &column = columns.at(c);
            const QString type = column.type.toUpper();
            if (c == 0)
                insert->bindInt64(c + 1, r);
            else if (c == 1)
                insert->bindText(c + 1, QStringLiteral("Item_%1").arg(r));
            else if (column.name == u"Name")
                insert->bindText(c + 1, bench::chineseName(random, 2 + random.bounded(4))
                                            + (random.bounded(10) == 0 ? QStringLiteral("(Lv%1)").arg(random.bounded(50))
                                                                       : QString()));
            else if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("TEXT")))
                insert->bindText(c + 1, QString());
            else
                insert->bindInt64(c + 1, random.bounded(100));
        }
        insert->step();
    }
    return db.exec(QStringLiteral("COMMIT"));
}

// Five single syllables (most names hold one of them) and fifteen pairs of syllables.
QList<KeywordPair> benchPairs()
{
    QRandomGenerator random(11);
    QList<KeywordPair> pairs;
    for (int i = 0; i < 20; ++i) {
        const QString keyword = bench::chineseName(random, i < 5 ? 1 : 2);
        pairs.append({keyword, keyword + bench::chineseName(random, 1)});
    }
    return pairs;
}

QString sqlText(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One UPDATE: the first pair whose keyword the name contains (ASCII case ignored) applied.
QByteArray anchorScript(const QList<KeywordPair> &pairs)
{
    QStringList whens;
    QStringList contains;
    for (const KeywordPair &pair : pairs) {
        const QString test = QStringLiteral("instr(lower(Name), lower(%1)) > 0").arg(sqlText(pair.keyword));
        whens << QStringLiteral("WHEN %1 THEN replace(Name, %2, %3)")
                     .arg(test, sqlText(pair.keyword), sqlText(pair.replacement));
        contains << test;
    }
    return QStringLiteral("BEGIN; UPDATE item SET Name = CASE %1 END WHERE %2; COMMIT;")
        .arg(whens.join(u' '), contains.join(QStringLiteral(" OR ")))
        .toUtf8();
}

// The drop-file moves of a monster keyword replace: `total` drop files, the first `moved` of
// them renamed. Each timed run starts from the folder as generated.
double dropFileMoves(const QString &root, int total, int moved, double *anchor)
{
    const QString folder = ServerLayout(root).monItemsFolder();
    QDir().mkpath(folder);
    QList<MonsterRename> renames;
    QByteArray perlList;
    for (int i = 0; i < total; ++i) {
        const QString name = QStringLiteral("怪物%1").arg(i);
        QFile file(QDir(folder).filePath(name + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        file.write("1/10 金币\r\n");
        if (i < moved) {
            renames.append({name, name + QStringLiteral("王")});
            perlList += QDir(folder).filePath(name + QStringLiteral(".txt")).toUtf8() + '\t'
                + QDir(folder).filePath(name + QStringLiteral("王.txt")).toUtf8() + '\n';
        }
    }
    const auto restore = [&] {
        for (const MonsterRename &rename : std::as_const(renames))
            QFile::rename(QDir(folder).filePath(rename.newName + QStringLiteral(".txt")),
                          QDir(folder).filePath(rename.oldName + QStringLiteral(".txt")));
    };
    bool allMoved = true;
    const double ours = bench::bestOf3(restore, [&] { allMoved = moveDropFiles(root, renames).isEmpty() && allMoved; });
    *anchor = bench::bestOf3(restore, [&] {
        bench::runProcess(QStringLiteral("perl"),
                          {QStringLiteral("-ne"), QStringLiteral("chomp; my ($from, $to) = split /\\t/; rename($from, $to) or die;")},
                          perlList);
    });
    restore();
    return allMoved ? ours : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::BenchFolder folder;
    const int rows = bench::itemRowCount();
    if (!generate(folder.pristine, rows) || !bench::copyOver(folder.pristine, folder.file)) {
        std::fprintf(stderr, "could not generate the database\n");
        return 1;
    }
    const QList<KeywordPair> pairs = benchPairs();
    int matched = 0;
    {
        SqliteConnection db;
        bench::require(db.open(folder.pristine), "opening the database");
        auto select = db.prepare(QStringLiteral("SELECT Name FROM item"));
        while (select->step())
            matched += replaceKeyword(select->columnText(0), pairs).has_value() ? 1 : 0;
    }
    std::printf("rows: item=%d renamed=%d pairs=%lld\n", rows, matched, qlonglong(pairs.size()));

    // The editor's state between runs: the connection and the item view open, a grid's model on it.
    bench::ItemEditor editor(folder.root, folder.pristine);
    TSetup setup;
    setup.Path = folder.root;
    const SystemClock clock;
    bench::YesPrompter prompter;
    bool done = true;
    const double ours = bench::bestOf3([&] { editor.reopen(); }, [&] {
        TableWork work{*editor.connection, *editor.view, GameTable::Item, setup, clock, prompter, {}};
        work.viewShown = false; // as the command line runs it: nobody sees the view afterwards
        done = RepItem(work, pairs).done && done;
    });
    const QByteArray script = anchorScript(pairs);
    const double anchor = bench::bestOf3([&] { bench::copyOver(folder.pristine, folder.anchorFile); },
                                         [&] { bench::runProcess(QStringLiteral("sqlite3"), {folder.anchorFile}, script); });
    bench::printFigure("replace-names", ours, anchor);

    // The backup copy alone, which the editor makes before every run.
    const double backup = bench::bestOf3([&] { QDir(ServerLayout(folder.root).backupFolder()).removeRecursively(); },
                                         [&] { BackupDatabase(BackupReason::Keyword, folder.root, clock); });
    std::printf("backup: %.4f s of the run; file=%.1f MB\n", backup, QFileInfo(folder.file).size() / (1024.0 * 1024.0));
    bench::printFigure("replace-names-without-backup", ours - backup, anchor);

    // Both must have given the same names.
    SqliteConnection check;
    bench::require(check.open(folder.anchorFile), "opening the database");
    bench::require(check.exec(QStringLiteral("ATTACH ") + sqlText(folder.file) + QStringLiteral(" AS ours")), "a statement");
    auto differ = check.prepare(QStringLiteral(
        "SELECT count(*) FROM item a JOIN ours.item b ON a.ClassID = b.ClassID WHERE a.Name <> b.Name"));
    const qint64 differing = differ && differ->step() ? differ->columnInt64(0) : -1;
    std::printf("names differing from the anchor: %lld\n", qlonglong(differing));

    const int dropFiles = bench::sized(8000, 80);
    const int movedFiles = bench::sized(788, 8);
    double moveAnchor = 0;
    const double moves = dropFileMoves(folder.root, dropFiles, movedFiles, &moveAnchor);
    std::printf("drop files: %d moved of %d\n", movedFiles, dropFiles);
    bench::printFigure("replace-names-drop-files", moves, moveAnchor);
    return done && differing == 0 && moves >= 0 ? 0 : 1;
}
