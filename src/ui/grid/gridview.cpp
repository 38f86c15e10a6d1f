/*
 * Implements the grid's table: a QTableView with title headers, a row header that can show check
 * marks, and a frozen left part that is a second table laid over the first. The frozen view shares
 * the model and the selection model, follows column widths, row heights and vertical scrolling,
 * and hands scrolling, editing, focus and context menus back to the main view. On top of this come
 * row marks, find, and copy, cut, paste and delete over the selection, an empty-table text painted
 * on both viewports, and repaints of the current row for the delegate's band.
 */
#include "grid/gridview.h"

#include "grid/finddialog.h"
#include "grid/griddelegate.h"
#include "grid/gridfont.h"
#include "grid/openeditor.h"
#include "grid/rowheader.h"
#include "grid/titleheader.h"

#include "db/rowset.h"
#include "db/rowsetmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <map>
#include <set>

namespace selvin::ui {

// The left-hand part of a grid that does not scroll sideways. It has no focus of its own (keys
// go to the grid) and leaves all scrolling to the grid.
class FrozenView : public QTableView {
public:
    // Keeps the owning grid so its overrides can defer to it.
    explicit FrozenView(GridView *owner) : QTableView(owner), mOwner(owner) {}

    // Public wrapper around the protected edit(), so GridView can open editors in frozen cells.
    bool editCell(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return edit(index, trigger, event);
    }
    // Public access to the protected updateGeometries, used after a title change may alter the
    // header's height.
    void relayout() { updateGeometries(); }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        // Every scroll request, e.g. from a change of current cell, goes to the owner, so both
        // views stay on the same rows.
        mOwner->scrollTo(index, hint);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        // The empty-table text is painted here too, because this view covers the left of the main
        // viewport.
        mOwner->drawEmptyText(viewport());
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override
    {
        // With row check marks on, clicks here leave the selection alone, as they do in the main
        // view.
        if (mOwner->hasRowCheckMarks())
            return QItemSelectionModel::NoUpdate;
        return QTableView::selectionCommand(index, event);
    }

private:
    GridView *mOwner;
};

namespace {

// Double click, the edit key and typing open editors; setReadOnly switches between these triggers
// and none.
constexpr auto CellTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed;

// Applied to both views, so they select, edit and scroll alike.
void setUpTable(QTableView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(CellTriggers);
    // Pixel scrolling sideways lets columns slide under the frozen part instead of jumping.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Vertical pixel scrolling too: the two views' vertical bars are linked value for value, so
    // they must count in the same unit.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setWordWrap(false);
}

// These are the keys keyPressEvent handles itself; event() claims them at ShortcutOverride.
bool isGridShortcut(const QKeyEvent *key)
{
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
           || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll)
           || key->matches(QKeySequence::Find)
           || (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
           || (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier);
}

} // namespace

GridView::GridView(QWidget *parent) : QTableView(parent), mEmptyText(tr("暂无数据"))
{
    mTitles = new TitleHeader(this);
    // Custom title and row headers replace the defaults; the row header can draw check marks.
    setHorizontalHeader(mTitles);
    mRows = new RowHeader(this);
    setVerticalHeader(mRows);
    mDelegate = new GridDelegate(this);
    setItemDelegate(mDelegate);
    QFont cells = font();
    // Cells take the title font's family but keep the view's own size.
    cells.setFamily(titleFont().family());
    setFont(cells);
    setUpTable(this);

    mFrozen = new FrozenView(this);
    // The frozen part has a title header of its own, so titles appear above its columns.
    mFrozenTitles = new TitleHeader(mFrozen);
    mFrozen->setHorizontalHeader(mFrozenTitles);
    // A delegate of its own: a shared one would send its editors' commits to both views.
    mFrozenDelegate = new GridDelegate(mFrozen);
    mFrozen->setItemDelegate(mFrozenDelegate);
    setUpTable(mFrozen);
    // Clicks on the frozen part focus the grid itself, so keys and editor hand-back stay here.
    mFrozen->setFocusPolicy(Qt::ClickFocus);
    mFrozen->setFocusProxy(this);
    // No row header for the frozen part: it sits to the right of the main view's row header.
    mFrozen->verticalHeader()->hide();
    mFrozen->setFrameShape(QFrame::NoFrame);
    mFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFrozen->setAutoScroll(false); // this view scrolls to the current cell for both
    mFrozen->hide();
    // The main viewport is stacked under the frozen view, so the frozen view paints over the first
    // columns.
    viewport()->stackUnder(mFrozen);

    connect(mTitles, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Resizes of main columns are copied to the frozen part, except for hidden columns and
        // zero sizes; the part is then placed again, since its width may have changed.
        if (column < mFrozenCount && size > 0 && !mFrozen->isColumnHidden(column)
            && mFrozen->columnWidth(column) != size)
            mFrozen->setColumnWidth(column, size);
        updateFrozenGeometry();
        // Hiding a column reports the new size before the hidden flag is set.
        scheduleFrozenSync();
    });
    connect(mFrozenTitles, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Dragging a frozen title resizes the main column too. mSyncingFrozen stops this while
        // syncFrozenColumns sets frozen widths itself, and the equality tests end the round trip
        // between the two handlers.
        if (!mSyncingFrozen && column < mFrozenCount && size > 0 && columnWidth(column) != size)
            setColumnWidth(column, size);
    });
    // Row heights go one way only: the frozen part has no row header the user could drag.
    connect(mRows, &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { mFrozen->setRowHeight(row, size); });
    // The two vertical bars set each other; QScrollBar emits nothing when setValue leaves the
    // value unchanged, so the pair settles after one exchange.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, mFrozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(mFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // A change of range can clamp the frozen bar's value, for example when rows are added, so it
    // takes the main bar's value again.
    connect(mFrozen->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { mFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    connect(mRows, &RowHeader::checkClicked, this, &GridView::toggleMark);
    connect(mDelegate, &GridDelegate::ellipsisClicked, this, &GridView::ellipsisClicked);
    connect(mFrozenDelegate, &GridDelegate::ellipsisClicked, this, &GridView::ellipsisClicked);
    connect(this, &QAbstractItemView::clicked, this, &GridView::cellClicked);
    connect(mFrozen, &QAbstractItemView::clicked, this, &GridView::cellClicked);
    // Both viewports are watched for wheel turns and frozen-part context menus; see eventFilter.
    viewport()->installEventFilter(this);
    mFrozen->viewport()->installEventFilter(this);
    useCompactRows();
}

void GridView::useCompactRows()
{
    // Tall enough for the row check boxes too; the frozen part keeps the same rows.
    const int check = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, mRows) + 2;
    setCompactRows(this, check);
    // The frozen rows are at least as tall as the main view's resulting default, so both parts
    // keep the same row height.
    setCompactRows(mFrozen, verticalHeader()->defaultSectionSize());
}

GridView::~GridView() = default;

void GridView::setModel(QAbstractItemModel *model)
{
    // Connections to the previous model are dropped first, so its signals stop reaching this view.
    for (const QMetaObject::Connection &connection : std::as_const(mModelConnections))
        disconnect(connection);
    mModelConnections.clear();
    QItemSelectionModel *oldSelection = selectionModel();
    QTableView::setModel(model);
    // QTableView::setModel creates a new selection model; the old one is deleted later, and only
    // when this view owned it.
    if (oldSelection && oldSelection != selectionModel() && oldSelection->parent() == this)
        oldSelection->deleteLater();

    if (model) {
        // Changes in row count repaint both viewports, so the empty-table text appears and
        // disappears.
        const auto repaint = [this] {
            viewport()->update();
            mFrozen->viewport()->update();
        };
        // Column changes sync the frozen columns now and once more from the event loop, after the
        // header has settled.
        const auto resync = [this] {
            syncFrozenColumns();
            scheduleFrozenSync();
        };
        // A reset calls clearTitles on both title headers and lays the view out again.
        const auto dropTitles = [this] {
            mTitles->clearTitles();
            mFrozenTitles->clearTitles();
            updateGeometries();
        };
        mModelConnections << connect(model, &QAbstractItemModel::rowsInserted, this, repaint)
                          << connect(model, &QAbstractItemModel::rowsRemoved, this, repaint)
                          << connect(model, &QAbstractItemModel::modelReset, this, repaint)
                          << connect(model, &QAbstractItemModel::modelReset, this, dropTitles)
                          << connect(model, &QAbstractItemModel::columnsInserted, this, resync)
                          << connect(model, &QAbstractItemModel::columnsRemoved, this, resync)
                          << connect(model, &QAbstractItemModel::modelReset, this, resync)
                          << connect(model, &QAbstractItemModel::layoutChanged, this, resync);
    }
    syncFrozenColumns();
}

void GridView::setSelectionModel(QItemSelectionModel *selection)
{
    // This also runs from QTableView::setModel. The frozen part gets the selection model only once
    // it already has a model, which keeps it lazy (see shareRowsWithFrozen).
    QTableView::setSelectionModel(selection);
    if (!selection || !mFrozen)
        return;
    if (mFrozen->model())
        shareRowsWithFrozen(selection);

    for (const QMetaObject::Connection &connection : std::as_const(mSelectionConnections))
        disconnect(connection);
    // Connections to the previous selection model are dropped first, so only the current one
    // drives currentRowChanged and header repaints.
    mSelectionConnections.clear();
    mSelectionConnections << connect(selection, &QItemSelectionModel::currentRowChanged, this,
                                     [this](const QModelIndex &current) {
                                         // -1 when the current index becomes invalid.
                                         emit currentRowChanged(current.isValid() ? current.row() : -1);
                                     })
                          << connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
                                 // The row header draws its marks from the selection, so it is
                                 // repainted on each change while check marks are on.
                                 if (mCheckMarks)
                                     mRows->viewport()->update();
                             });
}

// The frozen part takes the rows only once it is first shown: its own row header costs memory
// in proportion to the rows, and the grid of a tab never opened, or one without frozen
// columns, never needs it.
void GridView::shareRowsWithFrozen(QItemSelectionModel *selection)
{
    // The model is set first, because the selection model given next must belong to the view's own
    // model.
    if (mFrozen->model() != selection->model())
        mFrozen->setModel(selection->model());
    QItemSelectionModel *frozenOld = mFrozen->selectionModel();
    // The frozen view's own selection model is replaced by the grid's, so selecting in either part
    // selects in both. The replaced one is deleted only when the frozen view owned it.
    mFrozen->setSelectionModel(selection);
    if (frozenOld && frozenOld != selection && frozenOld->parent() == mFrozen)
        frozenOld->deleteLater();
}

// Rows resized before the frozen part took them.
void GridView::copyRowHeightsToFrozen()
{
    // After the default is set, only the rows whose height differs from it need copying.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int standard = verticalHeader()->defaultSectionSize();
    mFrozen->verticalHeader()->setDefaultSectionSize(standard);
    for (int row = 0; row < rows; ++row) {
        if (rowHeight(row) != standard)
            mFrozen->setRowHeight(row, rowHeight(row));
    }
}

QTableView *GridView::frozenView() const
{
    return mFrozen;
}

// Walks from fromColumn's visual position to the end, in screen order, skipping hidden sections; a
// column not found (visualIndex -1) starts the walk at the first position. Example: columns shown
// as 2, 0, 1 with 0 hidden give 2, 1 for shownColumns(2).
QList<int> GridView::shownColumns(int fromColumn) const
{
    QList<int> columns;
    const QHeaderView *header = horizontalHeader();
    for (int visual = qMax(0, header->visualIndex(fromColumn)); visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

int GridView::frozenWidth() const
{
    int width = 0;
    // Frozen columns are counted by logical index, capped at the model's column count; the width
    // is zero without a model.
    const int columns = model() ? qMin(mFrozenCount, model()->columnCount(rootIndex())) : 0;
    for (int column = 0; column < columns; ++column) {
        if (!isColumnHidden(column))
            width += columnWidth(column);
    }
    return width;
}

void GridView::setFrozenColumnCount(int count)
{
    // A negative count becomes 0, which hides the frozen part.
    mFrozenCount = qMax(0, count);
    syncFrozenColumns();
}

// The frozen view shows exactly those of the first mFrozenCount logical columns that the main view
// shows, at the same widths; it hides every other column.
void GridView::syncFrozenColumns()
{
    if (!mFrozen)
        return;
    // mSyncingFrozen stops the frozen header's resize handler from writing these widths back to
    // the main view.
    mSyncingFrozen = true;
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    for (int column = 0; column < columns; ++column) {
        const bool hide = column >= mFrozenCount || isColumnHidden(column);
        if (mFrozen->isColumnHidden(column) != hide)
            mFrozen->setColumnHidden(column, hide);
        if (!hide && mFrozen->columnWidth(column) != columnWidth(column))
            mFrozen->setColumnWidth(column, columnWidth(column));
    }
    // Setting it costs time in proportion to the rows even when it stays the same, and this
    // runs for every column a grid sets up.
    if (mFrozen->verticalHeader()->defaultSectionSize() != verticalHeader()->defaultSectionSize())
        mFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    mSyncingFrozen = false;
    // The frozen width may have changed, so the part is placed again.
    updateFrozenGeometry();
}

void GridView::scheduleFrozenSync()
{
    // Calls made before the queued sync runs are merged into that one run by mSyncQueued.
    if (mSyncQueued)
        return;
    mSyncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mSyncQueued = false;
            syncFrozenColumns();
        },
        Qt::QueuedConnection);
}

void GridView::updateFrozenGeometry()
{
    if (!mFrozen)
        return;
    // The part is capped at the viewport's width and hidden when it would be empty. Example: 300
    // pixels of frozen columns in a 200-pixel viewport give a 200-pixel part.
    const int width = qMin(frozenWidth(), viewport()->width());
    if (width <= 0) {
        mFrozen->hide();
        return;
    }
    // The first time there is something to freeze, the rows are shared only once the grid is
    // visible and has a selection model. syncFrozenColumns then calls back here and places the
    // part.
    if (!mFrozen->model()) {
        if (!isVisible() || !selectionModel())
            return;
        shareRowsWithFrozen(selectionModel());
        copyRowHeightsToFrozen();
        syncFrozenColumns(); // the new rows' columns as the grid's; places the part too
        return;
    }
    const QRect port = viewport()->geometry();
    // The frozen titles follow the main header's visibility. The part starts at the header's top,
    // so its titles sit over the main titles, and it ends with the viewport's bottom.
    const bool titles = !horizontalHeader()->isHidden();
    mFrozen->horizontalHeader()->setHidden(!titles);
    const int top = titles ? horizontalHeader()->geometry().top() : port.top();
    mFrozen->setGeometry(port.left(), top, width, port.bottom() - top + 1);
    mFrozen->show();
}

void GridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Showing, resizing and relayout can each move the viewport or the header, so all three place
    // the frozen part again.
    updateFrozenGeometry();
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    QScrollBar *sideways = horizontalScrollBar();
    if (index.column() < mFrozenCount) {
        // The cell is always in sight sideways: only the rows may need to move.
        const int keep = sideways->value();
        QTableView::scrollTo(index, hint);
        sideways->setValue(keep);
        return;
    }
    QTableView::scrollTo(index, hint);
    // A cell right of the frozen columns can end up under the frozen part; the bar then moves left
    // by the covered amount. Example: a 120-pixel frozen part and a cell whose left edge is at 40
    // lower the value by 80, so the cell starts at 120.
    const int covered = mFrozen->isHidden() ? 0 : mFrozen->width();
    const int left = visualRect(index).left();
    if (left < covered)
        sideways->setValue(sideways->value() - (covered - left));
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Keys reach this view even for cells under the frozen part; their editor belongs there.
    const bool fromKeyOrCall = !event || event->type() == QEvent::KeyPress;
    // Mouse triggers already reach the view that was clicked, so only keys and direct calls are
    // redirected, and only while the frozen part shows that column.
    if (fromKeyOrCall && index.isValid() && index.column() < mFrozenCount && !mFrozen->isHidden()
        && !mFrozen->isColumnHidden(index.column()))
        return mFrozen->editCell(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // With check marks the selection is the set of marked rows; moving about leaves it alone.
    if (mCheckMarks)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The delegate's band depends on the current row, and the base class repaints only the two
    // cells, so both whole rows are repainted when the row changes.
    if (current.row() != previous.row()) {
        updateRow(previous.row());
        updateRow(current.row());
    }
}

void GridView::updateRow(int row)
{
    if (row < 0)
        return;
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    viewport()->update(0, top, viewport()->width(), height);
    // The frozen viewport uses the same vertical position, since the two views' vertical scrolling
    // is linked.
    mFrozen->viewport()->update(0, top, mFrozen->viewport()->width(), height);
}

void GridView::setColumnTitle(int column, const QString &title)
{
    mTitles->setTitle(column, title);
    mFrozenTitles->setTitle(column, title);
    // A title can change the header's height, so both views lay out again.
    updateGeometries();
    mFrozen->relayout();
}

QString GridView::columnTitle(int column) const
{
    return mTitles->title(column);
}

void GridView::setTitleAlignmentCentered(bool on)
{
    mTitles->setCentered(on);
    mFrozenTitles->setCentered(on);
}

void GridView::setEmptyText(const QString &text)
{
    mEmptyText = text;
    viewport()->update();
    mFrozen->viewport()->update();
}

bool GridView::isShowingEmptyText() const
{
    // The text shows only when it is set and there is no model or no row at the root.
    return !mEmptyText.isEmpty() && (!model() || model()->rowCount(rootIndex()) == 0);
}

void GridView::drawEmptyText(QWidget *target)
{
    if (!isShowingEmptyText())
        return;
    // Both viewports start at the same point, so the text lands in the same place on either.
    QPainter painter(target);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Drawn in a rectangle the size of the main viewport: on the narrower frozen viewport the rest
    // is cut off, and what shows lines up with the main one.
    painter.drawText(QRect(QPoint(0, 0), viewport()->size()), Qt::AlignCenter | Qt::TextWordWrap, mEmptyText);
}

void GridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // Drawn after the base painting, so it lies on top of the empty grid.
    drawEmptyText(viewport());
}

void GridView::setEllipsisColumn(int column, bool on)
{
    // Both delegates must know the column, because frozen cells are painted and clicked in the
    // frozen view.
    mDelegate->setEllipsisColumn(column, on);
    mFrozenDelegate->setEllipsisColumn(column, on);
    viewport()->update();
    mFrozen->viewport()->update();
}

void GridView::setRowCheckMarks(bool on)
{
    if (mCheckMarks == on)
        return;
    mCheckMarks = on;
    mRows->setCheckMarks(on);
    // A column title click would select a column, i.e. half-mark every row.
    mTitles->setSectionsClickable(!on);
    mFrozenTitles->setSectionsClickable(!on);
    // Turning marks on makes the current whole-row selection the mark set, and setMarkedRows drops
    // any partial cell selection. The Shift anchor is forgotten either way.
    if (on)
        setMarkedRows(selectedRows());
    mMarkAnchor = -1;
    updateGeometries();
}

void GridView::setMarkedRows(const QList<int> &rows)
{
    if (!model() || !selectionModel())
        return;
    const int rowCount = model()->rowCount(rootIndex());
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    std::set<int> wanted;
    // Rows out of range are dropped, and the set merges duplicates and sorts the rest. The
    // selection is replaced, so an empty list clears every mark.
    for (int row : rows) {
        if (row >= 0 && row < rowCount)
            wanted.insert(row);
    }
    // Consecutive rows become one range: inverting thousands of marks stays one cheap call.
    QItemSelection selection;
    // Example: rows 7, 3, 4 and 5 become two ranges, 3 to 5 and 7 to 7, each across every column.
    // Nothing is selected when the model has no columns.
    for (auto it = wanted.begin(); it != wanted.end() && lastColumn >= 0;) {
        const int first = *it;
        int last = first;
        while (++it != wanted.end() && *it == last + 1)
            last = *it;
        selection.select(model()->index(first, 0, rootIndex()), model()->index(last, lastColumn, rootIndex()));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::markAll()
{
    QList<int> rows;
    const int rowCount = model() ? model()->rowCount(rootIndex()) : 0;
    for (int row = 0; row < rowCount; ++row)
        rows << row;
    setMarkedRows(rows);
}

void GridView::invertMarks()
{
    const QList<int> marked = selectedRows();
    QList<int> rows;
    const int rowCount = model() ? model()->rowCount(rootIndex()) : 0;
    // A cursor walks along the marked list, which works because selectedRows comes out ascending.
    // Example: with 5 rows and 1 and 3 marked, the marks become 0, 2 and 4.
    auto next = marked.cbegin();
    for (int row = 0; row < rowCount; ++row) {
        if (next != marked.cend() && *next == row)
            ++next;
        else
            rows << row;
    }
    setMarkedRows(rows);
}

void GridView::clearMarks()
{
    setMarkedRows({});
}

void GridView::toggleMark(int row, Qt::KeyboardModifiers modifiers)
{
    if (!model() || !selectionModel())
        return;
    const QModelIndex root = rootIndex();
    // A plain click toggles the row and makes it the anchor. A Shift-click with a valid anchor
    // gives every row between the two the anchor's current state and keeps the anchor. Example:
    // with row 2 marked, a Shift-click on row 6 marks rows 2 to 6.
    if ((modifiers & Qt::ShiftModifier) && mMarkAnchor >= 0 && mMarkAnchor < model()->rowCount(root)) {
        // Shift-click gives the whole stretch the state of the row clicked last.
        const bool on = selectionModel()->isRowSelected(mMarkAnchor, root);
        const QItemSelection stretch(model()->index(qMin(row, mMarkAnchor), 0, root),
                                     model()->index(qMax(row, mMarkAnchor), 0, root));
        selectionModel()->select(stretch, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                              | QItemSelectionModel::Rows);
        return;
    }
    selectionModel()->select(model()->index(row, 0, root), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    mMarkAnchor = row;
}

// The main view is tried first, then the frozen one. Each focused editor is committed while the
// model's valueRefused is watched. A refusal is returned with the editor left open; otherwise the
// editor is closed. An empty result means nothing was refused, including when no editor was open.
QString GridView::commitOpenEditor()
{
    auto *rows = qobject_cast<RowSetModel *>(model());
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(this), static_cast<QAbstractItemView *>(mFrozen)}) {
        QWidget *editor = focusedEditorIn(view);
        if (!editor)
            continue;
        QString refusal;
        QMetaObject::Connection watch;
        // Refusals are caught only when the model is a RowSetModel; with any other model the
        // editor is committed and closed.
        if (rows)
            watch = connect(rows, &RowSetModel::valueRefused, this,
                            [&refusal](int, int, const QString &reason) { refusal = reason; });
        commitCellEditor(view, editor);
        // Disconnected right after the commit, because the handler holds a local variable by
        // reference.
        disconnect(watch);
        if (!refusal.isEmpty())
            return refusal;
        closeCellEditor(view, editor);
    }
    return {};
}

QList<int> GridView::selectedRows() const
{
    // A row counts when the selection model sees it as wholly selected, or when every shown
    // column's cell in it is selected. Candidates come from a std::set, so the result is
    // ascending. It is empty without a model, a selection model or a shown column.
    QList<int> rows;
    if (!model() || !selectionModel())
        return rows;
    const QList<int> columns = shownColumns();
    if (columns.isEmpty())
        return rows;
    const QModelIndex root = rootIndex();
    std::set<int> candidates;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            candidates.insert(row);
    }
    for (int row : candidates) {
        // A Shift-click across the shown cells counts as a whole row even with columns hidden.
        bool whole = selectionModel()->isRowSelected(row, root);
        if (!whole) {
            whole = true;
            for (int column : columns) {
                if (!selectionModel()->isSelected(model()->index(row, column, root))) {
                    whole = false;
                    break;
                }
            }
        }
        if (whole)
            rows << row;
    }
    return rows;
}

// The selected cells of shown columns; the current cell when nothing is selected.
QModelIndexList GridView::selectedCells() const
{
    QModelIndexList cells = selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    return cells;
}

std::pair<int, int> GridView::selectedColumnSpan() const
{
    // The smallest and largest logical column among the selected cells, or of the current cell;
    // {-1, -1} when there is neither.
    int left = -1;
    int right = -1;
    for (const QModelIndex &cell : selectedCells()) {
        left = left < 0 ? cell.column() : std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    return {left, right};
}

QList<int> GridView::selectedRowsIn(int column) const
{
    // The distinct selected rows in `column`, ascending; the current cell stands in when nothing
    // is selected.
    std::set<int> rows;
    for (const QModelIndex &cell : selectedCells()) {
        if (cell.column() == column)
            rows.insert(cell.row());
    }
    return {rows.begin(), rows.end()};
}

void GridView::setReadOnly(bool on)
{
    mReadOnly = on;
    setEditTriggers(on ? NoEditTriggers : CellTriggers);
    // The frozen view copies the main view's triggers, so both parts allow editing alike;
    // clearCells and pasteText check mReadOnly as well.
    mFrozen->setEditTriggers(editTriggers());
}

QString GridView::selectionText() const
{
    // Builds tab-separated text. There is one line per row with a selected shown cell, in row
    // order, and one field per visual column that has a selected cell in any row, from left to
    // right; gaps become empty fields. Example: (row 1, column A) and (row 2, column B) give "A\t"
    // and "\tB". Lines are joined with CR LF, with none after the last.
    if (!model() || !selectionModel())
        return {};
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    std::map<int, std::map<int, QString>> byRow;
    std::set<int> visualColumns;
    for (const QModelIndex &cell : std::as_const(cells)) {
        if (isColumnHidden(cell.column()) || isRowHidden(cell.row()))
            continue;
        const int visual = horizontalHeader()->visualIndex(cell.column());
        byRow[cell.row()][visual] = cell.data(Qt::DisplayRole).toString();
        visualColumns.insert(visual);
    }
    QStringList lines;
    for (const auto &[row, texts] : byRow) {
        QStringList fields;
        for (int visual : visualColumns) {
            const auto found = texts.find(visual);
            fields << (found == texts.end() ? QString() : found->second);
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void GridView::copySelection() const
{
    QGuiApplication::clipboard()->setText(selectionText());
}

void GridView::cutSelection()
{
    // Cut is a copy followed by a clear, so a read-only grid, or a cell that cannot be edited,
    // copies its values but keeps them.
    copySelection();
    clearSelectedCells();
}

void GridView::clearSelectedCells()
{
    if (!selectionModel())
        return;
    QModelIndexList cells = selectionModel()->selectedIndexes();
    // The current cell stands in for an empty selection, as it does for copy.
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    clearCells(cells);
}

void GridView::clearCells(const QModelIndexList &cells)
{
    if (mReadOnly || !model())
        return;
    const QString empty = QStringLiteral("");
    for (const QModelIndex &cell : cells) {
        if (isColumnHidden(cell.column()) || isRowHidden(cell.row()) || !(cell.flags() & Qt::ItemIsEditable))
            continue;
        // Cells that are already empty are skipped, so the model gets no needless setData.
        if (cell.data(Qt::EditRole).toString().isEmpty())
            continue;
        model()->setData(cell, empty, Qt::EditRole); // the model reports a refusal
    }
}

void GridView::pasteText(const QString &clipboardText)
{
    const QModelIndex start = currentIndex();
    if (mReadOnly || !model() || !start.isValid())
        return;
    // Line endings become LF and one trailing newline is dropped, so text copied from a grid or a
    // spreadsheet adds no empty last line.
    QString text = clipboardText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return;
    const QModelIndex root = rootIndex();
    // Lines fill unhidden rows going down from the current one. Fields fill the shown columns from
    // the current one rightwards, in screen order. Extra fields, and lines past the last row, are
    // dropped, and cells that cannot be edited are skipped. Example: at row 3, column B, the text
    // "1\t2\n3" puts 1 in B and 2 in the next shown column of row 3, then 3 in B of row 4.
    const QList<int> columns = shownColumns(start.column());
    const int rowCount = model()->rowCount(root);
    int row = start.row();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        while (row < rowCount && isRowHidden(row))
            ++row;
        if (row >= rowCount)
            break;
        const QStringList fields = line.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < qMin(fields.size(), columns.size()); ++i) {
            const QModelIndex cell = model()->index(row, columns.at(i), root);
            if (cell.flags() & Qt::ItemIsEditable)
                model()->setData(cell, fields.at(i), Qt::EditRole); // the model reports a refusal
        }
        ++row;
    }
}

bool GridView::findNext(const QString &text)
{
    // The search looks for a case-insensitive substring of each cell's display text.
    if (text.isEmpty() || !model())
        return false;
    const QModelIndex root = rootIndex();
    const QList<int> columns = shownColumns();
    const int rowCount = model()->rowCount(root);
    if (columns.isEmpty() || rowCount == 0)
        return false;
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Without a current cell, or with one in a column that is not shown, the first step lands on
    // the first shown column of that row (row 0 without a current cell).
    qsizetype column = current.isValid() ? columns.indexOf(current.column()) : -1;
    const qsizetype cells = qsizetype(rowCount) * columns.size();
    // The current cell is looked at last, so a lone match is found again.
    for (qsizetype step = 0; step < cells; ++step) {
        // Past the last column, the search goes back to the first and on to the next row, wrapping
        // with the modulo. Example: with 5 rows, row 4 is followed by row 0.
        if (++column >= columns.size()) {
            column = 0;
            row = (row + 1) % rowCount;
        }
        if (isRowHidden(row))
            continue;
        const QModelIndex cell = model()->index(row, columns.at(column), root);
        if (cell.data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) {
            setCurrentIndex(cell);
            scrollTo(cell);
            return true;
        }
    }
    return false;
}

void GridView::showFindDialog()
{
    // Created on first use and reused after that; each call shows it, brings it forward and
    // selects its text.
    if (!mFind) {
        mFind = new FindDialog(this);
        connect(mFind, &FindDialog::findNextRequested, this, [this](const QString &text) {
            if (findNext(text)) {
                mFind->setStatus(QString());
                return;
            }
            // A miss beeps and names the text in the status line; a hit clears the status.
            QApplication::beep();
            mFind->setStatus(tr("找不到“%1”").arg(text));
        });
    }
    mFind->show();
    mFind->raise();
    mFind->activateWindow();
    mFind->focusText();
}

bool GridView::event(QEvent *event)
{
    // The font set in the constructor can arrive here before the frozen part exists, hence the
    // check on mFrozen.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && mFrozen)
        useCompactRows();
    // Keep the grid's own keys when a window-wide shortcut uses the same combination.
    if (event->type() == QEvent::ShortcutOverride && isGridShortcut(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    // Wheel turns on either viewport are reported but not consumed, so scrolling still happens.
    if (event->type() == QEvent::Wheel && (watched == viewport() || watched == mFrozen->viewport()))
        emit wheelTurned();
    // The frozen columns lie over this view: their right click is this view's context menu.
    if (event->type() == QEvent::ContextMenu && watched == mFrozen->viewport()
        && contextMenuPolicy() == Qt::CustomContextMenu) {
        const QPoint at = static_cast<QContextMenuEvent *>(event)->globalPos();
        // The frozen position is mapped through global coordinates into the main viewport's, the
        // frame customContextMenuRequested uses.
        emit customContextMenuRequested(viewport()->mapFromGlobal(at));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        pasteText(QGuiApplication::clipboard()->text());
    } else if (event->matches(QKeySequence::SelectAll)) {
        // With check marks on, select-all marks every row instead of selecting every cell.
        if (mCheckMarks)
            markAll();
        else
            selectAll();
    } else if (event->matches(QKeySequence::Find)) {
        showFindDialog();
    } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clearSelectedCells();
    } else if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        emit f1Pressed();
    } else if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The other key of the context menu; only the Menu key comes as a menu request from
        // the window system. The same request: at the current cell (in viewport terms, as a
        // right click gives it), from the keyboard.
        const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &request);
    } else {
        QTableView::keyPressEvent(event);
        return;
    }
    // Keys handled above are accepted here; every other key returns earlier and is left to
    // QTableView.
    event->accept();
}

void GridView::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are ignored, so holding an arrow key reports once, at the real release.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        emit upDownReleased();
    QTableView::keyReleaseEvent(event);
}

} // namespace selvin::ui
