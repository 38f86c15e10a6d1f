/*
 * Runs the resave-suits and list-suits commands. Each parses an optional --file PATH and loads the
 * suits through the SuitsRun's SuitsFile into its RowSet, then either saves the file back or
 * prints one line per loaded row. A load for a save of the server's own file takes the server's
 * RootLock first, and the save later receives that same lock, so the read and the write happen
 * under one lock. A load that finds no file, stops early or reports an incomplete table returns
 * false before anything is saved. A summary of dropped entries goes to standard error without
 * refusing.
 */
#include "suitscli.h"

#include "platform/clock.h"
#include "suits/suittable.h"

namespace selvin::cli {

// Accepts exactly two shapes: no arguments at all, or the pair --file and a non-empty path. For
// example "--file" alone, "--file" with an empty path, or any extra argument all return false, and
// customText is written only in the pair case.
bool parseSuitsFileOption(const QStringList &args, QString *customText)
{
    // An empty list leaves customText as the caller set it (empty in openSuits), which selects the
    // server's own suits file.
    if (args.isEmpty())
        return true;
    if (args.size() == 2 && args.at(0) == u"--file" && !args.at(1).isEmpty()) {
        *customText = args.at(1);
        return true;
    }
    return false;
}

// The lock is taken before reload, so the file that is read is the same file a later save writes;
// when the lock cannot be held, the reason is printed and nothing is loaded.
bool loadSuitsForCommand(Context &context, const QString &customText, SuitsRun &run, bool toSave)
{
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return false;
    // Only a save of the server's own file locks the root; a --file run or a list-only run loads
    // with run.lock left unheld.
    if (toSave && customText.isEmpty()) {
        QString why;
        run.lock = RootLock::acquire(*root, &why);
        if (!run.lock.isHeld()) {
            context.err << why << Qt::endl;
            return false;
        }
    }
    // setup.Path and the custom text must be set before reload, because the SuitsFile was built
    // bound to run.setup and reads them from there.
    run.setup.Path = *root;
    run.file.setCustomText(customText);
    QString error;
    const bool loaded = run.file.reload(context.prompter, &error);
    const SuitsLoadReport &report = run.file.report();
    if (!report.found)
        return false; // the missing-file message has been printed
    // A reload that returned false and a report marked incomplete are refused alike, printing the
    // report's reason, since a partial table must not be saved over the file.
    if (!loaded || report.incomplete()) {
        context.err << QStringLiteral("套装表不完整，不保存：") << report.incompleteReason() << Qt::endl;
        return false;
    }
    // Dropped entries are reported on standard error but still let the load succeed.
    if (!report.droppedSummary.isEmpty())
        context.err << report.droppedSummary << Qt::endl;
    return true;
}

// The lock is passed only when held, so a --file save passes nullptr; any result other than Saved
// prints the error text the save filled in and yields Refused.
int saveSuitsForCommand(Context &context, SuitsRun &run)
{
    QString error;
    const SystemClock clock;
    if (run.file.saveSuitsFile(context.prompter, clock, &error, run.lock.isHeld() ? &run.lock : nullptr)
        != SuitsSaveResult::Saved) {
        context.err << error << Qt::endl;
        return Refused;
    }
    return Success;
}

namespace {

const QString kResaveUsage = QStringLiteral("selvin-cli [--root DIR] resave-suits [--file PATH]");
const QString kListUsage = QStringLiteral("selvin-cli [--root DIR] list-suits [--file PATH]");

// Reads [--file PATH] and loads the suits; the exit status when that did not work.
std::optional<int> openSuits(Context &context, const QStringList &args, const QString &usage, SuitsRun &run,
                             bool toSave)
{
    QString custom;
    // Bad option text prints the command's usage through refuse; a failed load has already printed
    // its reason, so it only returns Refused.
    if (!parseSuitsFileOption(args, &custom))
        return refuse(context, usage);
    if (!loadSuitsForCommand(context, custom, run, toSave))
        return Refused;
    // nullopt means go on, since callers treat any returned value as the exit status.
    return std::nullopt;
}

int runResaveSuits(Context &context, const QStringList &args)
{
    // run lives in this frame, so the lock taken while loading is still in it when
    // saveSuitsForCommand passes it to the save.
    SuitsRun run;
    if (const std::optional<int> refused = openSuits(context, args, kResaveUsage, run, true))
        return *refused;
    return saveSuitsForCommand(context, run);
}

int runListSuits(Context &context, const QStringList &args)
{
    context.prompter.keepOutputForListing();
    SuitsRun run;
    if (const std::optional<int> refused = openSuits(context, args, kListUsage, run, false))
        return *refused;
    QStringList slotTexts;
    // For each row this prints the number, a tab, the name, a tab, then the slot columns from
    // FirstSlot to LastSlot inclusive joined by commas; an empty slot leaves an empty field, as in
    // "a,,b".
    for (int row = 0; row < run.table.recordCount(); ++row) {
        // slotTexts is reused for every row, so it must be cleared or earlier rows' slots would be
        // appended.
        slotTexts.clear();
        for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c)
            slotTexts << run.table.text(row, c);
        context.out << run.table.text(row, SuitColumn::Number) << u'\t' << run.table.text(row, SuitColumn::Name)
                    << u'\t' << slotTexts.join(u',') << Qt::endl;
    }
    return Success;
}

} // namespace

// Each entry pairs a command name with its one-line summary, full help built on the usage string,
// and its runner.
QList<Command> suitCommands()
{
    return {
        {QStringLiteral("resave-suits"), QStringLiteral("load the suits file and save it as the suits tab does"),
         kResaveUsage + QStringLiteral("\n\n"
                                       "Loads the suits file below the server root, or the one --file names (a server\n"
                                       "root or a suits file, as the custom-file field of the suits tab), and saves it\n"
                                       "as the save button does: without --file the server's suits file is first copied\n"
                                       "to Mir200/Envir/SuitBack. Exit 0 when saved; 2 when refused (no suits file, a\n"
                                       "value that does not fit, a file that does not decode without loss, a failed\n"
                                       "backup or write, suit sections that [SuiteItems] Count leaves out),\n"
                                       "the file then untouched.\n"),
         runResaveSuits},
        {QStringLiteral("list-suits"), QStringLiteral("list the suits: number, name and the 17 item slots"),
         kListUsage + QStringLiteral("\n\n"
                                     "Prints one line per suit of the suits file (or of --file): its number, a tab,\n"
                                     "its name, a tab, and the item names of its 17 slots joined by \",\" (empty\n"
                                     "slots empty); the load's warnings go to standard error. Exit 0, or 2 when\n"
                                     "the file is missing or not loaded whole.\n"),
         runListSuits},
    };
}

} // namespace selvin::cli
