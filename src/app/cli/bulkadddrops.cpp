/*
 * Implements the bulk-add-drops command. It reads the mode and the paths of a names file and a
 * content file, loads both with the user-file decoding rules, and passes their text to
 * BulkAddDrops with the root and the program's output folder. The root, the names file and the
 * content file are checked in that order. Each step runs only when the one before gave something,
 * so only the first failure prints its reason. The unwritten report and the failure count end the
 * run as in the other report-writing commands.
 */
#include "commands.h"

#include "droprates/bulkdrops.h"
#include "platform/errorlog.h"

#include <QMap>

namespace selvin::cli {
namespace {

// Maps the --mode word exactly; any other text gives nullopt and, through last(), refuses the
// command.
std::optional<BulkAddMode> modeNamed(const QString &name)
{
    static const QMap<QString, BulkAddMode> modes = {{QStringLiteral("append"), BulkAddMode::Append},
                                                     {QStringLiteral("overwrite"), BulkAddMode::Overwrite},
                                                     {QStringLiteral("new"), BulkAddMode::New}};
    const auto found = modes.constFind(name);
    return found == modes.cend() ? std::nullopt : std::optional<BulkAddMode>(*found);
}

int runBulkAddDrops(Context &context, const CommandLine &line)
{
    const std::optional<BulkAddMode> mode = line.last(QStringLiteral("mode"), modeNamed);
    const QString namesFile = line.text(QStringLiteral("names"));
    const QString contentFile = line.text(QStringLiteral("content"));
    // text() gives the last value without any check, so a repeated --names uses its last path; an
    // empty value counts as not given.
    if (!line.ok() || !mode || namesFile.isEmpty() || contentFile.isEmpty())
        return line.refuse(context);

    const std::optional<QString> root = existingRoot(context);
    const std::optional<QString> names = root ? readUserFile(context, namesFile) : std::nullopt;
    // The content file is read only after the names file was read, so an unreadable names file
    // does not also report on the content file.
    const std::optional<QString> content = names ? readUserFile(context, contentFile) : std::nullopt;
    if (!content)
        return Refused;
    const BulkResult result = BulkAddDrops(*names, *content, *mode, *root, programOutputFolder(), context.prompter,
                                           context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    // When BulkAddDrops did not go ahead the status is Refused, as for missing input.
    return statusOf(result.ran, result.failures);
}

} // namespace

Command bulkAddDropsCommand()
{
    return {
        QStringLiteral("bulk-add-drops"),
        QStringLiteral("add a block of drop lines to the files of listed monsters"),
        Command::Shown::Root,
        QStringLiteral("--mode append|overwrite|new --names FILE --content FILE"),
        {valued(QStringLiteral("mode"), QStringLiteral("MODE")), valued(QStringLiteral("names"), QStringLiteral("FILE")),
         valued(QStringLiteral("content"), QStringLiteral("FILE"))},
        0,
        QStringLiteral("FILE of --names lists one monster name per line; FILE of --content holds the drop\n"
                       "lines. append adds them to the end of an existing file (keeping its encoding) or\n"
                       "creates it; overwrite replaces every named file with them; new creates only the\n"
                       "files that are missing. Names are not checked against the database. Failures go\n"
                       "to 批量添加爆率错误.txt next to the program; its path is printed.\n"),
        {{Success, QStringLiteral("done")},
         {FinishedWithFailures, QStringLiteral("done with failures")},
         {Refused, QStringLiteral("refused (bad arguments, no names)")}},
        userFileEncodingHelp(QStringLiteral("both FILEs")) + reportFallbackHelp(),
        runBulkAddDrops,
    };
}

} // namespace selvin::cli
