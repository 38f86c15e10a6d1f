// Loading and saving a large suits file, against the sqlite3 shell reading and writing the
// same bytes in the same run.

#include "benchsupport.h"

#include "common/serverlayout.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "platform/clock.h"
#include "platform/setup.h"
#include "platform/textfile.h"
#include "suits/suitsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace selvin;

namespace {

// Builds the suits file's lines from a fixed seed, so every run writes the same bytes: a
// [SuiteItems] header with the count, then one [n] section per suit. Each section has 17 UseItems
// slots, about a third of them NULL (bounded(3) == 0) and the rest four-character names, plus 40
// Attribute values where positions 15 to 30 are 0 or 1 and the others are below 500. Every list
// ends with a comma.
QStringList generate(int suits)
{
    QRandomGenerator random(11);
    QStringList lines = {QStringLiteral("[SuiteItems]"), QStringLiteral("Count=%1").arg(suits), QString()};
    for (int s = 0; s < suits; ++s) {
        QString items;
        for (int slot = 0; slot < 17; ++slot)
            items += (random.bounded(3) == 0 ? QStringLiteral("NULL") : bench::chineseName(random, 4)) + u',';
        QString attributes;
        for (int pos = 1; pos <= 40; ++pos)
            attributes += QString::number(pos >= 15 && pos <= 30 ? random.bounded(2) : random.bounded(500)) + u',';
        lines << QStringLiteral("[%1]").arg(s) << QStringLiteral("SuiteName=") + bench::chineseName(random, 6)
              << QStringLiteral("ItemColor=215") << QStringLiteral("AbilColor=249") << QStringLiteral("ClientShow=1")
              << QStringLiteral("CalcByPercent=0") << QStringLiteral("Hint=") + bench::chineseName(random, 12)
              << QStringLiteral("UseItems=") + items << QStringLiteral("Attribute=") + attributes
              << QStringLiteral("SkillPlus=%1,1,10,5|%2,2,20,5").arg(random.bounded(200)).arg(random.bounded(200))
              << QString();
    }
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int suits = bench::sized(5000, 300);
    const ServerLayout layout(dir.path());
    // The suits file's folder must exist before the save below can create the file in it.
    QDir().mkpath(QFileInfo(layout.suitsFile()).absolutePath());
    const QString file = layout.suitsFile();
    // Written as GBK, so the load below decodes the same encoding the editor reads.
    if (!TextFile(generate(suits), TextEncoding::Gbk).save(file)) {
        std::fprintf(stderr, "could not write the suits file\n");
        return 1;
    }
    std::printf("suits: %d bytes=%lld\n", suits, QFileInfo(file).size());

    TSetup setup;
    setup.Path = dir.path();
    TSuite suite;
    RowSet table(QStringLiteral("SuitTable"));
    // The suits file loads into suite and table and saves from them, so the reload and save calls
    // below share this state.
    SuitsFile suitsFile(setup, suite, table);
    bench::YesPrompter prompter;
    const SystemClock clock;
    bool ok = true;
    // Load and save as the save button does, backup included.
    const double ours = bench::bestOf3({}, [&] {
        // ok is folded with && across all three runs, so one short load or refused save fails the
        // whole figure; a whole load has exactly one table record per generated suit.
        ok = suitsFile.reload(prompter) && table.recordCount() == suits
             && suitsFile.saveSuitsFile(prompter, clock) == SuitsSaveResult::Saved && ok;
    });
    if (!ok) {
        std::fprintf(stderr, "the suits did not load and save whole\n");
        return 1;
    }
    // The phase split runs after the timed runs, on the file the last save wrote, and times load,
    // table fill and save separately.
    if (qEnvironmentVariableIsSet("SELVIN_BENCH_PHASES")) {
        QElapsedTimer t;
        t.start();
        suitsFile.loadSuitsFile(prompter);
        const double load = t.nsecsElapsed() / 1e9;
        t.restart();
        suitsFile.fillSuitTable();
        const double fill = t.nsecsElapsed() / 1e9;
        t.restart();
        suitsFile.saveSuitsFile(prompter, clock);
        std::printf("phases: load=%.4f fill=%.4f save=%.4f\n", load, fill, t.nsecsElapsed() / 1e9);
    }
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    // The anchor makes sqlite3 read the whole file and write it back out, the same bytes a load
    // and save move.
    const QByteArray script = QStringLiteral("select writefile('%1', readfile('%2'));").arg(copy, file).toUtf8();
    const double anchor = bench::bestOf3({}, [&] { bench::runProcess(QStringLiteral("sqlite3"), {}, script); });
    // Equal sizes show that the shell really copied the file, so its time counts as the work.
    if (QFileInfo(copy).size() != QFileInfo(file).size()) {
        std::fprintf(stderr, "the anchor did not copy the file\n");
        return 1;
    }
    bench::printFigure("suits", ours, anchor);
    return 0;
}
