#include "tablesupport.h"

#include "transfer/importrows.h"
#include "platform/errorlog.h"
#include "platform/filereading.h"

#include <QFile>

#include <cstdio>

namespace selvin::cli {
namespace {

const QString kImportUsage =
    QStringLiteral("selvin-cli [--root DIR] import --table item|monster|skill [--layout sqlite|dbc] [--empty-first] FILE");

// The text to import: FILE, or standard input for "-", by the rules for files a user hands over.
std::optional<QString> importText(Context &context, const QString &path)
{
    if (path != u"-")
        return readUserFile(context, path);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        context.err << QStringLiteral("standard input: ") << input.errorString() << Qt::endl;
        return std::nullopt;
    }
    QString reason;
    std::optional<QString> text = decodeUserText(input.readAll(), &reason);
    if (!text)
        context.err << QStringLiteral("standard input: ") << reason << Qt::endl;
    return text;
}

int runImport(Context &context, const QStringList &args)
{
    std::optional<GameTable> table;
    ExchangeLayout layout = ExchangeLayout::SQLite;
    bool emptyFirst = false;
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--table" && hasValue) {
            if (!(table = tableNamed(args.at(++i))))
                return refuse(context, kImportUsage);
        } else if (arg == u"--layout" && hasValue) {
            const QString &name = args.at(++i);
            if (name != u"sqlite" && name != u"dbc")
                return refuse(context, kImportUsage);
            layout = name == u"dbc" ? ExchangeLayout::DBC : ExchangeLayout::SQLite;
        } else if (arg == u"--empty-first") {
            emptyFirst = true;
        } else if (file.isEmpty() && (arg == u"-" || !arg.startsWith(u'-'))) {
            file = arg;
        } else {
            return refuse(context, kImportUsage);
        }
    }
    if (!table || file.isEmpty())
        return refuse(context, kImportUsage);
    const std::optional<QString> text = importText(context, file);
    if (!text)
        return Refused;
    ServerTable server;
    if (!server.open(context, *table))
        return Refused;
    TableWork work = server.work(context);
    const ImportResult result = ImportRows(work, *text, layout, emptyFirst, programOutputFolder(), context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    if (!result.ran)
        return Refused;
    return result.failedLines > 0 ? FinishedWithFailures : Success;
}

} // namespace

Command importCommand()
{
    return {QStringLiteral("import"), QStringLiteral("add rows to a table from lines of text"),
            kImportUsage + QStringLiteral(
                "\n\n"
                "Reads FILE (\"-\": standard input) as the text that would be pasted into the import\n"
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
                "lines go to standard error instead). Prints \"导入完成！\" when done.\n"
                "Exit status: 0 every line imported, 1 imported with failed lines listed in the\n"
                "report, 2 refused (bad arguments, unreadable FILE, no database, a database or\n"
                "backup folder that is a link out of the server root, a first \"DBC\" line with\n"
                "another number of values, a row the database refuses: nothing changed).\n\n")
                + userFileEncodingHelp(QStringLiteral("FILE")),
            runImport};
}

} // namespace selvin::cli
