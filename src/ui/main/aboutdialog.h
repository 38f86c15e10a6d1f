#pragma once

#include <QDialog>

namespace selvin::ui {

// TForm6: what the program is, its version, and where its files are.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

} // namespace selvin::ui
