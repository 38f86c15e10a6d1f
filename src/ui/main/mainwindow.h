#pragma once

#include <QMainWindow>

class QTabWidget;

namespace selvin::ui {

// TForm1: the frame of the editor; tabs and dialogs are their own classes.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

private:
    QTabWidget *mPages = nullptr;
};

} // namespace selvin::ui
