#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace selvin::ui {

// Small modeless find box of a grid: the grid does the searching.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent = nullptr);

    QString text() const;
    void setStatus(const QString &status);
    void focusText();

signals:
    void findNextRequested(const QString &text);

private:
    QLineEdit *mText = nullptr;
    QPushButton *mNext = nullptr;
    QLabel *mStatus = nullptr;
};

} // namespace selvin::ui
