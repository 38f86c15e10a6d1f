#pragma once

#include "db/rowset.h"
#include "grid/datagrid.h"

namespace selvin {
class SqliteConnection;
}

namespace selvin::ui {

// The game database's skills as the add dialog and the picker list them: one read-only row
// per row of "select SkillID,SkillName from skill", the id hidden, whole rows selected.
// The search box filters the names while the user types.
class SkillList : public DataGrid {
    Q_OBJECT
public:
    explicit SkillList(const QString &name, QWidget *parent = nullptr);

    // Runs the query again; the search text stays. False with the reason on a database error
    // (the list is then empty or holds the rows read before it).
    bool reload(SqliteConnection &db, QString *error = nullptr);

    int rowCount() const { return mRows.recordCount(); }
    QString skillId(int row) const;
    QString skillName(int row) const;

private:
    void layOut();

    RowSet mRows{QStringLiteral("SuitesSkillQuery1")};
};

} // namespace selvin::ui
