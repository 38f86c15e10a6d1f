#include "main/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvin"));
    selvin::ui::MainWindow window;
    window.show();
    return app.exec();
}
