/*
 * Checks DataGrid, a named widget with a search box above a GridView, against a QStandardItemModel
 * whose cells read r<row>c<col> and which logs every setData call. Fixture pairs a model with a
 * shown grid of 70-pixel columns. Its helpers click cells and row headers at their on-screen
 * centres and add blocks to the view's selection model. Tests cover the frozen part that mirrors
 * the leftmost columns, two-line titles, clipboard copy, paste and clear, row check marks,
 * searching, the ellipsis button, and the signals raised on keys, wheel and focus. Rendering
 * checks compare grabbed images row by row instead of fixed pixel values.
 */
#include "grid/datagrid.h"
#include "grid/gridview.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QContextMenuEvent>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using selvin::ui::DataGrid;
using selvin::ui::GridView;

namespace {

// Cell (r, c) reads "r<r>c<c>"; a cell refuses the text "bad", as the row set refuses a value.
class TableModel : public QStandardItemModel {
public:
    // Header titles Col0, Col1… and every cell text are set before any view sees the model.
    TableModel(int rows, int columns) : QStandardItemModel(rows, columns)
    {
        for (int c = 0; c < columns; ++c)
            setHeaderData(c, Qt::Horizontal, QStringLiteral("Col%1").arg(c));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        }
    }
    // Logs each attempt as row,column=value before deciding, so refused writes appear in writes
    // too. Returning false for "bad" leaves the cell's old text in place.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        writes << QStringLiteral("%1,%2=%3").arg(index.row()).arg(index.column()).arg(value.toString());
        if (value.toString() == QLatin1String("bad"))
            return false;
        return QStandardItemModel::setData(index, value, role);
    }
    // Joins each row's cells with |, so a cleared cell shows as an empty field, as in "||r0c2".
    QStringList rowTexts() const
    {
        QStringList rows;
        for (int r = 0; r < rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columnCount(); ++c)
                cells << data(index(r, c)).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Every setData attempt in order, including refused ones and those the tests make directly on
    // the model.
    QStringList writes;
};

// The model is declared before the grid, so it is built first and destroyed last, outliving the
// view that uses it.
struct Fixture {
    Fixture(int rows, int columns, QSize size = {500, 300})
        : model(rows, columns), grid(QStringLiteral("DBGridEh1"))
    {
        grid.setModel(&model);
        // Uniform 70-pixel columns make frozen widths easy to check: three shown frozen columns
        // give 210.
        for (int c = 0; c < columns; ++c)
            grid.setColumnWidth(c, 70);
        grid.resize(size);
        grid.show();
    }
    GridView *view() const { return grid.tableView(); }
    QModelIndex at(int row, int column) const { return model.index(row, column); }
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = {}) const
    {
        // Clicks the centre of the cell's rectangle in viewport coordinates, so the cell must be
        // visible.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, view()->visualRect(at(row, column)).center());
    }
    void clickRowHeader(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QHeaderView *header = view()->verticalHeader();
        // Horizontal middle of the vertical header and vertical middle of the row's section, in
        // header viewport coordinates.
        const QPoint point(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, point);
    }
    void select(int top, int left, int bottom, int right) const
    {
        // Adds to the current selection rather than replacing it, so several calls build separate
        // blocks; the current index is left alone.
        view()->selectionModel()->select(QItemSelection(at(top, left), at(bottom, right)),
                                         QItemSelectionModel::Select);
    }

    TableModel model;
    DataGrid grid;
};

// Rows of pixels in which two equally sized images differ.
QList<int> differingRows(const QImage &a, const QImage &b)
{
    // Compares only the overlapping area and records each row once, at its first differing pixel,
    // so the list comes out ascending.
    QList<int> rows;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

QImage sectionImage(QHeaderView *header, int section)
{
    // One section's rectangle in header viewport coordinates; the section must be on screen for
    // the grab to contain it.
    const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    return header->viewport()->grab(rect).toImage();
}

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT

private slots:
    void namesAndSearchBox();
    void twoLevelTitles();
    void emptyText_data();
    void emptyText();
    void frozenColumns();
    void frozenColumnEditsInFrozenPart();
    void frozenPartTakesTheRowsWhenFirstShown();
    void wholeRowSelection();
    void copy_data();
    void copy();
    void paste_data();
    void paste();
    void clearCells_data();
    void clearCells();
    void checkMarks();
    void findNext();
    void ellipsisButton();
    void movementSignals();
    void compactRowsFitTheText();
};

void TestDataGrid::namesAndSearchBox()
{
    Fixture f(3, 3);
    QCOMPARE(f.grid.objectName(), QStringLiteral("DBGridEh1"));
    QCOMPARE(f.view()->objectName(), QStringLiteral("DBGridEh1View"));
    auto *box = f.grid.findChild<QLineEdit *>(QStringLiteral("SearchBox"));
    QVERIFY(box);
    QCOMPARE(box->placeholderText(), QStringLiteral("搜索…"));
    // The search box sits wholly above the table.
    QVERIFY(box->geometry().bottom() < f.view()->geometry().top());

    // Typing emits once per character; setSearchText changes the text without emitting, as the
    // unchanged count shows.
    QSignalSpy changed(&f.grid, &DataGrid::searchTextChanged);
    QTest::keyClicks(box, QStringLiteral("ab"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("ab"));

    f.grid.setSearchText(QStringLiteral("Stdmode"));
    QCOMPARE(f.grid.searchText(), QStringLiteral("Stdmode"));
    QCOMPARE(changed.count(), 2);

    // Escape clears the box and emits the empty text once.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toString(), QString());
}

void TestDataGrid::twoLevelTitles()
{
    Fixture f(2, 5);
    f.grid.setFrozenColumnCount(1);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QHeaderView *header = f.view()->horizontalHeader();
    // Header height with only single-line titles, the unit for the checks below.
    const int oneLine = header->height();
    QVERIFY(oneLine > 0);

    // A | splits a title into an upper and a lower line. One such title doubles the header, and
    // the frozen part's header matches it so rows stay aligned.
    f.grid.setColumnTitle(1, QStringLiteral("物品名称|Name"));
    f.grid.setColumnTitle(2, QStringLiteral("|")); // both lines empty: the bare section to compare with
    QCOMPARE(header->height(), 2 * oneLine);
    QCOMPARE(f.view()->frozenView()->horizontalHeader()->height(), header->height());
    QCOMPARE(f.view()->frozenView()->geometry().top(), header->geometry().top());

    // Section 2 has the same size and no text, so the differing rows are section 1's ink; one line
    // must lie above the middle and one below.
    const QList<int> ink = differingRows(sectionImage(header, 1), sectionImage(header, 2));
    QVERIFY(!ink.isEmpty());
    const int middle = header->height() / 2;
    QVERIFY2(ink.first() < middle && ink.last() >= middle, "one line above the middle and one below");
    // A single-line title in the same header sits in the middle, clear of the upper quarter.
    f.grid.setColumnTitle(3, QStringLiteral("Weight"));
    const QList<int> single = differingRows(sectionImage(header, 3), sectionImage(header, 2));
    QVERIFY(!single.isEmpty());
    QVERIFY(single.first() > header->height() / 4);

    // The header stays double while any title still holds a |. It drops to one line only once
    // section 2 is cleared, and other titles are kept.
    f.grid.setColumnTitle(1, QString());
    QCOMPARE(header->height(), 2 * oneLine);
    f.grid.setColumnTitle(2, QString());
    QCOMPARE(header->height(), oneLine);
    QCOMPARE(f.grid.columnTitle(3), QStringLiteral("Weight"));
}

void TestDataGrid::emptyText_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty model") << 0 << true;
    QTest::newRow("filled model") << 2 << false;
}

void TestDataGrid::emptyText()
{
    QFETCH(int, rows);
    QFETCH(bool, shown);
    Fixture f(rows, 6);
    f.grid.setFrozenColumnCount(2);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The default placeholder applies without any setter call.
    QCOMPARE(f.grid.emptyText(), QStringLiteral("暂无数据"));
    const QImage withText = f.view()->grab().toImage();
    f.grid.setEmptyText(QString());
    const QImage without = f.view()->grab().toImage();
    // The grabs with and without the placeholder differ only when the model has no rows.
    QCOMPARE(!differingRows(withText, without).isEmpty(), shown);
}

// A grid on a tab not yet opened keeps no rows in its frozen part; shown, the part has the
// grid's rows, selection, row heights and hidden columns.
void TestDataGrid::frozenPartTakesTheRowsWhenFirstShown()
{
    TableModel model(50, 6);
    DataGrid grid(QStringLiteral("DBGridEh1"));
    grid.setModel(&model);
    grid.setFrozenColumnCount(3);
    grid.setColumnHidden(1, true);
    GridView *view = grid.tableView();
    view->setRowHeight(3, 40);
    QTableView *frozen = view->frozenView();
    // Before the first show the frozen view has no model at all.
    QVERIFY(!frozen->model());

    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // On show it shares the model and selection model, copies row 3's 40-pixel height, and hides
    // column 1 and every column from 3 on.
    QCOMPARE(frozen->model(), &model);
    QCOMPARE(frozen->selectionModel(), view->selectionModel());
    QVERIFY(frozen->isVisible());
    QCOMPARE(frozen->rowHeight(3), 40);
    QCOMPARE(frozen->rowHeight(4), view->rowHeight(4));
    for (int c = 0; c < 6; ++c)
        QCOMPARE(frozen->isColumnHidden(c), c == 1 || c >= 3);

    // Without frozen columns the part never takes them.
    TableModel other(50, 6);
    DataGrid plain(QStringLiteral("DBGridEh2"));
    plain.setModel(&other);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    // Without a frozen count, the frozen view stays without a model even after show.
    QVERIFY(!plain.tableView()->frozenView()->model());
}

void TestDataGrid::frozenColumns()
{
    Fixture f(60, 20);
    f.grid.setFrozenColumnCount(4);
    f.grid.setColumnHidden(1, true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    GridView *view = f.view();
    QTableView *frozen = view->frozenView();
    QVERIFY(frozen->isVisible());
    QCOMPARE(frozen->objectName(), QStringLiteral("DBGridEh1Frozen"));
    const QRect placed = frozen->geometry();
    QCOMPARE(placed.left(), view->viewport()->geometry().left());
    // Four frozen columns with column 1 hidden leave three shown: 3 * 70 = 210.
    QCOMPARE(placed.width(), 3 * 70);
    QVERIFY(view->isColumnHidden(1));
    for (int c = 0; c < 20; ++c)
        QCOMPARE(frozen->isColumnHidden(c), c == 1 || c >= 4);

    // Scrolling the main view leaves the frozen part in place at horizontal position 0, while it
    // follows the vertical value 100.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(100);
    QVERIFY(view->horizontalScrollBar()->value() > 0);
    QCOMPARE(frozen->geometry(), placed);
    QCOMPARE(frozen->horizontalScrollBar()->value(), 0);
    QCOMPARE(frozen->verticalScrollBar()->value(), 100);
    // The column just right of the frozen edge is a scrolled one, index 4 or above.
    QVERIFY(view->columnAt(placed.width() + 1) >= 4);

    // A right click on the frozen part opens the grid's own context menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menuAsked(view, &QWidget::customContextMenuRequested);
    const QPoint inFrozen(10, 10);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inFrozen, frozen->viewport()->mapToGlobal(inFrozen));
    QApplication::sendEvent(frozen->viewport(), &rightClick);
    QCOMPARE(menuAsked.size(), 1);
    // The event sent to the frozen viewport makes the main view emit once, with the point mapped
    // into the main viewport's coordinates.
    QCOMPARE(menuAsked.at(0).at(0).toPoint(), view->viewport()->mapFromGlobal(frozen->viewport()->mapToGlobal(inFrozen)));

    // Moving to a column that scrolled in under the frozen part brings it out again.
    view->setCurrentIndex(f.at(0, 4));
    // Column 4 comes out to the right of the frozen edge rather than staying under it.
    QVERIFY(view->visualRect(f.at(0, 4)).left() >= placed.width());

    // Widths set through the grid or by resizing the main header both reach the frozen part. Its
    // width is the sum of its shown columns: 70 + 100 + 90 = 260.
    f.grid.setColumnWidth(2, 100);
    QCOMPARE(frozen->columnWidth(2), 100);
    view->horizontalHeader()->resizeSection(3, 90); // as a drag on the title would
    QCOMPARE(frozen->columnWidth(3), 90);
    QCOMPARE(frozen->width(), 70 + 100 + 90);

    // Straight on the view too, as the class-column option does; the frozen part follows.
    view->setColumnHidden(0, true);
    view->setColumnHidden(1, false);
    // Hidden state set on the view may reach the frozen part only after the event loop runs, hence
    // QTRY. The width stays 260 because column 1 (70) replaced column 0 (70).
    QTRY_VERIFY(frozen->isColumnHidden(0));
    QVERIFY(!frozen->isColumnHidden(1));
    QCOMPARE(frozen->columnWidth(1), 70);
    QCOMPARE(frozen->width(), 70 + 100 + 90);

    for (int c = 0; c < 4; ++c)
        f.grid.setColumnHidden(c, true);
    // With every frozen column hidden, the frozen part hides itself.
    QVERIFY(frozen->isHidden());
}

void TestDataGrid::frozenColumnEditsInFrozenPart()
{
    Fixture f(3, 10);
    f.grid.setFrozenColumnCount(2);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.view()->setCurrentIndex(f.at(1, 1));
    // F2 on a frozen cell opens its editor in the frozen viewport, where the cell is drawn, and
    // Return commits it to the model.
    QTest::keyClick(f.view(), Qt::Key_F2);
    auto *editor = f.view()->frozenView()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    editor->setText(QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(f.model.data(f.at(1, 1)).toString(), QStringLiteral("x"));
}

void TestDataGrid::wholeRowSelection()
{
    Fixture f(5, 3);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.clickRowHeader(1);
    // Ctrl adds row 3, and Shift then extends from row 3 to 4 while keeping row 1.
    f.clickRowHeader(3, Qt::ControlModifier);
    QCOMPARE(f.grid.selectedRows(), QList<int>({1, 3}));
    f.clickRowHeader(4, Qt::ShiftModifier);
    QCOMPARE(f.grid.selectedRows(), QList<int>({1, 3, 4}));
    // A cell click drops the row selection and selects only that cell.
    f.clickCell(0, 1);
    QCOMPARE(f.grid.selectedRows(), QList<int>());
    QCOMPARE(f.view()->selectionModel()->selectedIndexes(), QModelIndexList({f.at(0, 1)}));
}

void TestDataGrid::copy_data()
{
    QTest::addColumn<QList<QRect>>("blocks"); // x = column, y = row
    QTest::addColumn<int>("hiddenColumn");
    QTest::addColumn<QString>("expected");
    // Cells are tab-separated and rows CRLF-separated, with no trailing line end.
    QTest::newRow("2x2 block") << QList<QRect>{QRect(1, 0, 2, 2)} << -1 << QStringLiteral("r0c1\tr0c2\r\nr1c1\tr1c2");
    QTest::newRow("hidden column left out")
        << QList<QRect>{QRect(0, 1, 3, 1)} << 1 << QStringLiteral("r1c0\tr1c2");
    // Single cells at (0,0) and (2,1) span columns 0..1. Only the rows holding a selection are
    // written, with unselected cells inside them left empty.
    QTest::newRow("rows apart, gaps empty")
        << QList<QRect>{QRect(0, 0, 1, 1), QRect(1, 2, 1, 1)} << -1 << QStringLiteral("r0c0\t\r\n\tr2c1");
    // With nothing selected, Ctrl+C copies the current cell.
    QTest::newRow("no selection: current cell") << QList<QRect>{} << -1 << QStringLiteral("r2c2");
}

void TestDataGrid::copy()
{
    QFETCH(QList<QRect>, blocks);
    QFETCH(int, hiddenColumn);
    QFETCH(QString, expected);
    Fixture f(3, 3);
    if (hiddenColumn >= 0)
        f.grid.setColumnHidden(hiddenColumn, true);
    // NoUpdate sets the current cell without selecting it, so the no-selection case really has no
    // selection.
    f.view()->selectionModel()->setCurrentIndex(f.at(2, 2), QItemSelectionModel::NoUpdate);
    for (const QRect &block : blocks)
        f.select(block.top(), block.left(), block.bottom(), block.right());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(f.view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestDataGrid::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("start"); // x = column, y = row
    QTest::addColumn<int>("hiddenColumn");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("refused");
    // The trailing line end adds no empty row.
    QTest::newRow("block, CR LF") << QStringLiteral("a\tb\r\nc\td\r\n") << QPoint(1, 0) << -1
                                  << QStringList{"0,1=a", "0,2=b", "1,1=c", "1,2=d"} << QStringList{};
    // Starting at row 2, column 1, only two columns fit and there is no row 3, so the rest is
    // dropped.
    QTest::newRow("stops at the edges") << QStringLiteral("a\tb\tc\nd\te\tf") << QPoint(1, 2) << -1
                                        << QStringList{"2,1=a", "2,2=b"} << QStringList{};
    // The hidden column is skipped, so b lands in column 2.
    QTest::newRow("hidden column skipped") << QStringLiteral("a\tb") << QPoint(0, 0) << 1
                                           << QStringList{"0,0=a", "0,2=b"} << QStringList{};
    // A refused cell doesn't stop the paste; the cells after it are still written.
    QTest::newRow("refused cell reported, rest written")
        << QStringLiteral("a\tbad\tc") << QPoint(0, 1) << -1 << QStringList{"1,0=a", "1,1=bad", "1,2=c"}
        << QStringList{"1,1=bad"};
}

void TestDataGrid::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QPoint, start);
    QFETCH(int, hiddenColumn);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, refused);
    Fixture f(3, 3);
    if (hiddenColumn >= 0)
        f.grid.setColumnHidden(hiddenColumn, true);
    f.view()->setCurrentIndex(f.at(start.y(), start.x()));
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(f.view(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.model.writes, writes);
    // A refused cell keeps its text; the model itself reports why.
    for (const QString &cell : std::as_const(refused)) {
        // Takes row,column from the part of the log entry before =.
        const QStringList place = cell.section(u'=', 0, 0).split(u',');
        QCOMPARE(f.model.data(f.at(place.at(0).toInt(), place.at(1).toInt())).toString(),
                 QStringLiteral("r%1c%2").arg(place.at(0), place.at(1)));
    }
    // When nothing was refused, the start cell holds the first pasted value, a.
    if (refused.isEmpty() && !writes.isEmpty())
        QCOMPARE(f.model.data(f.at(start.y(), start.x())).toString(), QStringLiteral("a"));
}

void TestDataGrid::clearCells_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("copied");
    // Cells (0..1, 0..1) are selected; (1, 1) is not editable.
    QTest::newRow("delete") << QKeySequence(Qt::Key_Delete) << false
                            << QStringList{"||r0c2", "|r1c1|r1c2"} << QString();
    // Cut copies the whole selection, the non-editable cell included, then clears only the
    // editable cells.
    QTest::newRow("cut") << QKeySequence(QKeySequence::Cut) << false << QStringList{"||r0c2", "|r1c1|r1c2"}
                         << QStringLiteral("r0c0\tr0c1\r\nr1c0\tr1c1");
    // A read-only grid clears nothing.
    QTest::newRow("delete, read-only grid")
        << QKeySequence(Qt::Key_Delete) << true << QStringList{"r0c0|r0c1|r0c2", "r1c0|r1c1|r1c2"} << QString();
}

void TestDataGrid::clearCells()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, rows);
    QFETCH(QString, copied);
    Fixture f(2, 3);
    // Item (1,1) refuses edits, so clearing skips it and it keeps r1c1.
    f.model.item(1, 1)->setEditable(false);
    f.grid.setReadOnly(readOnly);
    QCOMPARE(f.grid.isReadOnly(), readOnly);
    f.select(0, 0, 1, 1);
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(f.view(), keys);
    QCOMPARE(f.model.rowTexts(), rows);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestDataGrid::checkMarks()
{
    Fixture f(5, 2);
    f.grid.setRowCheckMarks(true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.markAll();
    QCOMPARE(f.grid.markedRows(), QList<int>({0, 1, 2, 3, 4}));
    // {1,3} inverted over five rows leaves {0,2,4}.
    f.grid.setMarkedRows({1, 3});
    f.grid.invertMarks();
    QCOMPARE(f.grid.markedRows(), QList<int>({0, 2, 4}));
    f.grid.clearMarks();
    QCOMPARE(f.grid.markedRows(), QList<int>());

    // A click on a check adds its row to the others; a click on a cell moves without unmarking.
    f.clickRowHeader(2);
    f.clickRowHeader(4);
    QCOMPARE(f.grid.markedRows(), QList<int>({2, 4}));
    f.clickCell(0, 1);
    QCOMPARE(f.grid.currentRow(), 0);
    QCOMPARE(f.grid.markedRows(), QList<int>({2, 4}));
    // A second click on a marked row's check unmarks it.
    f.clickRowHeader(2);
    QCOMPARE(f.grid.markedRows(), QList<int>({4}));
    // A Shift click gives the rows between the last clicked check and this one that check's state.
    // After unmarking 2, Shift on 1 leaves 1 and 2 unmarked; after marking 0, Shift on 2 marks 0
    // to 2.
    f.clickRowHeader(1, Qt::ShiftModifier);
    QCOMPARE(f.grid.markedRows(), QList<int>({4}));
    f.clickRowHeader(0);
    f.clickRowHeader(2, Qt::ShiftModifier);
    QCOMPARE(f.grid.markedRows(), QList<int>({0, 1, 2, 4}));
    // With check marks on, Ctrl+A marks every row.
    QTest::keyClick(f.view(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.grid.markedRows(), QList<int>({0, 1, 2, 3, 4}));
}

void TestDataGrid::findNext()
{
    Fixture f(4, 3);
    f.model.setData(f.at(0, 2), QStringLiteral("Apple"));
    f.model.setData(f.at(2, 0), QStringLiteral("pineapple pie"));
    f.model.setData(f.at(3, 1), QStringLiteral("APPLE"));
    f.grid.setColumnHidden(1, true); // only shown cells count
    f.view()->setCurrentIndex(f.at(0, 2));
    QTest::keyClick(f.view(), Qt::Key_F, Qt::ControlModifier);
    auto *dialog = f.grid.findChild<QDialog *>(QStringLiteral("FindDialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("FindText"));
    auto *next = dialog->findChild<QPushButton *>(QStringLiteral("FindNext"));
    auto *status = dialog->findChild<QLabel *>(QStringLiteral("FindStatus"));
    QVERIFY(text && next && status);
    QCOMPARE(next->text(), QStringLiteral("查找下一个"));

    text->setText(QStringLiteral("apple"));
    // The search starts after the current cell, ignores case and matches inside text, so
    // "pineapple pie" at (2,0) is found first.
    next->click();
    QCOMPARE(f.view()->currentIndex(), f.at(2, 0));
    next->click(); // wraps past the hidden "APPLE" back to the first row
    QCOMPARE(f.view()->currentIndex(), f.at(0, 2));
    QVERIFY(status->text().isEmpty());

    text->setText(QStringLiteral("cherry"));
    // With no match the current cell stays put and the status label gets a text.
    next->click();
    QCOMPARE(f.view()->currentIndex(), f.at(0, 2));
    QVERIFY(!status->text().isEmpty());
}

void TestDataGrid::ellipsisButton()
{
    Fixture f(3, 3);
    f.grid.setEllipsisColumn(1, true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy ellipsis(&f.grid, &DataGrid::ellipsisClicked);
    QSignalSpy clicked(&f.grid, &DataGrid::cellClicked);
    const QRect cell = f.view()->visualRect(f.at(2, 1));
    // A click 3 pixels inside the right edge hits the button and emits row and column; a click
    // near the left edge is an ordinary cell click.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    QCOMPARE(ellipsis.count(), 1);
    QCOMPARE(ellipsis.at(0), QList<QVariant>({2, 1}));
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    QCOMPARE(ellipsis.count(), 1);
    QVERIFY(!clicked.isEmpty());
    QCOMPARE(clicked.last().at(0).toModelIndex(), f.at(2, 1));
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    QVERIFY(!f.view()->viewport()->findChild<QLineEdit *>()); // the button never opens an editor
}

void TestDataGrid::movementSignals()
{
    // The outside line edit gives focus somewhere to go for the focusLeft check; the window must
    // be active for focus changes to register.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid(QStringLiteral("DBGridEh2"), &window);
    auto *outside = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(outside);
    TableModel model(30, 3);
    grid->setModel(&model);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    GridView *view = grid->tableView();

    QSignalSpy released(grid, &DataGrid::upDownReleased);
    QSignalSpy help(grid, &DataGrid::f1Pressed);
    QSignalSpy row(grid, &DataGrid::currentRowChanged);
    QSignalSpy wheel(grid, &DataGrid::wheelTurned);
    QSignalSpy left(grid, &DataGrid::focusLeft);

    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));
    // Down then Right emits upDownReleased once, and the row change reports the new row 1.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(released.count(), 1);
    QCOMPARE(row.last().at(0).toInt(), 1);
    QTest::keyClick(view, Qt::Key_F1);
    QCOMPARE(help.count(), 1);

    // One wheel notch downwards (−120) sent straight to the viewport.
    QWheelEvent turn(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &turn);
    QCOMPARE(wheel.count(), 1);

    // Focus moving into the grid's own search box doesn't count as leaving; only focus outside the
    // grid emits focusLeft.
    grid->searchBox()->setFocus();
    QCOMPARE(left.count(), 0);
    outside->setFocus();
    QCOMPARE(left.count(), 1);
}

void TestDataGrid::compactRowsFitTheText()
{
    Fixture f(40, 3);
    f.grid.setFrozenColumnCount(1);
    f.grid.setRowCheckMarks(true);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    const int text = f.view()->fontMetrics().height();
    const int row = f.view()->rowHeight(0);
    // Rows stay within 6 pixels of the font's line height.
    QVERIFY2(row >= text && row <= text + 6, qPrintable(QStringLiteral("%1 px rows for %2 px text").arg(row).arg(text)));
    QVERIFY(row >= f.view()->style()->pixelMetric(QStyle::PM_IndicatorHeight)); // the check box still fits
    // The frozen part uses the same height down to the last row.
    QCOMPARE(f.view()->frozenView()->rowHeight(39), row);
    // A larger font makes the rows grow with it.
    QFont larger = f.view()->font();
    // Doubling the pixel size must make the rows grow at least to the new line height.
    larger.setPixelSize(2 * text);
    f.view()->setFont(larger);
    QVERIFY(f.view()->rowHeight(0) >= f.view()->fontMetrics().height());
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
