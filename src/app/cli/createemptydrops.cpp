/*
 * Defines the create-empty-drops command: runCreateEmptyDrops finds the server root, reads the
 * monster names and hands them to CreateEmptyDropFiles. It then prints any report that could not
 * be written and turns the outcome into an exit status, while createEmptyDropsCommand supplies the
 * name, help text and status table.
 */
#include "commands.h"
#include "tablesupport.h"

#include "droprates/bulkdrops.h"
#include "platform/errorlog.h"

namespace selvin::cli {
namespace {

int runCreateEmptyDrops(Context &context, const CommandLine &)
{
    const std::optional<QString> root = existingRoot(context);
    // The table is read only when a root was found, so a missing root skips the database entirely;
    // either missing piece ends in Refused.
    const std::optional<QStringList> names = root ? monsterNames(context) : std::nullopt;
    if (!names)
        return Refused;
    const BulkResult result =
        CreateEmptyDropFiles(*names, *root, programOutputFolder(), context.prompter, context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    // Refused when the core did not run, else 1 with any failure and 0 with none.
    return statusOf(result.ran, result.failures);
}

} // namespace

Command createEmptyDropsCommand()
{
    return {
        QStringLiteral("create-empty-drops"),
        QStringLiteral("give every monster without a drop file an empty one"),
        Command::Shown::Root,
        QString(),
        {},
        0,
        QStringLiteral("Creates an empty (zero-byte) drop file for every row of the monster table whose\n"
                       "file is missing. Castle gates, walls and guards get none, nor do blank names;\n"
                       "existing files are left as they are. Names that cannot be file names go to\n"
                       "创建错误.txt next to the program with the system's reason; its path is printed.\n"),
        {{Success, QStringLiteral("done")},
         {FinishedWithFailures, QStringLiteral("done with failures")},
         {Refused, QStringLiteral("refused (no server root or database)")}},
        reportFallbackHelp(),
        runCreateEmptyDrops,
    };
}

} // namespace selvin::cli
