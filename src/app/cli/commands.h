#pragma once

#include "consoleio.h"
#include "platform/settingsstore.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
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

class CommandLine;

// One command, declared once: its usage line, help and refusals are all made from this.
struct Command {
    // The program's own options a command's usage line shows before its name.
    enum class Shown { None, Root, Settings };
    // One exit status and when the command ends with it.
    struct Exit {
        ExitStatus status;
        QString when;
    };

    QString name;
    QString summary;  // one line for --help
    Shown shown = Shown::Root;
    QString synopsis; // what follows the name in the usage line
    QList<QCommandLineOption> options;
    int arguments = 0; // how many arguments besides the options, exactly
    QString about;     // the help between the usage line and the exit statuses
    QList<Exit> exits;
    QString notes;     // the help after the exit statuses
    std::function<int(Context &, const CommandLine &)> run;

    QString usage() const; // "selvin-cli [--root DIR] name synopsis"
    QString help() const;  // the whole text of "help COMMAND"
};

const QList<Command> &commands();

// The arguments of one run of a command, read by QCommandLineParser from the command's options.
// An option given more than once counts with its last value, yet every value given must be one
// the command takes: a command reads its values through last(), and ok() says whether all were.
class CommandLine {
public:
    explicit CommandLine(const Command &command);
    // False when the arguments do not have the command's shape (unknown option, missing value,
    // another number of arguments, or a form the command line never took: "--", "--name=value").
    bool parse(const QStringList &args);

    bool isSet(const QString &name) const { return mParser.isSet(name); }
    // The last value of a text option; empty when not given.
    QString text(const QString &name) const { return mParser.value(name); }
    QStringList texts(const QString &name) const { return mParser.values(name); }
    const QStringList &arguments() const { return mArguments; }
    // The last value read by read(); nullopt when not given or when any value given is refused.
    template <typename Read>
    auto last(const QString &name, Read read) const -> decltype(read(QString()))
    {
        decltype(read(QString())) value;
        for (const QString &text : mParser.values(name)) {
            if (!(value = read(text)))
                mRefused = true;
        }
        return mRefused ? decltype(value){} : value;
    }
    // The option may be given at most once.
    void once(const QString &name) const
    {
        if (mParser.values(name).size() > 1)
            mRefused = true;
    }
    bool ok() const { return !mRefused; }
    // Prints the command's usage line; the command is refused.
    int refuse(Context &context) const;

private:
    const Command &mCommand;
    QCommandLineParser mParser;
    QStringList mArguments;
    mutable bool mRefused = false;
};

// Where args stop having the shape of options: the first argument that the command line never
// took where an option stands (a lone "--", "--name=value", an option not in options, an option
// without its value), or with leadingOnly, when all are fine, the first argument that is no
// option (the command's name). Arguments that are no option are skipped unless leadingOnly.
int endOfOptions(const QStringList &args, const QList<QCommandLineOption> &options, bool leadingOnly);
// An option value of a command that is a whole number.
std::optional<int> wholeNumber(const QString &text);
// One QCommandLineOption that takes a value.
QCommandLineOption valued(const QString &name, const QString &valueName);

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
// Said once after every command that writes a report.
QString reportFallbackHelp();
// A report that could not be written still reaches the user: its lines go to standard error.
void printUnwrittenReport(Context &context, const QStringList &lines);
// The status of a run that went ahead (or did not) with some failures.
int statusOf(bool ran, int failures);

} // namespace selvin::cli
