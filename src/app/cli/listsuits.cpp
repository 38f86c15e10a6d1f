/*
 * Lists the suits of the server's suits file, or of the file --file names, as one tab-separated
 * line per suit on the command's result stream. runListSuits checks the options and loads the
 * suits through loadSuitsForCommand. It then walks the loaded table row by row. listSuitsCommand
 * describes the command and hands runListSuits over as its run function.
 */
#include "suitsupport.h"

#include "suits/suittable.h"

namespace selvin::cli {
namespace {

int runListSuits(Context &context, const CommandLine &line)
{
    line.once(QStringLiteral("file"));
    QString custom;
    if (!readSuitsFileOption(line, &custom) || !line.ok())
        return line.refuse(context);
    // Set before the load so it is already in force while the load runs; the help states that the
    // load's warnings go to standard error.
    context.prompter.keepOutputForListing();
    SuitsRun run;
    if (!loadSuitsForCommand(context, custom, run, false))
        return Refused;
    QStringList slotTexts;
    for (int row = 0; row < run.table.recordCount(); ++row) {
        // The list is reused across rows and cleared so that each row's slots start from nothing.
        slotTexts.clear();
        // Every column from FirstSlot through LastSlot inclusive, which the help counts as 17. An
        // empty slot still adds an empty text, so slot positions survive the join: slots A, empty,
        // B give "A,,B".
        for (int c = SuitColumn::FirstSlot; c <= SuitColumn::LastSlot; ++c)
            slotTexts << run.table.text(row, c);
        context.out << run.table.text(row, SuitColumn::Number) << u'\t' << run.table.text(row, SuitColumn::Name)
                    << u'\t' << slotTexts.join(u',') << Qt::endl;
    }
    return Success;
}

} // namespace

Command listSuitsCommand()
{
    // The braces fill a Command in order: name, summary, where it is shown, usage, options, an
    // argument count (0 here, 1 for make-demo's DIR), help, exit statuses, extra help and the run
    // function.
    return {
        QStringLiteral("list-suits"),
        QStringLiteral("list the suits: number, name and the 17 item slots"),
        Command::Shown::Root,
        QStringLiteral("[--file PATH]"),
        {suitsFileOption()},
        0,
        QStringLiteral("Prints one line per suit of the suits file (or of --file): its number, a tab,\n"
                       "its name, a tab, and the item names of its 17 slots joined by \",\" (empty\n"
                       "slots empty); the load's warnings go to standard error.\n"),
        {{Success, QStringLiteral("listed")}, {Refused, QStringLiteral("the file is missing or not loaded whole")}},
        QString(),
        runListSuits,
    };
}

} // namespace selvin::cli
