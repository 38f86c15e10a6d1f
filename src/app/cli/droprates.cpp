/*
 * Parses the arguments of the drop-file commands by hand and runs them against the server root.
 * Each run finds the root, reads what it needs (the monster table's Name column or two user
 * files), calls the droprates core with the prompter and shell, prints any report that could not
 * be written and turns the result into an exit status. dropRateCommands pairs each runner with its
 * name, summary and help, adding kReportFallback to the three commands that can write a report.
 */
#include "commands.h"
#include "tablesupport.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "droprates/bulkdrops.h"
#include "droprates/rateadjust.h"
#include "platform/clock.h"
#include "platform/errorlog.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cmath>
#include <utility>

namespace selvin::cli {
namespace {

// The Name column of every row of the monster table, in table order.
std::optional<QStringList> monsterNames(Context &context, const QString &root)
{
    // The root is turned into the database file first; when that fails the caller gets nullopt and
    // refuses.
    const std::optional<QString> file = gameDatabaseFile(context, root);
    if (!file)
        return std::nullopt;
    SqliteConnection db;
    RowSet monsters(QStringLiteral("monster"));
    QString error;
    // Open and table failures share one message: the table's own error text when it gave one,
    // otherwise the connection's last error.
    if (!db.open(*file) || !monsters.openTable(db, QStringLiteral("monster"), &error)) {
        context.err << QStringLiteral("cannot read the monster table: ") << (error.isEmpty() ? db.lastError() : error)
                    << Qt::endl;
        return std::nullopt;
    }
    // A negative index means the table lacks the column; a table with no rows still succeeds,
    // giving an empty list.
    const int column = monsters.columnIndex(QStringLiteral("Name"));
    if (column < 0) {
        context.err << QStringLiteral("the monster table has no Name column") << Qt::endl;
        return std::nullopt;
    }
    QStringList names;
    for (int row = 0; row < monsters.recordCount(); ++row)
        names.append(monsters.text(row, column));
    return names;
}

// Refused outranks any failure count: ran=false gives Refused, ran=true with 3 failures gives
// FinishedWithFailures, ran=true with 0 gives Success.
int statusOf(bool ran, int failures)
{
    return !ran ? Refused : failures > 0 ? FinishedWithFailures : Success;
}

// Printed through refuse on every argument error of adjust-rates, both inside the parsing loop and
// after it.
const QString kAdjustUsage = QStringLiteral(
    "selvin-cli [--root DIR] adjust-rates --op add|sub|mul|div|set --value V [--interval LO-HI] "
    "[--include-calls] (--all | --monster NAME...)");

int runAdjustRates(Context &context, const QStringList &args)
{
    // Maps the --op word to the operation; a word outside the map leaves the --op branch
    // unmatched, so it falls to the final else and refuses.
    static const QMap<QString, RateOperation> operations = {
        {QStringLiteral("add"), RateOperation::Add},      {QStringLiteral("sub"), RateOperation::Subtract},
        {QStringLiteral("mul"), RateOperation::Multiply}, {QStringLiteral("div"), RateOperation::Divide},
        {QStringLiteral("set"), RateOperation::Set}};
    RateAdjustment adjustment;
    bool haveOp = false;
    bool haveValue = false;
    bool all = false;
    QStringList chosen;
    // An option that takes a value consumes it with ++i; when its value is missing, hasArgument
    // fails, no branch matches and the final else refuses the whole run.
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        const bool hasArgument = i + 1 < args.size();
        bool ok = true;
        if (option == u"--op" && hasArgument && operations.contains(args.at(i + 1))) {
            adjustment.operation = operations.value(args.at(++i));
            haveOp = true;
        } else if (option == u"--value" && hasArgument) {
            // The window's box holds 0 to 1000000 with two decimals.
            const double value = args.at(++i).toDouble(&ok);
            // The value must parse and lie in 0 to 1000000, then is rounded to two decimals: 1.237
            // becomes round(123.7)/100 = 1.24.
            ok = ok && value >= 0 && value <= 1000000;
            adjustment.value = std::round(value * 100) / 100;
            // A repeated --value replaces the earlier one, since a bad one returns at once.
            haveValue = ok;
        } else if (option == u"--interval" && hasArgument) {
            // LO-HI is split on '-': "10-500" gives low 10 and high 500; both must be whole
            // numbers from 1 to 1000000, and anything other than two parts, as in "5" or "1-2-3",
            // refuses.
            const QStringList bounds = args.at(++i).split(u'-');
            bool lowOk = false;
            bool highOk = false;
            adjustment.low = bounds.value(0).toInt(&lowOk);
            adjustment.high = bounds.value(1).toInt(&highOk);
            ok = bounds.size() == 2 && lowOk && highOk && adjustment.low >= 1 && adjustment.high >= 1
                && adjustment.low <= 1000000 && adjustment.high <= 1000000;
            adjustment.intervalOnly = true;
        } else if (option == u"--include-calls") {
            adjustment.includeCalls = true;
        } else if (option == u"--all") {
            all = true;
        } else if (option == u"--monster" && hasArgument) {
            chosen.append(args.at(++i));
        } else {
            ok = false;
        }
        if (!ok)
            return refuse(context, kAdjustUsage);
    }
    // Exactly one of --all and --monster is needed: all == !chosen.isEmpty() holds when both are
    // given or neither is, and either case refuses, as does a missing --op or --value.
    if (!haveOp || !haveValue || all == !chosen.isEmpty())
        return refuse(context, kAdjustUsage);

    const std::optional<QString> root = existingRoot(context);
    // The table is read only after the root is found; a missing root or an unreadable table both
    // end in Refused.
    const std::optional<QStringList> table = root ? monsterNames(context, *root) : std::nullopt;
    if (!table)
        return Refused;
    // --monster marks the rows of that name; a name that is no row is ignored.
    QStringList marked;
    // Keeps the order the names were given and drops unknown names and repeats: --monster A
    // --monster X --monster A over a table holding A gives just A.
    for (const QString &name : std::as_const(chosen)) {
        if (table->contains(name) && !marked.contains(name))
            marked.append(name);
    }
    // --all passes every table name in table order; otherwise only the marked names go to the
    // core.
    const RateRunResult result = runRateAdjustment(all, all ? *table : marked, adjustment, *root,
                                                   programOutputFolder(), context.prompter, context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    return statusOf(result.ran, result.failures);
}

int runCreateEmptyDrops(Context &context, const QStringList &args)
{
    // create-empty-drops takes no options; any argument refuses with its one-line usage.
    if (!args.isEmpty())
        return refuse(context, QStringLiteral("selvin-cli [--root DIR] create-empty-drops"));
    const std::optional<QString> root = existingRoot(context);
    const std::optional<QStringList> names = root ? monsterNames(context, *root) : std::nullopt;
    if (!names)
        return Refused;
    const BulkResult result =
        CreateEmptyDropFiles(*names, *root, programOutputFolder(), context.prompter, context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    return statusOf(result.ran, result.failures);
}

int runDeleteOrphanDrops(Context &context, const QStringList &args)
{
    if (!args.isEmpty())
        return refuse(context, QStringLiteral("selvin-cli [--root DIR] delete-orphan-drops"));
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    // Without the monster table the core refuses and says why.
    const SystemClock clock;
    // The system clock gives the core the current time for the run.
    const BulkResult result = DeleteOrphanDropFiles(monsterNames(context, *root), *root, clock, context.prompter);
    return statusOf(result.ran, result.failures);
}

const QString kBulkAddUsage = QStringLiteral(
    "selvin-cli [--root DIR] bulk-add-drops --mode append|overwrite|new --names FILE --content FILE");

int runBulkAddDrops(Context &context, const QStringList &args)
{
    // Maps the --mode word to the add mode; an unknown word falls to the refusing else below.
    static const QMap<QString, BulkAddMode> modes = {{QStringLiteral("append"), BulkAddMode::Append},
                                                     {QStringLiteral("overwrite"), BulkAddMode::Overwrite},
                                                     {QStringLiteral("new"), BulkAddMode::New}};
    std::optional<BulkAddMode> mode;
    QString namesFile;
    QString contentFile;
    // Arguments are read as option-value pairs; an odd trailing argument is never visited by the
    // loop, so the size check after it refuses such a line.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString &option = args.at(i);
        const QString &value = args.at(i + 1);
        // A repeated option keeps its last value.
        if (option == u"--mode" && modes.contains(value))
            mode = modes.value(value);
        else if (option == u"--names")
            namesFile = value;
        else if (option == u"--content")
            contentFile = value;
        else
            return refuse(context, kBulkAddUsage);
    }
    // Each of --mode, --names and --content is required; an empty path counts as missing.
    if (args.size() % 2 != 0 || !mode || namesFile.isEmpty() || contentFile.isEmpty())
        return refuse(context, kBulkAddUsage);

    const std::optional<QString> root = existingRoot(context);
    // Root, names file and content file are read in turn, each only when the one before succeeded,
    // so the first failure stops the chain and the run refuses.
    const std::optional<QString> names = root ? readUserFile(context, namesFile) : std::nullopt;
    const std::optional<QString> content = names ? readUserFile(context, contentFile) : std::nullopt;
    if (!content)
        return Refused;
    // The names text and content text are passed whole; this command splits neither into lines.
    const BulkResult result = BulkAddDrops(*names, *content, *mode, *root, programOutputFolder(), context.prompter,
                                           context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    return statusOf(result.ran, result.failures);
}

} // namespace

// Said once after every command that writes a report.
const QString kReportFallback = QStringLiteral(
    "A report that cannot be written is printed on standard error instead.\n");

// Each entry is name, summary, usage with help text, and runner; the help of every command here
// that writes a report ends with kReportFallback.
QList<Command> dropRateCommands()
{
    return {
        {QStringLiteral("adjust-rates"), QStringLiteral("change the drop chances in the monsters' drop files"),
         kAdjustUsage + QStringLiteral(
             "\n\n"
             "Rewrites the denominator N (a chance of 1 in N) of every rate line in the drop\n"
             "files of the monsters named with --monster, or of every row of the monster table\n"
             "with --all. --op picks the operation with the value V (0 to 1000000, two\n"
             "decimals); the result is rounded and kept between 1 and 1000000. --interval\n"
             "changes only lines whose N lies between LO and HI (both included);\n"
             "--include-calls also adjusts the files named by #CALL lines, one level deep.\n"
             "A --monster name that is no row of the monster table is ignored; a name is\n"
             "adjusted once however often it is given.\n\n"
             "Prints \"调整爆率完成!\" and on the next line how many files were changed and how\n"
             "many could not be (unreadable, or not written: a full disk, a read-only file).\n"
             "Lines that cannot be read go to 爆率错误.txt next to the program; its path is\n"
             "printed. Exit status: 0 done, 1 done with errors, 2 refused (bad arguments,\n"
             "value 0, no database).\n") + kReportFallback,
         runAdjustRates},
        {QStringLiteral("create-empty-drops"), QStringLiteral("give every monster without a drop file an empty one"),
         QStringLiteral(
             "selvin-cli [--root DIR] create-empty-drops\n\n"
             "Creates an empty (zero-byte) drop file for every row of the monster table whose\n"
             "file is missing. Castle gates, walls and guards get none, nor do blank names;\n"
             "existing files are left as they are. Names that cannot be file names go to\n"
             "创建错误.txt next to the program with the system's reason; its path is printed.\n"
             "Exit status: 0 done, 1 done with failures, 2 refused (no server root or database).\n") + kReportFallback,
         runCreateEmptyDrops},
        {QStringLiteral("delete-orphan-drops"), QStringLiteral("move drop files that belong to no monster aside"),
         QStringLiteral(
             "selvin-cli [--root DIR] delete-orphan-drops\n\n"
             "Moves the .txt files directly in Mir200\\Envir\\MonItems that belong to no row of\n"
             "the monster table, and that no #CALL line of a kept drop file names, into\n"
             "Mir200\\Envir\\MonItemsBack\\删除_<time>\\, made only when a file moves and named\n"
             "in the closing message. Files in sub-folders stay. Exit status: 0 done, 1 some\n"
             "files could not be moved, 2 refused (no database).\n"),
         runDeleteOrphanDrops},
        {QStringLiteral("bulk-add-drops"), QStringLiteral("add a block of drop lines to the files of listed monsters"),
         kBulkAddUsage + QStringLiteral(
             "\n\n"
             "FILE of --names lists one monster name per line; FILE of --content holds the drop\n"
             "lines. append adds them to the end of an existing file (keeping its encoding) or\n"
             "creates it; overwrite replaces every named file with them; new creates only the\n"
             "files that are missing. Names are not checked against the database. Failures go\n"
             "to 批量添加爆率错误.txt next to the program; its path is printed. Exit status:\n"
             "0 done, 1 done with failures, 2 refused (bad arguments, no names).\n\n")
             + userFileEncodingHelp(QStringLiteral("both FILEs")) + kReportFallback,
         runBulkAddDrops},
    };
}

} // namespace selvin::cli
