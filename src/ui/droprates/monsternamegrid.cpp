/*
 * Keeps a monster list to its Name column, reads the names of given rows and limits its search to
 * Name, and holds the list's check marks across wholesale changes of the rows. The grid's
 * selection holds the marks of shown rows, while mHidden holds, by bookmark, the marks of rows out
 * of view. When a change is announced, keepShownMarks copies the shown marks into mHidden. Once
 * the rows are replaced, giveBackMarks moves back to the grid every mark whose row is present
 * again. A reset of the columns drops every hidden mark.
 */
#include "droprates/monsternamegrid.h"

#include "db/rowsetmodel.h"
#include "droprates/monsternames.h"
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace selvin::ui {
namespace {

// Gives -1 when the rows have no Name column, so every caller checks for a negative index.
int nameColumn(const RowSet &rows)
{
    return rows.columnIndex(QStringLiteral("Name"));
}

} // namespace

void showNameColumnOnly(DataGrid *grid, const RowSet &rows)
{
    const int name = nameColumn(rows);
    // Every column but Name is hidden; with no Name column (-1), no index matches, so every column
    // is hidden.
    for (int c = 0; c < rows.columnCount(); ++c)
        grid->setColumnHidden(c, c != name);
    if (name >= 0)
        grid->setColumnWidth(name, 200);
}

QStringList monsterNamesAt(const RowSet &rows, const QList<int> &shownRows)
{
    QStringList names;
    const int name = nameColumn(rows);
    if (name < 0)
        return names;
    names.reserve(shownRows.size());
    // Rows out of range are skipped, so the result can be shorter than shownRows: {2, 9} over 5
    // records gives one name.
    for (int row : shownRows) {
        if (row >= 0 && row < rows.recordCount())
            names << rows.text(row, name);
    }
    return names;
}

bool searchNames(RowSet &rows, const QString &text, QString *error)
{
    const int name = nameColumn(rows);
    return rows.setSearch(text, name >= 0 ? QList<int>{name} : QList<int>{}, error);
}

MonsterMarks::MonsterMarks(DataGrid *grid, RowSet &rows, QObject *owner) : QObject(owner), mGrid(grid), mRows(rows)
{
    // Connected before the model exists, so it runs before the model's removal clears the marks.
    connect(&rows, &RowSet::rowsAboutToBeReplaced, this, &MonsterMarks::keepShownMarks);
    mModel = new RowSetModel(&rows, owner);
    mModel->setReadOnly(true);
    grid->setModel(mModel);
    connect(&rows, &RowSet::rowsReplaced, this, &MonsterMarks::giveBackMarks);
    // Other rows, maybe of another database: their bookmarks mean nothing any more.
    connect(&rows, &RowSet::columnsReset, this, [this] { mHidden.clear(); });
    grid->tableView()->installEventFilter(this);
}

QList<RowSet::Bookmark> MonsterMarks::bookmarks() const
{
    // Hidden marks come first, then the shown ones, so this list is not in table order.
    QList<RowSet::Bookmark> marks(mHidden.cbegin(), mHidden.cend());
    for (int row : mGrid->markedRows())
        marks << mRows.bookmarkOf(row);
    return marks;
}

void MonsterMarks::setBookmarks(const QList<RowSet::Bookmark> &bookmarks)
{
    // Duplicates collapse in the set. giveBackMarks then replaces the grid's marks, so a shown row
    // that is not in the list loses its mark.
    mHidden = QSet<RowSet::Bookmark>(bookmarks.cbegin(), bookmarks.cend());
    giveBackMarks();
}

QStringList MonsterMarks::markedNames() const
{
    // With nothing hidden, the grid's marks are every mark. Otherwise the names come from
    // monsterNames filtered by the bookmarks, and a failed lookup gives an empty list.
    if (mHidden.isEmpty())
        return monsterNamesAt(mRows, mGrid->markedRows());
    const QList<RowSet::Bookmark> marks = bookmarks();
    const QSet<RowSet::Bookmark> wanted(marks.cbegin(), marks.cend());
    return monsterNames(mRows, MonsterRows::Held, &wanted).value_or(QStringList());
}

void MonsterMarks::markAllShown()
{
    mGrid->markAll();
}

void MonsterMarks::invertShown()
{
    QAbstractItemView *view = mGrid->tableView();
    const QModelIndex current = view->currentIndex();
    mGrid->setUpdatesEnabled(false);
    mGrid->invertMarks();
    // The inversion may move the current index; NoUpdate puts it back without changing any mark.
    if (current.isValid() && view->currentIndex() != current)
        view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    mGrid->setUpdatesEnabled(true);
}

void MonsterMarks::clear()
{
    mHidden.clear();
    mGrid->clearMarks();
}

void MonsterMarks::keepShownMarks()
{
    // Marks that are already hidden stay, so the set only grows here.
    for (int row : mGrid->markedRows())
        mHidden.insert(mRows.bookmarkOf(row));
}

void MonsterMarks::giveBackMarks()
{
    QList<int> marks;
    if (!mHidden.isEmpty()) {
        // One pass over the rows rather than one search per mark: a list may be all marked.
        for (int row = 0; row < mRows.recordCount(); ++row) {
            // remove is true only for a hidden bookmark, so each mark moves back once. Marks with
            // no row stay hidden: with hidden {A, B} and only A's row present, A's row is marked
            // and B waits.
            if (mHidden.remove(mRows.bookmarkOf(row)))
                marks << row;
        }
    }
    // This is called even with an empty list, so the grid's old marks are always replaced.
    mGrid->setMarkedRows(marks);
}

bool MonsterMarks::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the grid may be half destroyed when its view's last events arrive.
    if (event->type() == QEvent::KeyPress && watched == mGrid->tableView()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is ignored, so the keypad's own space key also counts.
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const QModelIndex current = mGrid->tableView()->currentIndex();
            if (current.isValid())
                mGrid->tableView()->selectionModel()->select(current, QItemSelectionModel::Toggle
                                                                          | QItemSelectionModel::Rows);
            // Space is consumed even with no current row, so the view never handles it itself.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace selvin::ui
