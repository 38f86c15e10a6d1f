/*
 * Holds the machinery shared by the selvin-cli commands. It resolves the server root, builds usage
 * and help text from a Command, and checks the shape of arguments before QCommandLineParser sees
 * them. It also reads user files, escapes TAB-separated output, and keeps the list of every
 * command. CommandLine::parse first runs endOfOptions, so forms the parser would accept but the
 * command line never takes ("--", "--name=value", single-dash options) are refused. A CommandLine
 * refers to its Command, so commands() keeps the list alive for the whole program.
 */
#include "commands.h"

#include "platform/filereading.h"
#include "platform/serverpath.h"
#include "platform/setup.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {

// --root wins. Otherwise the stored settings are loaded into a fresh TSetup from a copy of the
// store, since this method is const, and its Path is returned.
QString Context::serverRoot() const
{
    if (rootOverride)
        return *rootOverride;
    TSetup setup;
    SettingsStore store = settings;
    LoadSettings(store, setup);
    return setup.Path;
}

namespace {

// The help's lines are at most this wide, as a terminal shows them.
constexpr qsizetype kHelpWidth = 80;

// Fills each line greedily up to kHelpWidth and breaks only at spaces. A line holding 75
// characters takes a 5-character word only if 75 + 1 + 5 fits; 81 does not, so the word starts the
// next line. A word longer than the width is kept whole on its own line.
QString wrapped(const QString &text)
{
    QString lines;
    qsizetype lineStart = 0;
    for (const QString &word : text.split(u' ')) {
        if (lines.size() > lineStart && lines.size() - lineStart + 1 + word.size() > kHelpWidth) {
            lines += u'\n';
            lineStart = lines.size();
        } else if (lines.size() > lineStart) {
            lines += u' ';
        }
        lines += word;
    }
    return lines + u'\n';
}

// The pointer refers into options and stays valid only while that list does.
const QCommandLineOption *optionNamed(const QList<QCommandLineOption> &options, QStringView name)
{
    for (const QCommandLineOption &option : options) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

} // namespace

QString Command::usage() const
{
    // Indexed by Shown: None, Root, Settings, in the enum's order.
    static const QString shownText[] = {QString(), QStringLiteral(" [--root DIR]"), QStringLiteral(" [--settings FILE]")};
    return QStringLiteral("selvin-cli") + shownText[int(shown)] + u' ' + name
        + (synopsis.isEmpty() ? QString() : u' ' + synopsis);
}

QString Command::help() const
{
    QStringList statuses;
    for (const Exit &exit : exits)
        statuses << QString::number(exit.status) + u' ' + exit.when;
    // about is expected to end with its own line break; only the exit-status sentence is wrapped.
    return usage() + QStringLiteral("\n\n") + about + wrapped(QStringLiteral("Exit status: ") + statuses.join(QStringLiteral(", ")) + u'.')
        + (notes.isEmpty() ? QString() : u'\n' + notes);
}

// For args {"--op", "add", "x"} with --op taking a value: "--op" is found, i skips "add", "x" is
// skipped as an argument, and 3, the size, is returned. For {"--op"}, ++i reaches the size and 0
// is returned. "--all=1", "--" and "-x" match no option by name, so their own index is returned.
int endOfOptions(const QStringList &args, const QList<QCommandLineOption> &options, bool leadingOnly)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A lone "-" is a command argument, except in the leading part, where it is returned as a
        // name not starting with "--".
        if (!arg.startsWith(u'-') || (!leadingOnly && arg == u"-")) {
            if (leadingOnly)
                return i;
            continue; // an argument of the command
        }
        if (leadingOnly && !arg.startsWith(QStringLiteral("--")))
            return i; // "-x" names a command, which is then unknown
        const QCommandLineOption *option =
            arg.startsWith(QStringLiteral("--")) ? optionNamed(options, QStringView(arg).mid(2)) : nullptr;
        // For a missing value, i has already been advanced, so i - 1 points back at the option
        // itself.
        if (!option || (!option->valueName().isEmpty() && ++i == args.size()))
            return option ? i - 1 : i;
    }
    return int(args.size());
}

CommandLine::CommandLine(const Command &command) : mCommand(command)
{
    mParser.addOptions(command.options);
}

bool CommandLine::parse(const QStringList &args)
{
    const Command &command = mCommand;
    // A command without options takes whatever it is given as its arguments, "-5" and "--" too.
    const bool argumentsOnly = command.options.isEmpty();
    if (!argumentsOnly && endOfOptions(args, command.options, false) != args.size())
        return false;
    // The command's name stands in for the program name that QCommandLineParser drops. A leading
    // "--" makes the parser treat every argument as positional, "-5" included.
    const QStringList parsed = QStringList{command.name} + (argumentsOnly ? QStringList{QStringLiteral("--")} : QStringList{}) + args;
    if (!mParser.parse(parsed))
        return false;
    mArguments = mParser.positionalArguments();
    // The number of arguments must match exactly; extra or missing ones fail.
    return mArguments.size() == command.arguments;
}

int CommandLine::refuse(Context &context) const
{
    context.err << QStringLiteral("usage: ") << mCommand.usage() << Qt::endl;
    return Refused;
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QCommandLineOption valued(const QString &name, const QString &valueName)
{
    return QCommandLineOption(name, QString(), valueName);
}

std::optional<QString> existingRoot(Context &context)
{
    const QString root = context.serverRoot();
    // serverRootRefusal gets the first word. Only a root it accepts is then checked for being a
    // folder, and an empty root is refused even if that check passes.
    if (const QString refusal = serverRootRefusal(root); !refusal.isEmpty()) {
        context.err << refusal << Qt::endl;
        return std::nullopt;
    }
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        context.err << QStringLiteral("server root not found: ") << QDir::toNativeSeparators(root) << Qt::endl;
        return std::nullopt;
    }
    return root;
}

std::optional<QString> readUserFile(Context &context, const QString &path)
{
    QString error;
    std::optional<QString> text = loadUserText(path, &error);
    if (!text)
        context.err << error << Qt::endl;
    return text;
}

// "a\tb" becomes "a\\tb", and U+0001 becomes "\x01". U+007F becomes "\x7f", with lowercase hex
// from arg's base 16.
QString escapedField(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

// Where the separator is '/', a backslash inside a name is doubled like any other.
QString escapedPath(const QString &nativePath)
{
    // Where the separator is a backslash no name holds one, so it stays single.
    const QChar separator = QDir::separator();
    QStringList names = nativePath.split(separator);
    for (QString &name : names)
        name = escapedField(name);
    return names.join(separator);
}

QString userFileEncodingHelp(const QString &subject)
{
    return QStringLiteral("Encoding of ") + subject
        + QStringLiteral(": a byte-order mark (UTF-8 or UTF-16) decides; without one,\n"
                         "text that is valid UTF-8 is read as UTF-8, anything else as GBK. Text in UTF-16\n"
                         "without a mark is known by its NUL bytes: all at odd offsets is little endian,\n"
                         "all at even offsets big endian. Any other file holding NUL bytes is refused.\n");
}

QString reportFallbackHelp()
{
    return QStringLiteral("A report that cannot be written is printed on standard error instead.\n");
}

void printUnwrittenReport(Context &context, const QStringList &lines)
{
    for (const QString &line : lines)
        context.err << line << Qt::endl;
}

// A run that did not go ahead is Refused regardless of failures; zero failures is Success.
int statusOf(bool ran, int failures)
{
    return !ran ? Refused : failures > 0 ? FinishedWithFailures : Success;
}

// One file each.
Command makeDemoCommand();
Command adjustRatesCommand();
Command createEmptyDropsCommand();
Command deleteOrphanDropsCommand();
Command bulkAddDropsCommand();
Command renumberCommand();
Command replaceNamesCommand();
Command duplicatesCommand();
Command exportCommand();
Command importCommand();
Command resaveSuitsCommand();
Command listSuitsCommand();
Command replaceSuitsCommand();
Command triggerSectionCommand();
Command moveTriggerCommand();
Command findVersionsCommand();
Command backupsCommand();
Command restoreCommand();

// Built once on first use and kept for the program's life, so references to its commands stay
// valid.
const QList<Command> &commands()
{
    static const QList<Command> list{
        makeDemoCommand(),     adjustRatesCommand(),    createEmptyDropsCommand(), deleteOrphanDropsCommand(),
        bulkAddDropsCommand(), renumberCommand(),       replaceNamesCommand(),     duplicatesCommand(),
        exportCommand(),       importCommand(),         resaveSuitsCommand(),      listSuitsCommand(),
        replaceSuitsCommand(), triggerSectionCommand(), moveTriggerCommand(),      findVersionsCommand(),
        backupsCommand(),      restoreCommand(),
    };
    return list;
}

} // namespace selvin::cli
