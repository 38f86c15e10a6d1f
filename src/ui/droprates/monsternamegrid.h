#pragma once

#include "db/rowset.h"

#include <QList>
#include <QStringList>

class QObject;

namespace selvin {
class RowSetModel;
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

// The marked rows by identity, and back: rows no longer shown stay unmarked.
QList<RowSet::Bookmark> markedBookmarks(const DataGrid *grid, const RowSet &rows);
void markBookmarks(DataGrid *grid, const RowSet &rows, const QList<RowSet::Bookmark> &bookmarks);

// Gives the grid a read-only model over rows whose marks outlive a wholesale change of the
// rows (refresh, filter, search). Such a change removes every row of the model, and with
// them the selection that holds the marks, so they are read as the change is announced,
// before the model removes anything, and given back to the rows still shown afterwards.
RowSetModel *setMarkKeepingModel(DataGrid *grid, RowSet &rows, QObject *owner);

} // namespace selvin::ui
