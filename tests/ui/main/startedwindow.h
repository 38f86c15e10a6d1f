#pragma once

#include "main/mainwindow.h"
#include "platform/errorlog.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>

#include <memory>

namespace selvin::test {

// The window's error log goes to the user's data folder: keep it out of the user's own, in a
// folder of the test's (Linux) or in the test folder of QStandardPaths, emptied (Windows has no
// variable that moves the data folder). Returns the data folder now in use.
inline QString keepDataFolderIn(const QString &folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(ErrorLog::defaultFile());
#else
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data"))));
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The main window after its start-up sequence, its settings (defaults, the server root given)
// in a file of the test's own; it asks `prompter` when one is given, else shows message boxes.
inline std::unique_ptr<ui::MainWindow> startedWindow(const QString &settingsFile, const QString &root,
                                                     Prompter *prompter = nullptr)
{
    SettingsStore store(settingsFile);
    WriteDefaultSettings(store);
    TSetup setup;
    SavePath(store, setup, root);
    auto window = prompter ? std::make_unique<ui::MainWindow>(SettingsStore(settingsFile), *prompter)
                           : std::make_unique<ui::MainWindow>(SettingsStore(settingsFile));
    window->runStartup();
    QCoreApplication::processEvents();
    // Started means its tables are read: large ones arrive from the reader thread.
    while (window->context().database.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return window;
}

} // namespace selvin::test
