#include "droprates/monsternamegrid.h"

#include "db/rowset.h"
#include "tables/datagrid.h"
#include "tables/gridview.h"

#include <QItemSelectionModel>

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

bool searchNames(RowSet &rows, const QString &text, QString *error)
{
    const int name = nameColumn(rows);
    return rows.setSearch(text, name >= 0 ? QList<int>{name} : QList<int>{}, error);
}

void invertMarksKeepingCurrent(DataGrid *grid)
{
    QAbstractItemView *view = grid->tableView();
    const QModelIndex current = view->currentIndex();
    grid->setUpdatesEnabled(false);
    grid->invertMarks();
    if (current.isValid() && view->currentIndex() != current)
        view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    grid->setUpdatesEnabled(true);
}

} // namespace selvin::ui
