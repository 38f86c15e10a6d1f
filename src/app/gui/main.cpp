/*
 * Starts the graphical editor. It first answers --version or -v by printing the version line and
 * exiting. Otherwise it builds the QApplication, sets its name, version, icon and desktop file
 * name, and parses the command line, where --settings FILE picks a settings store in place of the
 * user's. The Qt Chinese translation is installed before the main window is built. A missing
 * translation is reported in that window and does not stop the start.
 */
#include "common/version.h"
#include "main/mainwindow.h"
#include "main/qttranslation.h"
#include "platform/memorytuning.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Runs before anything else in main, ahead of every allocation made for the application.
    selvin::keepLargeBlocksReturnable();
    // Answered before the application exists, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        // The scan returns at the first match; every other argument is left to QCommandLineParser
        // below.
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("selvin %s\n", selvin::versionLine().toUtf8().constData());
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvin"));
    QApplication::setApplicationVersion(selvin::versionLine());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/selvin/icon.png")));
    // Lets a Wayland desktop match the window to its entry (and so to the icon).
    QApplication::setDesktopFileName(QStringLiteral("selvin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Selvin: editor of TESSIK server data"));
    parser.addHelpOption();
    parser.addVersionOption(); // listed in the help; answered above
    QCommandLineOption settings(QStringLiteral("settings"),
                                QStringLiteral("Use the settings store in FILE instead of the user's."),
                                QStringLiteral("FILE"));
    parser.addOption(settings);
    // process answers --help itself and ends the program on an unknown option, so the code after
    // it runs only for a valid command line.
    parser.process(app);
    QString missingTranslation;
    const bool translated = selvin::ui::installQtChineseTranslation(app, &missingTranslation);

    // The window receives its settings store at construction, so the store is chosen before the
    // window exists.
    selvin::ui::MainWindow window(parser.isSet(settings) ? selvin::SettingsStore(parser.value(settings))
                                                         : selvin::SettingsStore::userStore());
    if (!translated)
        window.reportError(QObject::tr("找不到Qt的中文翻译，标准按钮将显示英文：") + missingTranslation);
    window.show();
    // exec runs until the application quits, by default when the last window closes, and its
    // result becomes the process exit code.
    return app.exec();
}
