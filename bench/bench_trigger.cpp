// "修改" of the trigger number editor on a trigger file of 50,000 lines, against awk splitting
// the same file around the same section in the same run.

#include "benchsupport.h"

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
    return 0;
}
