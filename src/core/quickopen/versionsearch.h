#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

struct TSetup;

// Appends folder + name + separator for every sub-folder one level down (file-system order)
// whose Config.ini has a non-blank [GameConf] GameName. folder is joined unchanged, so it
// must end with a separator.
void GetDirs(const QString &folder, QStringList &list);

// The server installations directly below folder (a drive's search folder or any folder),
// each as its full path with a trailing separator, in the order the file system gives them.
// Empty when the folder is empty or cannot be read.
QStringList findInstallations(const QString &folder);

// [GameConf] GameName of the version folder's Config.ini as read; empty when missing.
QString versionName(const QString &mirPath);

// The two lines of the version group.
struct VersionLabels {
    QString name; // "当前版本：" + version name
    QString path; // "版本路径：" + MirPath

    bool operator==(const VersionLabels &) const = default;
};

VersionLabels versionLabels(const QString &mirPath);
// What the lines show when the version folder is missing (the name line keeps it as its hint).
VersionLabels fallbackVersionLabels();

// Picking an installation from the list: it becomes MirPath.
VersionLabels pickVersion(TSetup &setup, const QString &installation);

// "默认目录": MirPath goes back to the server root's folder; the fallback lines when that
// folder does not exist.
VersionLabels defaultVersion(TSetup &setup);

} // namespace selvin
