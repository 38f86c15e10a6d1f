#include "droprates/monsternamegrid.h"

#include "db/rowsetmodel.h"
#include "tables/datagrid.h"
#include "tables/gridview.h"

#include <QItemSelectionModel>
#include <QSet>

#include <memory>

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

QList<RowSet::Bookmark> markedBookmarks(const DataGrid *grid, const RowSet &rows)
{
    QList<RowSet::Bookmark> bookmarks;
    const QList<int> marked = grid->markedRows();
    bookmarks.reserve(marked.size());
    for (int row : marked)
        bookmarks << rows.bookmarkOf(row);
    return bookmarks;
}

void markBookmarks(DataGrid *grid, const RowSet &rows, const QList<RowSet::Bookmark> &bookmarks)
{
    if (bookmarks.isEmpty())
        return;
    // One pass over the rows rather than one search per mark: a list may be all marked.
    const QSet<RowSet::Bookmark> wanted(bookmarks.cbegin(), bookmarks.cend());
    QList<int> marks;
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (wanted.contains(rows.bookmarkOf(row)))
            marks << row;
    }
    grid->setMarkedRows(marks);
}

RowSetModel *setMarkKeepingModel(DataGrid *grid, RowSet &rows, QObject *owner)
{
    auto bookmarks = std::make_shared<QList<RowSet::Bookmark>>();
    // Connected before the model exists, so it runs before the model's removal clears the marks.
    QObject::connect(&rows, &RowSet::rowsAboutToBeReplaced, grid,
                     [grid, &rows, bookmarks] { *bookmarks = markedBookmarks(grid, rows); });
    auto *model = new RowSetModel(&rows, owner);
    model->setReadOnly(true);
    grid->setModel(model);
    QObject::connect(&rows, &RowSet::rowsReplaced, grid, [grid, &rows, bookmarks] {
        markBookmarks(grid, rows, *bookmarks);
        bookmarks->clear();
    });
    return model;
}

} // namespace selvin::ui
