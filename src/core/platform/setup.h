#pragma once

#include "platform/settingsstore.h"

#include <QString>

#include <array>
#include <functional>

namespace selvin {

inline constexpr int kQuickOpenButtonCount = 16;

// Settings and run-time state of the whole program, in declaration order.
struct TSetup {
    qint32 Mode = 0;        // 0 until the first database open, then 1
    QString Path;           // server root, no trailing separator
    QString MirPath;        // selected server version folder, with a trailing separator
    QString SuitePath;      // suits file in use
    qint32 AddMode = 0;
    QString AddStart;
    QString Addend;
    qint32 OutMode = 0;
    qint32 OutType = 0;
    bool OutClose = false;
    bool OutOpenFile = false;
    QString FieldSeach;     // item category filter condition in force
    QString TZFieldSeach;   // suits category filter condition in force
    bool ItemClass = false;
    bool MonClass = false;
    bool SkillClass = false;
    bool ItemLanguage = false;
    bool MonLanguage = false;
    bool SkillLanguage = false;
    QString SelectList;     // batch-change working text
    QString TextA;
    QString TextB;
    QString TextC;
    std::array<QString, kQuickOpenButtonCount> FilePath; // FilePath1 ... FilePath16
    std::array<QString, kQuickOpenButtonCount> FileName; // FileName1 ... FileName16
};

// "D:\Mirserver" on Windows, ~/Mirserver elsewhere.
QString defaultServerRoot();

// The root with the native separator added: the MirPath that belongs to it.
QString versionFolderOf(const QString &serverRoot);

// Fills setup from the store; a missing or mistyped number or yes/no value resets the whole
// stored set to its defaults and reads again. showRoot receives Path each time it is read,
// as the server root field of the main window does.
void LoadSettings(SettingsStore &store, TSetup &setup,
                  const std::function<void(const QString &)> &showRoot = {});

// Writes the whole set of stored values with their defaults, in their fixed order.
void WriteDefaultSettings(SettingsStore &store);

// The only writer of the stored Path besides the reset.
void SavePath(SettingsStore &store, TSetup &setup, const QString &root);

// Stores the target of quick-open user button number (1 to kQuickOpenButtonCount).
void SaveCustomButton(SettingsStore &store, TSetup &setup, int number, const QString &path, const QString &name);

} // namespace selvin
