/*
 * Implements the adjust-rates command. It reads the operation, the operand, an optional interval
 * and either --all or --monster names, and fills a RateAdjustment from them. It then hands that,
 * with the chosen names, to runRateAdjustment. Every value goes through CommandLine::last, so one
 * refused value in any repetition of an option refuses the whole command. Nothing runs until the
 * server root exists and the monster table has been read. The run's unwritten report goes to
 * standard error, and its failure count decides the exit status.
 */
#include "commands.h"
#include "tablesupport.h"

#include "droprates/rateadjust.h"
#include "platform/errorlog.h"

#include <QMap>

#include <cmath>
#include <utility>

namespace selvin::cli {
namespace {

// Maps the --op word to its operation. Matching is exact and case-sensitive, so "Add" or any other
// text gives nullopt, which last() turns into a refusal.
std::optional<RateOperation> operationNamed(const QString &name)
{
    static const QMap<QString, RateOperation> operations = {
        {QStringLiteral("add"), RateOperation::Add},      {QStringLiteral("sub"), RateOperation::Subtract},
        {QStringLiteral("mul"), RateOperation::Multiply}, {QStringLiteral("div"), RateOperation::Divide},
        {QStringLiteral("set"), RateOperation::Set}};
    const auto found = operations.constFind(name);
    return found == operations.cend() ? std::nullopt : std::optional<RateOperation>(*found);
}

// The operand as the window's box holds it.
std::optional<double> rateValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that is not a number, is negative or is above kHighestRateValue is refused; zero is
    // accepted here.
    if (!ok || value < 0 || value > kHighestRateValue)
        return std::nullopt;
    // Rounds to kRateValueDecimals decimals. With two decimals, "1.237" becomes 123.7, rounds to
    // 124 and gives 1.24.
    const double scale = std::pow(10.0, kRateValueDecimals);
    return std::round(value * scale) / scale;
}

// "LO-HI", both within the window's interval boxes.
std::optional<std::pair<int, int>> interval(const QString &text)
{
    // Splitting on '-' means a negative bound cannot be written. For example, "-5-10" splits into
    // "", "5" and "10", three parts, and is refused. "5-" has an empty second part, which
    // wholeNumber rejects. value(1) on a one-part list gives an empty string rather than reading
    // past the end.
    const QStringList bounds = text.split(u'-');
    const std::optional<int> low = wholeNumber(bounds.value(0));
    const std::optional<int> high = wholeNumber(bounds.value(1));
    auto inRange = [](int bound) { return bound >= kLowestDenominator && bound <= kHighestDenominator; };
    if (bounds.size() != 2 || !low || !high || !inRange(*low) || !inRange(*high))
        return std::nullopt;
    return std::pair(*low, *high);
}

int runAdjustRates(Context &context, const CommandLine &line)
{
    RateAdjustment adjustment;
    const std::optional<RateOperation> operation = line.last(QStringLiteral("op"), operationNamed);
    const std::optional<double> value = line.last(QStringLiteral("value"), rateValue);
    const std::optional<std::pair<int, int>> bounds = line.last(QStringLiteral("interval"), interval);
    const bool all = line.isSet(QStringLiteral("all"));
    const QStringList chosen = line.texts(QStringLiteral("monster"));
    // Exactly one of --all and --monster must be given. With both, all is true and !isEmpty is
    // true; with neither, both are false; either way they are equal and the command is refused.
    if (!line.ok() || !operation || !value || all == !chosen.isEmpty())
        return line.refuse(context);
    adjustment.operation = *operation;
    adjustment.value = *value;
    // Without --interval, intervalOnly keeps its default, and low and high are not set.
    if (bounds) {
        adjustment.intervalOnly = true;
        adjustment.low = bounds->first;
        adjustment.high = bounds->second;
    }
    adjustment.includeCalls = line.isSet(QStringLiteral("include-calls"));

    const std::optional<QString> root = existingRoot(context);
    // monsterNames is asked only when the root exists, so a missing root leaves table empty and
    // the command refused; existingRoot has already printed why.
    const std::optional<QStringList> table = root ? monsterNames(context) : std::nullopt;
    if (!table)
        return Refused;
    // --monster marks the rows of that name; a name that is no row is ignored.
    QStringList marked;
    // Keeps only names that are table rows, each once, in the order first given. "--monster A
    // --monster X --monster A" with X no row gives just A.
    for (const QString &name : chosen) {
        if (table->contains(name) && !marked.contains(name))
            marked.append(name);
    }
    // With --all the whole monster table is passed; otherwise the marked names, which may be empty
    // when no given name is a row.
    const RateRunResult result = runRateAdjustment(all, all ? *table : marked, adjustment, *root,
                                                   programOutputFolder(), context.prompter, context.shell);
    printUnwrittenReport(context, result.unwrittenReport);
    // A run that did not go ahead is Refused; otherwise any failure gives FinishedWithFailures.
    return statusOf(result.ran, result.failures);
}

} // namespace

// The help's %1, %2 and %3 are filled from the rate limits, the highest value printed without
// decimals, so the text follows those constants.
Command adjustRatesCommand()
{
    return {
        QStringLiteral("adjust-rates"),
        QStringLiteral("change the drop chances in the monsters' drop files"),
        Command::Shown::Root,
        QStringLiteral("--op add|sub|mul|div|set --value V [--interval LO-HI] [--include-calls] (--all | --monster NAME...)"),
        {valued(QStringLiteral("op"), QStringLiteral("OP")), valued(QStringLiteral("value"), QStringLiteral("V")),
         valued(QStringLiteral("interval"), QStringLiteral("LO-HI")), QCommandLineOption(QStringLiteral("include-calls")),
         QCommandLineOption(QStringLiteral("all")), valued(QStringLiteral("monster"), QStringLiteral("NAME"))},
        0,
        QStringLiteral("Rewrites the denominator N (a chance of 1 in N) of every rate line in the drop\n"
                       "files of the monsters named with --monster, or of every row of the monster table\n"
                       "with --all. --op picks the operation with the value V (0 to %1, two\n"
                       "decimals); the result is rounded and kept between %2 and %3. --interval\n"
                       "changes only lines whose N lies between LO and HI (both included);\n"
                       "--include-calls also adjusts the files named by #CALL lines, one level deep.\n"
                       "A --monster name that is no row of the monster table is ignored; a name is\n"
                       "adjusted once however often it is given.\n\n"
                       "Prints \"调整爆率完成!\" and on the next line how many files were changed and how\n"
                       "many could not be (unreadable, or not written: a full disk, a read-only file).\n"
                       "Lines that cannot be read go to 爆率错误.txt next to the program; its path is\n"
                       "printed.\n")
            .arg(kHighestRateValue, 0, 'f', 0)
            .arg(kLowestDenominator)
            .arg(kHighestDenominator),
        {{Success, QStringLiteral("done")},
         {FinishedWithFailures, QStringLiteral("done with errors")},
         {Refused, QStringLiteral("refused (bad arguments, value 0, no database)")}},
        reportFallbackHelp(),
        runAdjustRates,
    };
}

} // namespace selvin::cli
