// "修改" of the trigger number editor on a trigger file of 50,000 lines, against awk splitting
// the same file around the same section in the same run; and the move-trigger command on a
// server of 100,000 items, against the sqlite3 shell's UPDATE of the row and that awk run.

#include "benchdata.h"
#include "benchsupport.h"

#include "common/serverlayout.h"
#include "editors/triggereditor.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace selvin;

namespace {

const int kSections = bench::sized(5000, 500); // ten lines each

QStringList generate()
{
    QRandomGenerator random(7);
    QStringList lines;
    for (int s = 1; s <= kSections; ++s) {
        lines << QStringLiteral("[@StdModeFunc%1]").arg(s) << QStringLiteral("{") << QStringLiteral("#IF")
              << QStringLiteral("CHECKLEVEL %1").arg(random.bounded(100)) << QStringLiteral("#ACT")
              << QStringLiteral("GIVE ") + bench::chineseName(random, 3) + QStringLiteral(" 1")
              << QStringLiteral("SENDMSG 6 ") + bench::chineseName(random, 8) << QStringLiteral("BREAK")
              << QStringLiteral("}") << QString();
    }
    return lines;
}

// The split "修改" makes: lines before the header, the pane and one empty line in place of the
// range up to the next "[@...]" line, then the rest without its trailing empty lines.
const char kAwkSplit[] = R"AWK(
BEGIN { h = toupper(header) }
{
    line = $0; sub(/\r$/, "", line); t = line; gsub(/^[ \t]+|[ \t]+$/, "", t)
    if (state == 0) {
        if (toupper(t) == h) {
            state = 1
            while ((getline p < pane) > 0) { sub(/\r$/, "", p); print p "\r" }
            print "\r"
        } else print line "\r"
        next
    }
    if (state == 1) { if (index(t, "[@") && index(t, "]")) state = 2; else next }
    rest[n++] = line
}
END {
    while (n > 0 && rest[n - 1] ~ /^[ \t]*$/) n--
    for (i = 0; i < n; i++) print rest[i] "\r"
}
)AWK";

// Sections numbered 2, 4, 6 ...: the odd numbers are free to move to.
QStringList evenSections()
{
    QStringList lines = generate();
    for (QString &line : lines) {
        if (line.startsWith(QStringLiteral("[@StdModeFunc")))
            line = QStringLiteral("[@StdModeFunc%1]").arg(line.mid(13).chopped(1).toInt() * 2);
    }
    return lines;
}

// move-trigger as a program, from the start of selvin-cli to its end, against the shell's
// UPDATE of the item's AniCount followed by awk writing the trigger file anew.
bool moveTrigger(const QString &dir, const QString &awkSplit)
{
    const QString root = dir + QStringLiteral("/Mirserver");
    const ServerLayout layout(root);
    const QString pristine = dir + QStringLiteral("/pristine.db");
    const QString pristineScript = dir + QStringLiteral("/pristine-trigger.txt");
    const int rows = bench::itemRowCount();
    const int key = rows / 2;
    const int number = kSections * 552 / 1000 * 2; // an even number: a section of the file
    const TriggerItem item{QStringLiteral("回城石"), 2, number % 256, number / 256};
    const int to = item.aniCount + 1;
    if (!bench::generateItems(pristine, rows, KeyStyle::IntegerPrimaryKey, [](int r) { return qint64(r); }))
        return false;
    {
        SqliteConnection db;
        bench::require(db.open(pristine), "opening the database");
        bench::require(db.exec(QStringLiteral("UPDATE item SET Name='%1', StdMode=2, AniCount=%2, Reserved=%3 WHERE ClassID=%4")
                                   .arg(item.name)
                                   .arg(item.aniCount)
                                   .arg(item.reserved)
                                   .arg(key)),
                       "placing the trigger item");
    }
    QDir().mkpath(QFileInfo(layout.database()).absolutePath());
    QDir().mkpath(QFileInfo(layout.triggerScript()).absolutePath());
    if (!TextFile(evenSections(), TextEncoding::Gbk).save(pristineScript))
        return false;
    const auto fresh = [&] {
        QDir(layout.backupFolder()).removeRecursively();
        bench::copyOver(pristine, layout.database());
        bench::copyOver(pristineScript, layout.triggerScript());
    };

    QString cli = qEnvironmentVariable("SELVIN_BENCH_CLI");
    if (cli.isEmpty())
        cli = QCoreApplication::applicationDirPath() + QStringLiteral("/selvin-cli");
    const QStringList arguments = {QStringLiteral("--root"), root, QStringLiteral("move-trigger"), QStringLiteral("--item"),
                                   QString::number(key), QStringLiteral("--to"), QString::number(to)};
    const double ours = bench::bestOf3(fresh, [&] { bench::runProcess(cli, arguments); });
    QFile written(layout.triggerScript());
    written.open(QIODevice::ReadOnly);
    const QByteArray ourScript = written.readAll();
    written.close();
    SqliteConnection check;
    bench::require(check.open(layout.database()), "opening the database");
    auto aniCount = check.prepare(QStringLiteral("SELECT AniCount FROM item WHERE ClassID=%1").arg(key));
    const bool moved = aniCount->step() && aniCount->columnInt64(0) == to;
    check.close();

    // The anchor's pane: the section as the command shows it, the header moved to the new number.
    fresh();
    TriggerEditor editor;
    editor.setTriggerFile(layout.triggerScript(), root);
    if (!editor.open(item))
        return false;
    const QString paneFile = dir + QStringLiteral("/move-pane.txt");
    bench::require(TextFile(TextFile::splitLines(editor.spinChanged(editor.sectionText(), to)), TextEncoding::Gbk)
                       .save(paneFile),
                   "writing the pane file");
    const QString anchorScript = dir + QStringLiteral("/anchor-trigger.txt");
    const QByteArray update = QStringLiteral("UPDATE item SET AniCount=%1 WHERE ClassID=%2;").arg(to).arg(key).toUtf8();
    const QStringList awkArguments = {QStringLiteral("-v"), QStringLiteral("header=[@StdModeFunc%1]").arg(number),
                                      QStringLiteral("-v"), QStringLiteral("pane=") + paneFile, awkSplit,
                                      layout.triggerScript()};
    const double anchor = bench::bestOf3(fresh, [&] {
        bench::runProcess(QStringLiteral("sqlite3"), {layout.database()}, update);
        QProcess awk;
        awk.setStandardOutputFile(anchorScript);
        awk.start(QStringLiteral("awk"), awkArguments);
        awk.waitForFinished(-1);
    });
    QFile anchorOut(anchorScript);
    anchorOut.open(QIODevice::ReadOnly);
    const bool same = anchorOut.readAll() == ourScript;
    std::printf("move-trigger: items=%d AniCount written=%s same file as awk=%s\n", rows, moved ? "yes" : "no",
                same ? "yes" : "no");
    bench::printFigure("move-trigger", ours, anchor);
    return moved && same;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("QFunction-0.txt"));
    const QStringList lines = generate();
    if (!TextFile(lines, TextEncoding::Gbk).save(file)) {
        std::fprintf(stderr, "could not write the trigger file\n");
        return 1;
    }
    std::printf("trigger: lines=%lld\n", static_cast<long long>(lines.size()));

    // An item a little past the middle of the file: section 2760 of 5000 (AniCount 200, Reserved 10).
    const int section = kSections * 552 / 1000;
    const TriggerItem item{QStringLiteral("回城石"), 2, section % 256, section / 256};
    TriggerEditor editor(file);
    QElapsedTimer opening;
    opening.start();
    const bool opened = editor.open(item);
    std::printf("opening: seconds=%.4f\n", opening.nsecsElapsed() / 1e9);
    QString pane = editor.sectionText() + QStringLiteral("\nSENDMSG 6 新行");
    if (!opened || editor.sectionAsRead().size() != 7) {
        std::fprintf(stderr, "the section was not read\n");
        return 1;
    }
    bench::YesPrompter prompter;
    bool ok = true;
    const double ours = bench::bestOf3({}, [&] {
        ok = editor.modify(pane, item.aniCount, prompter).status == TriggerModifyStatus::Prepared && ok;
    });
    if (!ok) {
        std::fprintf(stderr, "the file was not prepared\n");
        return 1;
    }

    const QString paneFile = dir.filePath(QStringLiteral("pane.txt"));
    bench::require(TextFile(TextFile::splitLines(pane), TextEncoding::Gbk).save(paneFile), "writing the pane file");
    const QStringList awkArguments = {QStringLiteral("-v"), QStringLiteral("header=[@StdModeFunc%1]").arg(section),
                                      QStringLiteral("-v"), QStringLiteral("pane=") + paneFile,
                                      QString::fromLatin1(kAwkSplit), file};
    const double anchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("awk"), awkArguments); });
    // Both sides must make the same file, or the figure compares different work.
    QProcess awk;
    awk.start(QStringLiteral("awk"), awkArguments);
    awk.waitForFinished(-1);
    const QByteArray awkBytes = awk.readAllStandardOutput();
    QFile written(file);
    if (editor.save().status != TriggerSaveStatus::Saved || !written.open(QIODevice::ReadOnly)
        || written.readAll() != awkBytes) {
        std::fprintf(stderr, "awk and the editor made different files\n");
        return 1;
    }
    bench::printFigure("trigger", ours, anchor);
    if (!moveTrigger(dir.path(), QString::fromLatin1(kAwkSplit))) {
        std::fprintf(stderr, "move-trigger did not do the anchor's work\n");
        return 1;
    }
    return 0;
}
