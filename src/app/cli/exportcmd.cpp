/*
 * Defines the export command: its options become an ExportOptions, the chosen table is opened
 * through ServerTable, and ExportRows writes the whole view to a file whose path is printed on
 * success. Options that are not given keep the defaults of a freshly made ExportOptions.
 */
#include "tablesupport.h"

#include "transfer/exportrows.h"
#include "platform/errorlog.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {
namespace {

// Maps --type to the numeric output type: text gives 0, csv gives 1, any other word nullopt.
std::optional<int> typeNamed(const QString &name)
{
    if (name == u"text")
        return 0;
    if (name == u"csv")
        return 1;
    return std::nullopt;
}

// An empty --out gives nullopt; a relative one is made absolute against the working directory, so
// "out" run from /home/u gives /home/u/out.
std::optional<QString> outFolder(const QString &path)
{
    return path.isEmpty() ? std::nullopt : std::optional<QString>(QFileInfo(path).absoluteFilePath());
}

// The options of a run; nullopt when the arguments are not the command's.
std::optional<ExportOptions> exportOptions(const CommandLine &line)
{
    ExportOptions options;
    const std::optional<GameTable> table = line.last(QStringLiteral("table"), tableNamed);
    const std::optional<ExchangeLayout> layout = line.last(QStringLiteral("layout"), layoutNamed);
    const std::optional<int> type = line.last(QStringLiteral("type"), typeNamed);
    const std::optional<QString> folder = line.last(QStringLiteral("out"), outFolder);
    // Only a malformed line or a missing --table refuses; layout, type and folder each fall back
    // to the default when absent.
    if (!line.ok() || !table)
        return std::nullopt;
    options.table = *table;
    options.layout = layout.value_or(options.layout);
    options.outType = type.value_or(options.outType);
    options.folder = folder.value_or(options.folder);
    options.outMode = line.isSet(QStringLiteral("names")) ? 1 : 2; // 2, every row: a command's view has no filter
    const bool headGiven = line.isSet(QStringLiteral("head"));
    const bool tailGiven = line.isSet(QStringLiteral("tail"));
    options.head = line.text(QStringLiteral("head"));
    options.tail = line.text(QStringLiteral("tail"));
    // The two flags form a mask: --head alone gives 1, --tail alone 2, both 3, neither 0.
    options.addMode = (headGiven ? 1 : 0) + (tailGiven ? 2 : 0);
    return options;
}

int runExport(Context &context, const CommandLine &line)
{
    const std::optional<ExportOptions> options = exportOptions(line);
    if (!options)
        return line.refuse(context);
    ServerTable server;
    if (!server.open(context, options->table))
        return Refused;
    // Only a written file counts as success; its path alone goes to standard output so a script
    // can take it up.
    const ExportResult result = ExportRows(server.view(), *options, programOutputFolder(), context.prompter);
    if (!result.written)
        return Refused;
    context.out << result.path << Qt::endl;
    return Success;
}

} // namespace

Command exportCommand()
{
    return {
        QStringLiteral("export"),
        QStringLiteral("write a table's rows to a text or CSV file"),
        Command::Shown::Root,
        QStringLiteral("--table item|monster|skill [--layout sqlite|dbc] [--type text|csv] [--names] [--head TEXT] "
                       "[--tail TEXT] [--out DIR]"),
        {valued(QStringLiteral("table"), QStringLiteral("TABLE")), valued(QStringLiteral("layout"), QStringLiteral("LAYOUT")),
         valued(QStringLiteral("type"), QStringLiteral("TYPE")), QCommandLineOption(QStringLiteral("names")),
         valued(QStringLiteral("head"), QStringLiteral("TEXT")), valued(QStringLiteral("tail"), QStringLiteral("TEXT")),
         valued(QStringLiteral("out"), QStringLiteral("DIR"))},
        0,
        QStringLiteral("Writes every row of the table, in the order the table returns them, to\n"
                       "物品 / 怪物 / 技能 + .TXT (--type text, values separated by \";\") or .CSV (--type csv,\n"
                       "\",\") in the folder --out, created with its parents when missing, or else next to\n"
                       "the program. The file is GBK, lines end in CR LF (none after the last), and an\n"
                       "existing file is replaced only once the new one is complete.\n"
                       "  --layout sqlite  every column from ClassType on, in table order (the default)\n"
                       "  --layout dbc     the fixed DBC fields of the table, each followed by the separator\n"
                       "  --names          the name column only (with --layout sqlite; DBC lines stay whole),\n"
                       "                   into 物品_名字.TXT and the like; --head and --tail wrap each name\n"
                       "Prints \"导出完成!\" and the full path of the file, and how many values held\n"
                       "characters GBK cannot write (written as \"?\") when there were any.\n"),
        {{Success, QStringLiteral("written")},
         {Refused, QStringLiteral("refused (bad arguments, no database, a folder or file that cannot be written: "
                                  "\"Error:\" and the reason; no file is left half-written)")}},
        QString(),
        runExport,
    };
}

} // namespace selvin::cli
