#pragma once

#include <QPointer>
#include <QTableView>

#include <utility>

namespace selvin::ui {

class FindDialog;
class FrozenView;
class GridDelegate;
class RowHeader;
class TitleHeader;

// The table of a DataGrid. Besides QTableView it freezes the first columns (a second view laid
// over the left edge that shares model and selection), draws two-level titles, works the
// clipboard on cells, marks rows with check boxes and shows a text while the model is empty.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Columns 0..count-1 (hidden ones included) stay put when the grid scrolls sideways.
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return mFrozenCount; }
    QTableView *frozenView() const;
    // Brings the frozen part's widths and hidden columns in line with this view.
    void syncFrozenColumns();

    void setColumnTitle(int column, const QString &title);
    QString columnTitle(int column) const;
    void setTitleAlignmentCentered(bool on);
    TitleHeader *titleHeader() const { return mTitles; }

    void setEmptyText(const QString &text);
    QString emptyText() const { return mEmptyText; }
    bool isShowingEmptyText() const;

    void setEllipsisColumn(int column, bool on);

    void setRowCheckMarks(bool on);
    bool hasRowCheckMarks() const { return mCheckMarks; }
    void setMarkedRows(const QList<int> &rows);
    void markAll();
    void invertMarks();
    void clearMarks();

    // Hands the text of an open cell editor to the model. Needed where the command does not
    // take the focus from the editor: a navigator button, a closing window. A text the model
    // refuses leaves the editor open with it and comes back as the reason; empty otherwise.
    QString commitOpenEditor();

    // Rows selected as a whole (every shown column), ascending.
    QList<int> selectedRows() const;
    // The leftmost and rightmost column holding a selected cell (the current cell when nothing
    // is selected); -1 for both without either.
    std::pair<int, int> selectedColumnSpan() const;
    // The rows of the selected cells in one column, top to bottom (the current row when
    // nothing is selected).
    QList<int> selectedRowsIn(int column) const;

    void setReadOnly(bool on);
    bool isReadOnly() const { return mReadOnly; }

    // Cell text of the selection: tab between cells, CR LF between rows.
    QString selectionText() const;
    void copySelection() const;
    void cutSelection();
    void pasteText(const QString &text);
    void clearSelectedCells();

    // Next shown cell after the current one whose text contains `text` (letter case ignored),
    // wrapping around; it becomes current. False when no cell matches.
    bool findNext(const QString &text);
    void showFindDialog();

signals:
    void cellClicked(const QModelIndex &index);
    void ellipsisClicked(int row, int column);
    void wheelTurned();
    void upDownReleased();
    void f1Pressed();
    void currentRowChanged(int row);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    friend class FrozenView;

    QList<int> shownColumns(int fromColumn = 0) const;
    QModelIndexList selectedCells() const;
    int frozenWidth() const;
    void updateFrozenGeometry();
    void shareRowsWithFrozen(QItemSelectionModel *selection);
    void copyRowHeightsToFrozen();
    void scheduleFrozenSync();
    void drawEmptyText(QWidget *viewport);
    void updateRow(int row);
    void toggleMark(int row, Qt::KeyboardModifiers modifiers);
    void useCompactRows();
    void clearCells(const QModelIndexList &cells);

    FrozenView *mFrozen = nullptr;
    TitleHeader *mTitles = nullptr;
    TitleHeader *mFrozenTitles = nullptr;
    RowHeader *mRows = nullptr;
    GridDelegate *mDelegate = nullptr;
    GridDelegate *mFrozenDelegate = nullptr;
    QPointer<FindDialog> mFind;
    QList<QMetaObject::Connection> mModelConnections;
    QList<QMetaObject::Connection> mSelectionConnections;
    QString mEmptyText;
    int mFrozenCount = 0;
    int mMarkAnchor = -1;
    bool mCheckMarks = false;
    bool mReadOnly = false;
    bool mSyncQueued = false;
    bool mSyncingFrozen = false;
};

} // namespace selvin::ui
