#pragma once

#include <QPushButton>
#include <QStringList>

namespace selvin::ui {

// A push button that takes a file or folder dropped on it from the desktop.
class UserButton : public QPushButton {
    Q_OBJECT
public:
    explicit UserButton(int number, QWidget *parent = nullptr);

    int number() const { return mNumber; }

signals:
    // The dropped local paths, native, in the order dropped.
    void pathsDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int mNumber;
};

} // namespace selvin::ui
