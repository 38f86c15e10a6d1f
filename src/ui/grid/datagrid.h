#pragma once

#include <QModelIndex>
#include <QWidget>

class QAbstractItemModel;
class QLineEdit;

namespace selvin::ui {

class GridView;

// The grid of a table tab: a search box over a GridView. The grid filters nothing itself:
// the search text belongs to the row set, so typing is only announced.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    // `name` is the grid's form name ("DBGridEh1"); the table is name + "View".
    explicit DataGrid(const QString &name, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    GridView *tableView() const { return mView; }
    QLineEdit *searchBox() const { return mSearch; }

    QString searchText() const;
    // Puts text in the box without announcing it.
    void setSearchText(const QString &text);

    void setFrozenColumnCount(int count);
    int frozenColumnCount() const;

    // "upper|lower" draws two lines; an empty title shows the model's column name.
    void setColumnTitle(int column, const QString &title);
    QString columnTitle(int column) const;
    void setTitleAlignmentCentered(bool on);

    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    void setColumnHidden(int column, bool hide);
    bool isColumnHidden(int column) const;

    void setEmptyText(const QString &text);
    QString emptyText() const;

    void setEllipsisColumn(int column, bool on);

    // Check boxes in the row header; a mark is a whole-row selection.
    void setRowCheckMarks(bool on);
    bool hasRowCheckMarks() const;
    QList<int> markedRows() const;
    void setMarkedRows(const QList<int> &rows);
    void markAll();
    void invertMarks();
    void clearMarks();

    QList<int> selectedRows() const;
    int currentRow() const;

    void setReadOnly(bool on);
    bool isReadOnly() const;

signals:
    void searchTextChanged(const QString &text);
    void cellClicked(const QModelIndex &index);
    void ellipsisClicked(int row, int column);
    void wheelTurned();
    void upDownReleased();
    void f1Pressed();
    // Keyboard focus went from the grid to a widget outside it.
    void focusLeft();
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool holds(const QWidget *widget) const;

    QLineEdit *mSearch = nullptr;
    GridView *mView = nullptr;
};

} // namespace selvin::ui
