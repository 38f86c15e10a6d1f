/*
 * Defines the delete-orphan-drops command, which finds the server root and hands
 * DeleteOrphanDropFiles the monster names, a system clock and the prompter. Whether the core ran
 * and how many files failed become the exit status.
 */
#include "commands.h"
#include "tablesupport.h"

#include "droprates/bulkdrops.h"
#include "platform/clock.h"

namespace selvin::cli {
namespace {

int runDeleteOrphanDrops(Context &context, const CommandLine &)
{
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    // Without the monster table the core refuses and says why.
    const SystemClock clock;
    // The names go in unchecked, unlike in create-empty-drops, so an unreadable table reaches the
    // core as nullopt; the clock gives the core the current time.
    const BulkResult result = DeleteOrphanDropFiles(monsterNames(context), *root, clock, context.prompter);
    return statusOf(result.ran, result.failures);
}

} // namespace

Command deleteOrphanDropsCommand()
{
    return {
        QStringLiteral("delete-orphan-drops"),
        QStringLiteral("move drop files that belong to no monster aside"),
        Command::Shown::Root,
        QString(),
        {},
        0,
        QStringLiteral("Moves the .txt files directly in Mir200\\Envir\\MonItems that belong to no row of\n"
                       "the monster table, and that no #CALL line of a kept drop file names, into\n"
                       "Mir200\\Envir\\MonItemsBack\\删除_<time>\\, made only when a file moves and named\n"
                       "in the closing message. Files in sub-folders stay.\n"),
        {{Success, QStringLiteral("done")},
         {FinishedWithFailures, QStringLiteral("some files could not be moved")},
         {Refused, QStringLiteral("refused (no database)")}},
        QString(),
        runDeleteOrphanDrops,
    };
}

} // namespace selvin::cli
