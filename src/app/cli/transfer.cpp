/*
 * Runs the export command. parseExport turns the arguments into ExportOptions, and runExport opens
 * the chosen table as a ServerTable view. It hands that view and the options to ExportRows, with
 * the program's output folder also passed along, then prints the written path. Every option except
 * --names takes one value, and --table is required. Whether --head and --tail were given decides
 * the add mode.
 */
#include "tablesupport.h"

#include "transfer/exportrows.h"
#include "platform/errorlog.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {
namespace {

const QString kExportUsage = QStringLiteral(
    "selvin-cli [--root DIR] export --table item|monster|skill [--layout sqlite|dbc] [--type text|csv] "
    "[--names] [--head TEXT] [--tail TEXT] [--out DIR]");

// Only the exact texts sqlite and dbc match; any other --layout value refuses the run.
std::optional<ExchangeLayout> layoutNamed(const QString &name)
{
    if (name == u"sqlite")
        return ExchangeLayout::SQLite;
    if (name == u"dbc")
        return ExchangeLayout::DBC;
    return std::nullopt;
}

// The options of a run; nullopt when the arguments are not the command's.
std::optional<ExportOptions> parseExport(const QStringList &args)
{
    ExportOptions options;
    options.outMode = 2; // every row: a command's view has no filter in force
    bool tableGiven = false;
    bool headGiven = false;
    bool tailGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        // --names is the only option without a value, so it is checked before a value is taken; it
        // sets outMode 1 wherever it stands.
        if (option == u"--names") {
            options.outMode = 1;
            continue;
        }
        // An option in last place with no value refuses the whole run, as with a trailing
        // "--table".
        if (i + 1 >= args.size())
            return std::nullopt;
        // ++i consumes the value, so the loop resumes at the next option.
        const QString &value = args.at(++i);
        if (option == u"--table") {
            const std::optional<GameTable> table = tableNamed(value);
            if (!table)
                return std::nullopt;
            options.table = *table;
            tableGiven = true;
        } else if (option == u"--layout") {
            const std::optional<ExchangeLayout> layout = layoutNamed(value);
            if (!layout)
                return std::nullopt;
            options.layout = *layout;
        } else if (option == u"--type") {
            if (value != u"text" && value != u"csv")
                return std::nullopt;
            // csv gives outType 1 and text gives 0; leaving out --type keeps the ExportOptions
            // default.
            options.outType = value == u"csv" ? 1 : 0;
        } else if (option == u"--head") {
            options.head = value;
            headGiven = true;
        } else if (option == u"--tail") {
            options.tail = value;
            tailGiven = true;
        } else if (option == u"--out") {
            if (value.isEmpty())
                return std::nullopt;
            // The folder is made absolute against the current directory, so "out" names the out
            // folder inside it.
            options.folder = QFileInfo(value).absoluteFilePath();
        } else {
            return std::nullopt;
        }
    }
    if (!tableGiven)
        return std::nullopt;
    // addMode is a bit sum: 1 for --head and 2 for --tail, so both give 3 and neither gives 0; a
    // given but empty value still counts as given.
    options.addMode = (headGiven ? 1 : 0) + (tailGiven ? 2 : 0);
    return options;
}

int runExport(Context &context, const QStringList &args)
{
    const std::optional<ExportOptions> options = parseExport(args);
    if (!options)
        return refuse(context, kExportUsage);
    ServerTable server;
    if (!server.open(context, options->table))
        return Refused;
    const ExportResult result = ExportRows(server.view(), *options, programOutputFolder(), context.prompter);
    // Nothing is printed here when the write fails.
    if (!result.written)
        return Refused;
    // Only the written path goes to standard output.
    context.out << result.path << Qt::endl;
    return Success;
}

} // namespace

Command exportCommand()
{
    return {QStringLiteral("export"), QStringLiteral("write a table's rows to a text or CSV file"),
            kExportUsage + QStringLiteral(
                "\n\n"
                "Writes every row of the table, in the order the table returns them, to\n"
                "物品 / 怪物 / 技能 + .TXT (--type text, values separated by \";\") or .CSV (--type csv,\n"
                "\",\") in the folder --out, created with its parents when missing, or else next to\n"
                "the program. The file is GBK, lines end in CR LF (none after the last), and an\n"
                "existing file is replaced only once the new one is complete.\n"
                "  --layout sqlite  every column from ClassType on, in table order (the default)\n"
                "  --layout dbc     the fixed DBC fields of the table, each followed by the separator\n"
                "  --names          the name column only (with --layout sqlite; DBC lines stay whole),\n"
                "                   into 物品_名字.TXT and the like; --head and --tail wrap each name\n"
                "Prints \"导出完成!\" and the full path of the file, and how many values held\n"
                "characters GBK cannot write (written as \"?\") when there were any.\n"
                "Exit status: 0 written, 2 refused (bad arguments, no database, a folder or file\n"
                "that cannot be written: \"Error:\" and the reason; no file is left half-written).\n"),
            runExport};
}

} // namespace selvin::cli
