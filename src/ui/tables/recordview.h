#pragma once

#include <QTableView>

namespace selvin::ui {

// The current row of a view turned on its side (label, value per line), editable in place:
// Enter and Tab move to the next line, as in a form.
class RecordView : public QTableView {
    Q_OBJECT
public:
    explicit RecordView(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace selvin::ui
