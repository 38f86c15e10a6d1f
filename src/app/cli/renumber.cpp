/*
 * Implements renumber: for the item, monster or skill table named by --table it opens the server
 * table and hands a TableWork to RenumberTable. RenumberTable's done flag chooses between Success
 * and Refused. The backup, the new numbers and the single-transaction write happen inside
 * RenumberTable, as the help text describes.
 */
#include "tablesupport.h"

#include "tables/renumber.h"

namespace selvin::cli {
namespace {

int runRenumber(Context &context, const CommandLine &line)
{
    line.once(QStringLiteral("table"));
    const std::optional<GameTable> table = line.last(QStringLiteral("table"), tableNamed);
    // Refused as bad arguments when the options do not parse or when tableNamed knows no table by
    // that name.
    if (!line.ok() || !table)
        return line.refuse(context);
    ServerTable server;
    // A table that cannot be opened refuses the run before RenumberTable, and so before its
    // backup.
    if (!server.open(context, *table))
        return Refused;
    // The work is bound to this run's context, which carries the output streams and the prompter.
    TableWork work = server.work(context);
    return RenumberTable(work).done ? Success : Refused;
}

} // namespace

Command renumberCommand()
{
    return {
        QStringLiteral("renumber"),
        QStringLiteral("renumber a table's ClassID and ClassName"),
        Command::Shown::Root,
        QStringLiteral("--table item|monster|skill"),
        {valued(QStringLiteral("table"), QStringLiteral("TABLE"))},
        0,
        QStringLiteral("Backs the database up into Mud2\\DB\\Back\\排序_<time>\\, then gives every row of\n"
                       "the table, in the order the table returns them, a new ClassID counting up from\n"
                       "the table's first number and a ClassName made from it:\n"
                       "  item     0, 1, 2 ...            Item_0, Item_1 ...\n"
                       "  monster  200000, 200001 ...     mon_200000 ...\n"
                       "  skill    100000, 100001 ...     Skill_100000 ...\n"
                       "All rows change in one transaction: when the database refuses a row, nothing\n"
                       "changes and the row and the reason are printed. Prints \"排序完成！\" when done.\n"),
        {{Success, QStringLiteral("done")},
         {Refused, QStringLiteral("refused (bad arguments, no database, a row the database refuses)")}},
        QString(),
        runRenumber,
    };
}

} // namespace selvin::cli
