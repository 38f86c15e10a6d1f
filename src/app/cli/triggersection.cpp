/*
 * Registers the trigger-section command, which prints one numbered section of the server's trigger
 * script. runTriggerSection reads its one argument as a whole number and finds the server root. It
 * refuses a script path that leads outside the root, loads the file and hands its lines to
 * ReadTriggerSection. Each failure writes one message to the error stream and returns its exit
 * code. triggerSectionCommand ties the runner to its name, help text and exit codes.
 */
#include "commands.h"

#include "common/serverlayout.h"
#include "editors/triggerscript.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

namespace selvin::cli {
namespace {

int runTriggerSection(Context &context, const CommandLine &line)
{
    // When the argument is not a whole number, the command refuses through line.refuse before any
    // file is touched.
    const std::optional<int> number = wholeNumber(line.arguments().constFirst());
    if (!number)
        return line.refuse(context);
    // Nothing is written here when there is no root; existingRoot is given the context for any
    // message of its own.
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    const QString path = ServerLayout(*root).triggerScript();
    // The script path is checked against the root before it is opened, so a link leading out of
    // the root counts as a failure and is never read.
    if (!RootGuard(*root).contains(path)) {
        context.err << TextFileError{path, outsideRootReason()}.describe() << Qt::endl;
        return FinishedWithFailures;
    }
    TextFileError error;
    const std::optional<TextFile> file = TextFile::load(path, &error);
    if (!file) {
        context.err << error.describe() << Qt::endl;
        return FinishedWithFailures;
    }
    // An empty result means the header was not found; the message names the header as
    // TriggerHeader builds it from the number.
    const QStringList section = ReadTriggerSection(file->lines, *number);
    if (section.isEmpty()) {
        context.err << QStringLiteral("no section ") << TriggerHeader(*number) << Qt::endl;
        return FinishedWithFailures;
    }
    // The lines are printed in the order and form ReadTriggerSection returns them, one per output
    // line.
    for (const QString &line : section)
        context.out << line << Qt::endl;
    return Success;
}

} // namespace

Command triggerSectionCommand()
{
    return {
        QStringLiteral("trigger-section"),
        QStringLiteral("print a section of the trigger script as the editor reads it"),
        Command::Shown::Root,
        QStringLiteral("NUMBER"),
        {},
        1,
        QStringLiteral("Prints the section [@StdModeFuncNUMBER] of Mir200\\Envir\\Market_Def\\QFunction-0.txt\n"
                       "as the trigger number editor shows it: the header and the trimmed lines after it,\n"
                       "without empty lines and lines beginning with \"{\", up to a line beginning with \"}\"\n"
                       "or \"[@\".\n"),
        {{Success, QStringLiteral("printed")},
         {FinishedWithFailures, QStringLiteral("the file or the header is missing")},
         {Refused, QStringLiteral("bad arguments")}},
        QString(),
        runTriggerSection,
    };
}

} // namespace selvin::cli
