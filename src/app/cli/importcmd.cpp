/*
 * Defines the import command: its text comes from a file or from standard input and is decoded by
 * the rules for user files, the table is opened through ServerTable, and ImportRows adds the lines
 * as rows through the table's TableWork. Whether the import ran and how many lines failed decide
 * the exit status, and a report that could not be written is printed first.
 */
#include "tablesupport.h"

#include "transfer/importrows.h"
#include "platform/errorlog.h"
#include "platform/filereading.h"

#include <QFile>

#include <cstdio>

namespace selvin::cli {
namespace {

// The text to import: FILE, or standard input for "-", by the rules for files a user hands over.
std::optional<QString> importText(Context &context, const QString &path)
{
    // Any path other than "-" is read as a file; for "-" standard input is wrapped in a QFile and
    // read to its end before decoding.
    if (path != u"-")
        return readUserFile(context, path);
    QFile input;
    // A failure to open standard input is printed with Qt's reason under the name standard input.
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        context.err << QStringLiteral("standard input: ") << input.errorString() << Qt::endl;
        return std::nullopt;
    }
    QString reason;
    // Decoding returns nullopt with a reason for bytes it will not accept; because the input is
    // read whole, the import waits for end of input.
    std::optional<QString> text = decodeUserText(input.readAll(), &reason);
    if (!text)
        context.err << QStringLiteral("standard input: ") << reason << Qt::endl;
    return text;
}

int runImport(Context &context, const CommandLine &line)
{
    const std::optional<GameTable> table = line.last(QStringLiteral("table"), tableNamed);
    // An absent --layout means the SQLite layout.
    const ExchangeLayout layout = line.last(QStringLiteral("layout"), layoutNamed).value_or(ExchangeLayout::SQLite);
    const bool emptyFirst = line.isSet(QStringLiteral("empty-first"));
    const QString file = line.arguments().constFirst();
    // The file argument is checked with the options, so an empty one refuses before anything is
    // read.
    if (!line.ok() || !table || file.isEmpty())
        return line.refuse(context);
    // The text is read before the database is opened, so an unreadable FILE refuses without
    // touching the server.
    const std::optional<QString> text = importText(context, file);
    if (!text)
        return Refused;
    ServerTable server;
    if (!server.open(context, *table))
        return Refused;
    TableWork work = server.work(context);
    const ImportResult result = ImportRows(work, *text, layout, emptyFirst, programOutputFolder(), context.shell);
    // The unwritten report is printed before the status is decided, so a refused run still shows
    // it.
    printUnwrittenReport(context, result.unwrittenReport);
    if (!result.ran)
        return Refused;
    // Any failed line gives status 1; zero failed lines give 0.
    return result.failedLines > 0 ? FinishedWithFailures : Success;
}

} // namespace

Command importCommand()
{
    return {
        QStringLiteral("import"),
        QStringLiteral("add rows to a table from lines of text"),
        Command::Shown::Root,
        QStringLiteral("--table item|monster|skill [--layout sqlite|dbc] [--empty-first] FILE"),
        {valued(QStringLiteral("table"), QStringLiteral("TABLE")), valued(QStringLiteral("layout"), QStringLiteral("LAYOUT")),
         QCommandLineOption(QStringLiteral("empty-first"))},
        1,
        QStringLiteral("Reads FILE (\"-\": standard input) as the text that would be pasted into the import\n"
                       "window, decoded as told below.\n"
                       "Each line becomes a new row of the table in the \"SQLite\" layout (the default: the\n"
                       "columns from ClassType on, separated by \";\", or by \",\" when a comma comes among\n"
                       "the first 29 characters) or in the \"DBC\" layout (--layout dbc). Blank lines and\n"
                       "lines naming ClassID are skipped. The rows get new keys after the table's last row,\n"
                       "or from the table's first number with --empty-first, which deletes every row first.\n"
                       "Backs the database up into Mud2\\DB\\Back\\导入_<time>\\ first; the emptying and all\n"
                       "rows go in one transaction, so a row the database refuses keeps nothing.\n"
                       "Values a column cannot take and \"DBC\" lines with another number of values are\n"
                       "listed in 导入错误.txt, whose full path is printed (when it cannot be written, its\n"
                       "lines go to standard error instead). Prints \"导入完成！\" when done.\n"),
        {{Success, QStringLiteral("every line imported")},
         {FinishedWithFailures, QStringLiteral("imported with failed lines listed in the report")},
         {Refused, QStringLiteral("refused (bad arguments, unreadable FILE, no database, a database or backup folder "
                                  "that is a link out of the server root, a first \"DBC\" line with another number "
                                  "of values, a row the database refuses: nothing changed)")}},
        userFileEncodingHelp(QStringLiteral("FILE")),
        runImport,
    };
}

} // namespace selvin::cli
