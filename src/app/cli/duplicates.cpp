/*
 * Defines the duplicates command: it checks the table and filter number, opens the table through
 * ServerTable, applies the tab's duplicate filter to the view as the window's button would and
 * prints the ClassID of each row left in view. Prompter messages are sent to standard error so
 * standard output carries only the listing.
 */
#include "tablesupport.h"

#include "tables/duplicatefilter.h"

namespace selvin::cli {
namespace {

int runDuplicates(Context &context, const CommandLine &line)
{
    const std::optional<GameTable> table = line.last(QStringLiteral("table"), tableNamed);
    const std::optional<int> choice = line.last(QStringLiteral("choice"), wholeNumber);
    // The choice must index the table's choice list: for a list of two, 0 and 1 pass while -1 or 2
    // refuse.
    if (!line.ok() || !table || !choice || *choice < 0 || *choice >= duplicateChoices(*table).size())
        return line.refuse(context);
    // Set before the table opens, so every prompter message of the run, including the
    // no-duplicates notice, goes to standard error.
    context.prompter.keepOutputForListing();
    ServerTable server;
    if (!server.open(context, *table))
        return Refused;
    DuplicateFilterButton button;
    QString error;
    pressDuplicateFilter(button, server.view(), server.connection(), *table, *choice, context.prompter, &error);
    // The filter reports a failure only through the error text; it is printed and the run refuses.
    if (!error.isEmpty()) {
        context.err << error << Qt::endl;
        return Refused;
    }
    RowSet &view = server.view();
    // An unset filtering flag or an empty view counts as nothing found and gives status 1 rather
    // than an empty success.
    if (!button.filtering || view.recordCount() == 0)
        return FinishedWithFailures; // no duplicates ("暂无重复数据！" printed), or no humanoids
    const int key = view.columnIndex(QStringLiteral("ClassID"));
    // Rows print in view order, one ClassID per line, and the stream is flushed before the status
    // returns.
    for (int row = 0; row < view.recordCount(); ++row)
        context.out << view.text(row, key) << u'\n';
    context.out.flush();
    return Success;
}

} // namespace

Command duplicatesCommand()
{
    return {
        QStringLiteral("duplicates"),
        QStringLiteral("list the rows a duplicate filter of a table tab shows"),
        Command::Shown::Root,
        QStringLiteral("--table item|monster|skill --choice N"),
        {valued(QStringLiteral("table"), QStringLiteral("TABLE")), valued(QStringLiteral("choice"), QStringLiteral("N"))},
        0,
        QStringLiteral("Prints the ClassID of every row that the tab's duplicate filter number N (its\n"
                       "place in the tab's choice list, from 0) would show, one per line, in table order:\n"
                       "  item     0 重复物品名字 (same name)   1 重复双击触发 (same double-click trigger)\n"
                       "  monster  0 仅显示人型怪 (humanoids)   1 重复怪物名字 (same name)\n"
                       "  skill    0 重复技能名字 (same name)   1 重复自定义技能 (custom skills, id above 200)\n"),
        {{Success, QStringLiteral("rows listed")},
         {FinishedWithFailures, QStringLiteral("none (\"暂无重复数据！\" on standard error)")},
         {Refused, QStringLiteral("refused (bad arguments, no database, a statement the database refuses)")}},
        QString(),
        runDuplicates,
    };
}

} // namespace selvin::cli
