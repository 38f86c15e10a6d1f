#include "grid/openeditor.h"

#include <QAbstractItemView>
#include <QApplication>

namespace selvin::ui {

QWidget *focusedEditorIn(QAbstractItemView *view)
{
    // The focus may sit in a child of the editor; the editor itself lies on the viewport.
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != view->viewport())
        editor = editor->parentWidget();
    return editor;
}

void commitCellEditor(QAbstractItemView *view, QWidget *editor)
{
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
}

void closeCellEditor(QAbstractItemView *view, QWidget *editor)
{
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

} // namespace selvin::ui
