/*
 * Defines the duplicates command and gathers renumber, replace-names and duplicates into the table
 * command list. The duplicates runner checks its option pairs, opens the chosen table as a
 * ServerTable view, and applies the tab's duplicate filter through pressDuplicateFilter on that
 * view and its connection. It then prints the ClassID of each row left in the view.
 */
#include "tablesupport.h"

#include "tables/duplicatefilter.h"

namespace selvin::cli {

Command renumberCommand();     // renumber.cpp
Command replaceNamesCommand(); // replacenames.cpp

namespace {

const QString kDuplicatesUsage = QStringLiteral("selvin-cli [--root DIR] duplicates --table item|monster|skill --choice N");

int runDuplicates(Context &context, const QStringList &args)
{
    std::optional<GameTable> table;
    int choice = -1;
    // Walks option/value pairs; i + 1 < size stops before a trailing lone option, which the parity
    // check below refuses. A repeated option keeps its last value.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString &option = args.at(i);
        const QString &value = args.at(i + 1);
        bool ok = true;
        if (option == u"--table")
            ok = (table = tableNamed(value)).has_value();
        else if (option == u"--choice")
            choice = value.toInt(&ok);
        else
            ok = false;
        if (!ok)
            return refuse(context, kDuplicatesUsage);
    }
    // choice must index duplicateChoices for the table, so with two choices only 0 and 1 pass; a
    // missing --table or --choice leaves nullopt or -1 and is refused.
    if (args.size() % 2 != 0 || !table || choice < 0 || choice >= duplicateChoices(*table).size())
        return refuse(context, kDuplicatesUsage);
    context.prompter.keepOutputForListing();
    ServerTable server;
    if (!server.open(context, *table))
        return Refused;
    DuplicateFilterButton button;
    QString error;
    pressDuplicateFilter(button, server.view(), server.connection(), *table, choice, context.prompter, &error);
    // Any error text refuses before the view is read.
    if (!error.isEmpty()) {
        context.err << error << Qt::endl;
        return Refused;
    }
    RowSet &view = server.view();
    if (!button.filtering || view.recordCount() == 0)
        return FinishedWithFailures; // no duplicates ("暂无重复数据！" printed), or no humanoids
    // The column index is looked up once, and rows are printed in the view's order.
    const int key = view.columnIndex(QStringLiteral("ClassID"));
    for (int row = 0; row < view.recordCount(); ++row)
        context.out << view.text(row, key) << u'\n';
    context.out.flush();
    return Success;
}

Command duplicatesCommand()
{
    return {QStringLiteral("duplicates"), QStringLiteral("list the rows a duplicate filter of a table tab shows"),
            kDuplicatesUsage + QStringLiteral(
                "\n\n"
                "Prints the ClassID of every row that the tab's duplicate filter number N (its\n"
                "place in the tab's choice list, from 0) would show, one per line, in table order:\n"
                "  item     0 重复物品名字 (same name)   1 重复双击触发 (same double-click trigger)\n"
                "  monster  0 仅显示人型怪 (humanoids)   1 重复怪物名字 (same name)\n"
                "  skill    0 重复技能名字 (same name)   1 重复自定义技能 (custom skills, id above 200)\n"
                "Exit status: 0 rows listed, 1 none (\"暂无重复数据！\" on standard error), 2 refused\n"
                "(bad arguments, no database, a statement the database refuses).\n"),
            runDuplicates};
}

} // namespace

QList<Command> tableCommands()
{
    return {renumberCommand(), replaceNamesCommand(), duplicatesCommand()};
}

} // namespace selvin::cli
