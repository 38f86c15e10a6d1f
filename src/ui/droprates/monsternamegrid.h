#pragma once

#include <QList>
#include <QStringList>

namespace selvin {
class RowSet;
}

namespace selvin::ui {

class DataGrid;

// The monster lists of the drop-rate tab and of its dialog show the column Name only.
// Applied again whenever the rows reopen, since a model reset forgets hidden columns.
void showNameColumnOnly(DataGrid *grid, const RowSet &rows);

// Name of each given shown row, in the order given.
QStringList monsterNames(const RowSet &rows, const QList<int> &shownRows);
// Name of every shown row.
QStringList allMonsterNames(const RowSet &rows);

// The search box of a monster list looks in Name only; false with a reason as setSearch.
bool searchNames(RowSet &rows, const QString &text, QString *error = nullptr);

// "反选": every mark turned over, first row to last, the current row kept, painted once.
void invertMarksKeepingCurrent(DataGrid *grid);

} // namespace selvin::ui
