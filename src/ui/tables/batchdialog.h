#pragma once

#include <QDialog>
#include <QList>

class QDoubleSpinBox;
class QFormLayout;

namespace selvin {
struct TableWork;
}

namespace selvin::ui {

// TForm10: a base value and an increment for the selected cells of one number column. Created
// once; the two values stay from one use to the next.
class BatchDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchDialog(QWidget *parent = nullptr);

    // Shows the dialog modally for the rows (top to bottom) of one column of the work's view;
    // "确定" writes base, base + increment, ... into them. `what` names the column in the caption.
    void run(TableWork &work, int column, const QList<int> &rows, const QString &what);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDoubleSpinBox *addValueRow(QFormLayout *form, const QString &name, const QString &label,
                                const QString &hint);
    void apply();

    QDoubleSpinBox *mBase = nullptr;
    QDoubleSpinBox *mIncrement = nullptr;
    TableWork *mWork = nullptr;
    int mColumn = -1;
    QList<int> mRows;
};

} // namespace selvin::ui
