/*
 * Finds duplicated rows by having the database group a table, and drives each tab's filter button
 * that applies or lifts the resulting row condition. DRTextSQL runs a "group by … having
 * count(*)>1" statement and turns each returned group into a "Column='value'" term.
 * duplicateCondition maps a tab's choice to the mode and columns to use. pressDuplicateFilter
 * switches the button between idle and filtering: it sets the view's search text aside while
 * filtering and restores it when the filter is lifted. Progress is reported in four fixed steps.
 */
#include "tables/duplicatefilter.h"

#include "db/sqliteconnection.h"

#include <memory>

namespace selvin {
namespace {

// Trigger mode ignores columns and uses a fixed statement over Item. The other modes group by the
// quoted column list, which is also the selected list.
QString groupStatement(DuplicateMode mode, const QStringList &columns)
{
    if (mode == DuplicateMode::Trigger)
        return QStringLiteral("select Anicount from Item  where (StdMode=2 and Anicount > 0) or "
                              "(StdMode=31 and Anicount > 3) group by Anicount having count(*)>1");
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quoteIdentifier(column);
    const QString list = quoted.join(u',');
    // Any mode other than Item or Monster, which here leaves only Skill, selects the skill table.
    const QString table = mode == DuplicateMode::Item      ? QStringLiteral("Item")
                          : mode == DuplicateMode::Monster ? QStringLiteral("Monster")
                                                           : QStringLiteral("skill");
    return QStringLiteral("select %1 from %2 group by %1 having count(*)>1").arg(list, table);
}

// Single quotes are doubled, so the value O'Neil gives Name='O''Neil'. The column name is used as
// given.
QString term(const QString &column, const QString &value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("''"));
    return column + QStringLiteral("='") + text + u'\'';
}

} // namespace

QString DRTextSQL(SqliteConnection &connection, DuplicateMode mode, const QStringList &columns,
                  const QString &conditionColumn, QString *error)
{
    const std::unique_ptr<SqliteStatement> query = connection.prepare(groupStatement(mode, columns));
    if (!query) {
        if (error)
            *error = connection.lastError();
        return {};
    }
    // The terms use Anicount for Trigger mode, conditionColumn when one is given, and otherwise
    // the first grouped column.
    const QString termColumn = mode == DuplicateMode::Trigger ? QStringLiteral("Anicount")
                               : conditionColumn.isEmpty()    ? columns.value(0)
                                                              : conditionColumn;
    // This is the position of the term's value in each result row. It is -1 when conditionColumn
    // is not among the columns, and that case is refused.
    const int valueIndex = conditionColumn.isEmpty() ? 0 : int(columns.indexOf(conditionColumn));
    if (valueIndex < 0) {
        if (error)
            *error = QStringLiteral("no such column in the list: ") + conditionColumn;
        return {};
    }
    QStringList terms;
    while (query->step()) {
        const QString value = query->columnText(valueIndex);
        if (!conditionColumn.isEmpty()) {
            bool number = false;
            // With conditionColumn set, a value that is not a number, or is 200 or below, gives no
            // term: SkillID 150 is skipped, while 201 gives SkillID='201'.
            const double id = value.trimmed().toDouble(&number);
            if (!number || id <= 200)
                continue; // only custom skills
        }
        terms << term(termColumn, value);
    }
    // step() returns false both at the end of the rows and on an error. failed() tells the two
    // apart, and on an error the terms already gathered are dropped.
    if (query->failed()) {
        if (error)
            *error = connection.lastError();
        return {};
    }
    // An empty list joins to an empty string, which callers read as "no duplicates".
    return terms.join(QStringLiteral(" or "));
}

} // namespace selvin

#include "db/rowset.h"
#include "platform/prompter.h"

namespace selvin {

QStringList duplicateChoices(GameTable table)
{
    // The position in each list is the choice number that duplicateCondition receives.
    static const QStringList items = {QStringLiteral("重复物品名字"), QStringLiteral("重复双击触发")};
    static const QStringList monsters = {QStringLiteral("仅显示人型怪"), QStringLiteral("重复怪物名字")};
    static const QStringList skills = {QStringLiteral("重复技能名字"), QStringLiteral("重复自定义技能")};
    return perTable(table, items, monsters, skills);
}

QString duplicateCondition(SqliteConnection &connection, GameTable table, int choice, QString *error)
{
    // Only choice 1 takes the first branch; any other value takes the second. For monsters, choice
    // 0 is a fixed condition that does not query the database.
    switch (table) {
    case GameTable::Item:
        return choice == 1 ? DRTextSQL(connection, DuplicateMode::Trigger, {}, {}, error)
                           : DRTextSQL(connection, DuplicateMode::Item, {QStringLiteral("Name")}, {}, error);
    case GameTable::Monster:
        return choice == 1 ? DRTextSQL(connection, DuplicateMode::Monster, {QStringLiteral("Name")}, {}, error)
                           : QStringLiteral("Race=60 or Race=61");
    case GameTable::Skill:
        return choice == 1 ? DRTextSQL(connection, DuplicateMode::Skill,
                                       {QStringLiteral("SkillID"), QStringLiteral("Effect")},
                                       QStringLiteral("SkillID"), error)
                           : DRTextSQL(connection, DuplicateMode::Skill, {QStringLiteral("SkillName")}, {}, error);
    }
    // Reached only for a table value outside the three enumerators.
    return {};
}

QString duplicateButtonCaption(bool filtering)
{
    return filtering ? QStringLiteral("取消过滤") : QStringLiteral("开始过滤");
}

void pressDuplicateFilter(DuplicateFilterButton &button, RowSet &view, SqliteConnection &connection,
                          GameTable table, int choice, Prompter &prompter, QString *error,
                          const ProgressFn &progress)
{
    // Steps, not rows: most of the time is the database grouping the table, which tells
    // nothing until it is done.
    enum Step { Started, ConditionKnown, ConditionCompiled, Shown };
    // Each step is reported out of Shown (3), so progress sees 0/3, then 1/3, 2/3 and finally 3/3.
    const auto reached = [&](Step step) {
        if (progress)
            progress(step, Shown);
    };
    reached(Started);
    if (button.filtering) {
        // Lifting the filter posts a pending edit first; a refused one keeps the filter on.
        if (view.setFiltered(false, error) && view.setFilter(QString(), error)) {
            button.filtering = false;
            view.setSearch(button.savedSearch, button.savedSearchColumns, error);
        }
        reached(Shown);
        return;
    }
    // Clearing the search posts a pending edit first; a refused one starts nothing.
    const QString search = view.searchText();
    const QList<int> columns = view.searchColumns();
    // The search is cleared before the button's state changes; if that is refused, the button
    // stays idle.
    if (!view.setSearch(QString(), {}, error)) {
        reached(Shown);
        return;
    }
    // The button is marked filtering and the search is saved before the database is asked. A
    // refused statement therefore leaves the button filtering, and the next press restores the
    // saved search.
    button.filtering = true;
    button.savedSearch = search;
    button.savedSearchColumns = columns;
    QString refusal;
    const QString condition = duplicateCondition(connection, table, choice, &refusal);
    reached(ConditionKnown);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        reached(Shown);
        return;
    }
    // An empty condition with no refusal means there are no duplicates, so the button goes back to
    // idle.
    if (condition.isEmpty()) {
        button.filtering = false;
        reached(Shown);
        prompter.message(QStringLiteral("暂无重复数据！"));
        return;
    }
    // ConditionCompiled is reported only when the view accepted the condition text.
    if (view.setFilter(condition, error)) {
        reached(ConditionCompiled);
        view.setFiltered(true, error);
    }
    // Every path ends by reporting Shown.
    reached(Shown);
}

} // namespace selvin
