/*
 * Puts a search box above a GridView as one widget and passes most settings straight to the view.
 * The view's signals are re-emitted as the grid's own. The search box announces only what the user
 * types, and Escape in a non-empty box clears it and announces the empty text. The grid also
 * watches focus changes across the whole application, to tell when keyboard focus leaves it for
 * another widget.
 */
#include "grid/datagrid.h"

#include "grid/gridview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace selvin::ui {

DataGrid::DataGrid(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    mSearch = new QLineEdit(this);
    mSearch->setObjectName(QStringLiteral("SearchBox"));
    mSearch->setPlaceholderText(tr("搜索…"));
    // The filter catches Escape in the box; see eventFilter.
    mSearch->installEventFilter(this);
    mView = new GridView(this);
    mView->setObjectName(name + QStringLiteral("View"));
    // The frozen part is named after the grid as well, e.g. "DBGridEh1Frozen".
    mView->frozenView()->setObjectName(name + QStringLiteral("Frozen"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mSearch);
    layout->addWidget(mView, 1);
    // Focus given to the grid goes to the table, not to the search box.
    setFocusProxy(mView);

    // textEdited, not textChanged: setSearchText must stay silent.
    connect(mSearch, &QLineEdit::textEdited, this, &DataGrid::searchTextChanged);
    connect(mView, &GridView::cellClicked, this, &DataGrid::cellClicked);
    connect(mView, &GridView::ellipsisClicked, this, &DataGrid::ellipsisClicked);
    connect(mView, &GridView::wheelTurned, this, &DataGrid::wheelTurned);
    connect(mView, &GridView::upDownReleased, this, &DataGrid::upDownReleased);
    connect(mView, &GridView::f1Pressed, this, &DataGrid::f1Pressed);
    connect(mView, &GridView::currentRowChanged, this, &DataGrid::currentRowChanged);
    // Connected to the application-wide signal, so it runs on every focus change in the program;
    // holds decides which side of the grid each widget lies on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Focus going nowhere (another program got active) is not leaving the grid.
        if (now && holds(old) && !holds(now))
            emit focusLeft();
    });
}

// A widget belongs to the grid when the grid is the widget itself or one of its parents; null
// belongs to no grid.
bool DataGrid::holds(const QWidget *widget) const
{
    // Across window borders too: the find box and editor pop-ups belong to the grid.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in an empty box is left alone, so it reaches the box and its parents as usual.
    if (watched == mSearch && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !mSearch->text().isEmpty()) {
        mSearch->clear();
        // clear() emits no textEdited, so the empty text is announced here explicitly.
        emit searchTextChanged(QString());
        // Returning true keeps the Escape key from the line edit.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    mView->setModel(model);
}

QAbstractItemModel *DataGrid::model() const
{
    return mView->model();
}

QString DataGrid::searchText() const
{
    return mSearch->text();
}

void DataGrid::setSearchText(const QString &text)
{
    mSearch->setText(text);
}

void DataGrid::setFrozenColumnCount(int count)
{
    mView->setFrozenColumnCount(count);
}

int DataGrid::frozenColumnCount() const
{
    return mView->frozenColumnCount();
}

void DataGrid::setColumnTitle(int column, const QString &title)
{
    mView->setColumnTitle(column, title);
}

QString DataGrid::columnTitle(int column) const
{
    return mView->columnTitle(column);
}

void DataGrid::setTitleAlignmentCentered(bool on)
{
    mView->setTitleAlignmentCentered(on);
}

void DataGrid::setColumnWidth(int column, int width)
{
    mView->setColumnWidth(column, width);
    // Width and hidden changes are copied to the frozen part at once, without waiting for the
    // header to report them.
    mView->syncFrozenColumns();
}

int DataGrid::columnWidth(int column) const
{
    return mView->columnWidth(column);
}

void DataGrid::setColumnHidden(int column, bool hide)
{
    mView->setColumnHidden(column, hide);
    mView->syncFrozenColumns();
}

bool DataGrid::isColumnHidden(int column) const
{
    return mView->isColumnHidden(column);
}

void DataGrid::setEmptyText(const QString &text)
{
    mView->setEmptyText(text);
}

QString DataGrid::emptyText() const
{
    return mView->emptyText();
}

void DataGrid::setEllipsisColumn(int column, bool on)
{
    mView->setEllipsisColumn(column, on);
}

void DataGrid::setRowCheckMarks(bool on)
{
    mView->setRowCheckMarks(on);
}

bool DataGrid::hasRowCheckMarks() const
{
    return mView->hasRowCheckMarks();
}

QList<int> DataGrid::markedRows() const
{
    // Marks are whole-row selections, so the marked rows are the view's fully selected rows; with
    // check marks off this returns the same as selectedRows.
    return mView->selectedRows();
}

void DataGrid::setMarkedRows(const QList<int> &rows)
{
    mView->setMarkedRows(rows);
}

void DataGrid::markAll()
{
    mView->markAll();
}

void DataGrid::invertMarks()
{
    mView->invertMarks();
}

void DataGrid::clearMarks()
{
    mView->clearMarks();
}

QList<int> DataGrid::selectedRows() const
{
    return mView->selectedRows();
}

int DataGrid::currentRow() const
{
    // -1 when the view has no current cell.
    return mView->currentIndex().row();
}

void DataGrid::setReadOnly(bool on)
{
    mView->setReadOnly(on);
}

bool DataGrid::isReadOnly() const
{
    return mView->isReadOnly();
}

} // namespace selvin::ui
