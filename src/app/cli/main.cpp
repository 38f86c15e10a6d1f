/*
 * Entry point of the command-line program: it reads the program's own options, picks the named
 * command and runs it. main splits the arguments where the first non-option stands and answers
 * --help and --version at once. Otherwise it hands the rest to runCommand, which builds the
 * Context around a settings store, recovers interrupted runs and parses the command's own
 * arguments. A command writes its result into a string buffer rather than straight to standard
 * output. main sends that buffer to standard output on success and to standard error on a refusal,
 * so a refused command leaves standard output empty.
 */
#include "commands.h"

#include "common/version.h"
#include "platform/runjournal.h"
#include "platform/settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace selvin::cli;

namespace {

// Takes the stream so the same text can serve as a result (standard output) or as part of a
// refusal (standard error).
void printHelp(QTextStream &out)
{
    out << QStringLiteral("Selvin command line: the editor's operations without a window.\n\n"
                          "usage: selvin-cli [--settings FILE] [--root DIR] COMMAND [ARGS...]\n"
                          "       selvin-cli help COMMAND | --help | --version\n\n"
                          "  --settings FILE  use the settings store in FILE instead of the user's\n"
                          "  --root DIR       server root for this run (default: the stored root)\n\n"
                          "Standard output carries a command's results only: its listing, its closing\n"
                          "message, the paths of the files it wrote. Questions (each answered yes, with\n"
                          "the answer), warnings and errors go to standard error; a refused command\n"
                          "(exit status 2) prints nothing on standard output.\n\n"
                          "The user's settings store: ")
        << selvin::SettingsStore::userStore().location()
        << QStringLiteral("\n\ncommands:\n");
    // A field width of -20 left-aligns the name and pads it to 20 columns, so the summaries line
    // up unless a name is longer.
    for (const Command &command : commands())
        out << QStringLiteral("  %1  %2\n").arg(command.name, -20).arg(command.summary);
}

// Exact, case-sensitive match on the command name; the first command with that name wins, and
// nullptr means none has it.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// Declared here because main calls it before its definition further down.
int runCommand(const Command &command, QTextStream &out, QTextStream &err, const std::optional<QString> &settingsFile,
               const std::optional<QString> &root, const QStringList &args);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Selvin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Drops the program's own name so the list holds only what the user typed.
    QStringList args = QCoreApplication::arguments().mid(1);

    // The program's own options come before the command; the first that is none ends them.
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption settings = valued(QStringLiteral("settings"), QStringLiteral("FILE"));
    const QCommandLineOption rootOption = valued(QStringLiteral("root"), QStringLiteral("DIR"));
    const QList<QCommandLineOption> options{help, version, settings, rootOption};
    const int end = endOfOptions(args, options, true);
    QCommandLineParser parser;
    parser.addOptions(options);
    // Only the leading options are parsed. The program name is put back in front because
    // QCommandLineParser::parse treats the first element as the program's name.
    parser.parse(QStringList{QCoreApplication::arguments().value(0)} + args.mid(0, end));
    // As they are met: --help or --version answers before any option after it is looked at.
    for (const QString &name : parser.optionNames()) {
        if (name == help.names().constFirst()) {
            printHelp(out);
            return Success;
        }
        if (name == version.names().constFirst()) {
            out << QStringLiteral("selvin-cli ") << selvin::versionLine() << Qt::endl;
            return Success;
        }
    }
    // Parsing stopped at something that still starts with "--", which the message calls unknown or
    // incomplete; it is refused rather than taken as a command name.
    if (end < args.size() && args.at(end).startsWith(QStringLiteral("--"))) {
        err << QStringLiteral("unknown or incomplete option: ") << args.at(end) << Qt::endl;
        return Refused;
    }
    // Left empty when not given, so runCommand falls back to the user's store and to the stored
    // root.
    const std::optional<QString> settingsFile =
        parser.isSet(settings) ? std::optional<QString>(parser.value(settings)) : std::nullopt;
    const std::optional<QString> root =
        parser.isSet(rootOption) ? std::optional<QString>(parser.value(rootOption)) : std::nullopt;
    args = args.mid(end);
    // Options without a command: the help goes to standard error and the run counts as refused.
    if (args.isEmpty()) {
        printHelp(err);
        return Refused;
    }
    const QString name = args.takeFirst();
    // A bare "help" prints the general help as a result (Success). "help" with an unknown name
    // prints that help to standard error and refuses. "help list-suits" prints that command's own
    // help.
    if (name == QStringLiteral("help")) {
        const Command *command = findCommand(args.value(0));
        if (!command) {
            printHelp(args.isEmpty() ? out : err);
            return args.isEmpty() ? Success : Refused;
        }
        out << command->help();
        return Success;
    }
    const Command *command = findCommand(name);
    if (!command) {
        err << QStringLiteral("unknown command: ") << name << QStringLiteral(" (see selvin-cli --help)") << Qt::endl;
        return Refused;
    }
    // A refused command has no result: what it would have printed as one (its refusal, told
    // as a plain message) goes to standard error, so standard output stays empty.
    QString resultText;
    // The command's result is buffered so that main can decide afterwards which stream it belongs
    // on.
    QTextStream result(&resultText);
    const int status = runCommand(*command, result, err, settingsFile, root, args);
    // Both streams are flushed first, so the command's warnings and errors come out ahead of the
    // buffered result.
    result.flush();
    err.flush();
    // The temporary stream flushes when it is destroyed at the end of the statement.
    QTextStream(status == Refused ? stderr : stdout) << resultText;
    return status;
}

namespace {

int runCommand(const Command &command, QTextStream &out, QTextStream &err, const std::optional<QString> &settingsFile,
               const std::optional<QString> &root, const QStringList &args)
{
    // With --settings the store in that file is used and settingsGiven is true; make-demo writes
    // its server root into the store only in that case.
    Context context{out, err,
                    settingsFile ? selvin::SettingsStore(*settingsFile) : selvin::SettingsStore::userStore(),
                    settingsFile.has_value(), root, ConsolePrompter(out, err), ConsoleShell(out)};
    // Problems the settings store meets are reported on standard error, one line each.
    context.settings.setProblemHandler([&err](const QString &message) { err << message << Qt::endl; });
    // Runs before the command's arguments are parsed, so a run cut short earlier is finished or
    // undone even when this command is then refused. A non-empty summary goes to standard error.
    if (const QString recovered = selvin::recoverInterruptedRuns(context.serverRoot()).summary(); !recovered.isEmpty())
        err << recovered << Qt::endl;
    CommandLine line(command);
    // Arguments that do not fit the command's declared options refuse the run before it does
    // anything.
    if (!line.parse(args))
        return line.refuse(context);
    return command.run(context, line);
}

} // namespace
