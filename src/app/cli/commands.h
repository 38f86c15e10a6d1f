#pragma once

#include "consoleio.h"
#include "platform/settingsstore.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace selvin::cli {

// Exit statuses shared by every command.
enum ExitStatus { Success = 0, FinishedWithFailures = 1, Refused = 2 };

struct Context {
    QTextStream &out;
    QTextStream &err;
    SettingsStore settings;
    bool settingsGiven; // --settings FILE named the store explicitly
    std::optional<QString> rootOverride; // --root DIR
    ConsolePrompter prompter;
    ConsoleShell shell;

    // The server root of this run: --root, else the stored Path.
    QString serverRoot() const;
};

struct Command {
    QString name;
    QString summary; // one line for --help
    QString usage;   // the whole text of "help COMMAND"
    std::function<int(Context &, const QStringList &args)> run;
};

const QList<Command> &commands();

// The server root of the run when it is a folder; otherwise says so and gives nothing.
std::optional<QString> existingRoot(Context &context);
// A file the user hands to the command, read by the rules for such files (mark, else UTF-8
// when valid, else GBK); when it cannot be read, says why and gives nothing.
std::optional<QString> readUserFile(Context &context, const QString &path);
// A text for a line of tab-separated output: a backslash, TAB, CR and LF become \\, \t, \r and
// \n, other control characters \xHH, so a name can neither split a line nor a field.
QString escapedField(QStringView text);
// escapedField of each name in a native path, the separators kept as they are.
QString escapedPath(const QString &nativePath);
// The help paragraph on how a user's FILE is decoded (readUserFile); subject such as "FILE".
QString userFileEncodingHelp(const QString &subject);
// A report that could not be written still reaches the user: its lines go to standard error.
void printUnwrittenReport(Context &context, const QStringList &lines);
// Prints the usage line; the command is refused.
int refuse(Context &context, const QString &usage);

} // namespace selvin::cli
