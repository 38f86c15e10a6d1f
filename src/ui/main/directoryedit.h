#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace selvin::ui {

// A folder field: typing with file-system completion, a button and F4 for a folder picker.
// textChanged fires on every change, typed or picked.
class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return mEdit; }
    // The folder picker's caption.
    void setPickerCaption(const QString &caption) { mPickerCaption = caption; }

signals:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickFolder();
    QLineEdit *mEdit;
    QToolButton *mButton;
    QString mPickerCaption;
};

} // namespace selvin::ui
