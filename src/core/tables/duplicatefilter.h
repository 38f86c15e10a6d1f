#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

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

} // namespace selvin
