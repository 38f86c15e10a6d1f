#pragma once

class QAbstractItemView;
class QWidget;

namespace selvin::ui {

// The cell editor of view that holds the keyboard focus (or a child of it does); nullptr
// when none is open there.
QWidget *focusedEditorIn(QAbstractItemView *view);

// Hands the editor's text to the model (the model may refuse it), as leaving the cell does,
// for commands that must see a typed value before they run.
void commitCellEditor(QAbstractItemView *view, QWidget *editor);
void closeCellEditor(QAbstractItemView *view, QWidget *editor);

} // namespace selvin::ui
