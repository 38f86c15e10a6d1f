/*
 * Shows one record as label/value lines, with the values in column 1. Enter, Return and Tab
 * pressed outside an editor, and the MoveNext cursor action, all step to column 1 of the next row
 * and stop on the last row. commitOpenEditor pushes the text of a still-open editor into the model
 * and listens for the model's valueRefused signal while that commit runs.
 */
#include "grid/recordview.h"

#include "db/recordviewmodel.h"
#include "grid/gridfont.h"
#include "grid/openeditor.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace selvin::ui {

RecordView::RecordView(QWidget *parent) : QTableView(parent)
{
    verticalHeader()->hide();
    setCompactRows(this);
    horizontalHeader()->setStretchLastSection(true);
    // Any trigger opens an editor, so typing on a value line starts editing it at once.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
}

QString RecordView::commitOpenEditor()
{
    QWidget *editor = focusedEditorIn(this);
    if (!editor)
        return {};
    QString refusal;
    // This stays an unconnected handle when the model is not a RecordViewModel, and disconnecting
    // it then does nothing.
    QMetaObject::Connection watch;
    if (auto *record = qobject_cast<RecordViewModel *>(model()))
        watch = connect(record, &RecordViewModel::valueRefused, this,
                        [&refusal](const QString &reason) { refusal = reason; });
    // The commit runs as a direct call on this thread, so a refusal emitted during it is stored in
    // refusal before the disconnect below.
    commitCellEditor(this, editor);
    disconnect(watch);
    // A refused value keeps its editor open so the user can correct the text.
    if (refusal.isEmpty())
        closeCellEditor(this, editor);
    return refusal;
}

void RecordView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) && state() != EditingState) {
        const QModelIndex current = currentIndex();
        // The row is clamped to the last row: with 5 rows and the current row at 4, min(5, 4)
        // keeps it at 4. An empty model gives -1, which max raises to 0.
        const int next = std::min(current.row() + 1, model()->rowCount() - 1);
        setCurrentIndex(model()->index(std::max(next, 0), 1));
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex RecordView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveNext) {
        const QModelIndex current = currentIndex();
        return model()->index(std::min(current.row() + 1, model()->rowCount() - 1), 1);
    }
    return QTableView::moveCursor(action, modifiers);
}

} // namespace selvin::ui
