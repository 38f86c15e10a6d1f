#pragma once

#include "db/rowset.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace selvin {
class RowSetModel;
}

namespace selvin::ui {

class DataGrid;

// The monster lists of the drop-rate tab and of its dialog show the column Name only.
// Applied again whenever the rows reopen, since a model reset forgets hidden columns.
void showNameColumnOnly(DataGrid *grid, const RowSet &rows);

// Name of each given shown row, in the order given; the names of whole lists come from
// monsterNames of droprates/monsternames.h.
QStringList monsterNamesAt(const RowSet &rows, const QList<int> &shownRows);

// The search box of a monster list looks in Name only; false with a reason as setSearch.
bool searchNames(RowSet &rows, const QString &text, QString *error = nullptr);

// The check marks of a monster list. Marks belong to monsters, not to the rows shown: the
// grid holds the marks of the rows it shows (as its selection), and the marks of rows that a
// search or a re-read takes out of view are kept here by bookmark until those rows show again.
// A wholesale change of the rows (refresh, search) removes every row of the model, and with
// them the selection, so the marks are read as the change is announced, before the model
// removes anything, and given back afterwards. Reopening the rows drops every mark.
class MonsterMarks : public QObject {
    Q_OBJECT
public:
    // Gives the grid a read-only model over rows.
    MonsterMarks(DataGrid *grid, RowSet &rows, QObject *owner);

    RowSetModel *model() const { return mModel; }

    // Every marked monster, shown or not.
    QList<RowSet::Bookmark> bookmarks() const;
    // Marks exactly these monsters.
    void setBookmarks(const QList<RowSet::Bookmark> &bookmarks);
    // Names of the marked monsters in table order, whatever the search shows.
    QStringList markedNames() const;

    // "全选" and "反选" work on the rows shown (the inversion keeps the current row and
    // paints once); "取消" removes every mark, shown or not.
    void markAllShown();
    void invertShown();
    void clear();

protected:
    // Space marks or unmarks the current row.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepShownMarks();
    void giveBackMarks();

    DataGrid *mGrid;
    RowSet &mRows;
    RowSetModel *mModel = nullptr;
    QSet<RowSet::Bookmark> mHidden; // marks of rows not shown now
};

} // namespace selvin::ui
