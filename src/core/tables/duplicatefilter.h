#pragma once

#include "common/progress.h"
#include "db/fielddictionary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace selvin {

class Prompter;
class RowSet;
class SqliteConnection;

// Which duplicates the database is asked for.
enum class DuplicateMode {
    Trigger = -1, // trigger numbers of double-click items (StdMode 2 and 31) used more than once
    Item = 0,
    Monster = 1,
    Skill = 2,
};

// DRTextSQL: a row condition matching exactly the rows whose values of columns occur more
// than once, the terms "Column='value'" joined by " or " in the order the database returns
// the groups (quotes in a value doubled). With conditionColumn set (custom skills), only
// rows whose value in that column is above 200 give a term, on that column. Empty when
// there are none; a statement the database refuses gives an empty condition and its reason.
// The column names come from the fixed choices of the tabs, and are quoted into the SQL.
QString DRTextSQL(SqliteConnection &connection, DuplicateMode mode, const QStringList &columns,
                  const QString &conditionColumn = {}, QString *error = nullptr);

// The entries of a tab's duplicate choice list (DRComboBox1 to 3), in their order.
QStringList duplicateChoices(GameTable table);

// The row condition of a tab's choice: the fixed humanoid condition, or DRTextSQL with the
// choice's mode and columns. Empty when there are no duplicates or the database refused.
QString duplicateCondition(SqliteConnection &connection, GameTable table, int choice, QString *error = nullptr);

// One tab's filter button (DRStdItems, DRMonster, DRMagic) and the search text it set aside.
struct DuplicateFilterButton {
    bool filtering = false;
    QString savedSearch;
    QList<int> savedSearchColumns;
};

// "开始过滤" while idle, "取消过滤" while filtering.
QString duplicateButtonCaption(bool filtering);

// The button pressed. Idle: sets the search text aside (the view shows it cleared) and
// filters the view by the choice's condition; no duplicates show "暂无重复数据！" and the
// button goes back to idle. A statement the database refuses leaves the button filtering
// with nothing applied, its reason in *error. Filtering: lifts the view's row filter and puts
// the search text back. progress hears the steps of the press (asking the database, reading
// its answer into a condition, showing the rows), the last before any message.
void pressDuplicateFilter(DuplicateFilterButton &button, RowSet &view, SqliteConnection &connection,
                          GameTable table, int choice, Prompter &prompter, QString *error = nullptr,
                          const ProgressFn &progress = {});

} // namespace selvin
