#pragma once

#include "main/mainwindow.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace selvin::test {

// The window's error log goes to the user's data folder: keep it in the test's folder.
inline void keepDataFolderIn(const QString &folder)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data"))));
}

// The main window after its start-up sequence, its settings (defaults, the server root given)
// in a file of the test's own.
inline std::unique_ptr<ui::MainWindow> startedWindow(const QString &settingsFile, const QString &root)
{
    SettingsStore store(settingsFile);
    WriteDefaultSettings(store);
    TSetup setup;
    SavePath(store, setup, root);
    auto window = std::make_unique<ui::MainWindow>(SettingsStore(settingsFile));
    window->runStartup();
    QCoreApplication::processEvents();
    return window;
}

} // namespace selvin::test
