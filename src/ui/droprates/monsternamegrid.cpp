#include "droprates/monsternamegrid.h"

#include "db/rowset.h"
#include "tables/datagrid.h"

namespace selvin::ui {
namespace {

int nameColumn(const RowSet &rows)
{
    return rows.columnIndex(QStringLiteral("Name"));
}

} // namespace

void showNameColumnOnly(DataGrid *grid, const RowSet &rows)
{
    const int name = nameColumn(rows);
    for (int c = 0; c < rows.columnCount(); ++c)
        grid->setColumnHidden(c, c != name);
    if (name >= 0)
        grid->setColumnWidth(name, 200);
}

QStringList monsterNames(const RowSet &rows, const QList<int> &shownRows)
{
    QStringList names;
    const int name = nameColumn(rows);
    if (name < 0)
        return names;
    names.reserve(shownRows.size());
    for (int row : shownRows) {
        if (row >= 0 && row < rows.recordCount())
            names << rows.text(row, name);
    }
    return names;
}

QStringList allMonsterNames(const RowSet &rows)
{
    QList<int> every(rows.recordCount());
    for (int i = 0; i < every.size(); ++i)
        every[i] = i;
    return monsterNames(rows, every);
}

} // namespace selvin::ui
