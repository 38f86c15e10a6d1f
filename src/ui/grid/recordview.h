#pragma once

#include <QString>
#include <QTableView>

namespace selvin::ui {

// The current row of a view turned on its side (label, value per line), editable in place:
// Enter and Tab move to the next line, as in a form.
class RecordView : public QTableView {
    Q_OBJECT
public:
    explicit RecordView(QWidget *parent = nullptr);
    // Hands a value still in its editor to the model; the model's refusal, empty when taken.
    QString commitOpenEditor();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace selvin::ui
