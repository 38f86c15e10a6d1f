/*
 * Finds server installations one level below a folder by checking each sub-folder's Config.ini for
 * a non-blank game name. It also builds the version group's two label lines from a version folder.
 * pickVersion and defaultVersion write setup.MirPath before building the labels, so later reads of
 * MirPath see the chosen folder.
 */
#include "quickopen/versionsearch.h"

#include "common/iniprofile.h"
#include "common/serverlayout.h"
#include "common/texthelpers.h"
#include "platform/serverpath.h"
#include "platform/setup.h"

#include <QDir>
#include <QFileInfo>

namespace selvin {

void GetDirs(const QString &folder, QStringList &list)
{
    // Unsorted: the order the file system returns, as the installation list shows it.
    const QStringList names = QDir(folder).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        const QString subFolder = folder + name;
        // A sub-folder is skipped when no config path resolves below it or the path is not a
        // regular file.
        const std::optional<QString> config = resolveBelow(subFolder, {ServerLayout::ConfigIni});
        if (!config || !QFileInfo(*config).isFile())
            continue;
        const QString gameName =
            readProfileString(*config, QStringLiteral("GameConf"), QStringLiteral("GameName"));
        // A name made only of blanks counts as missing.
        if (TrimBlanks(gameName).isEmpty())
            continue;
        // Each entry ends with the native separator, the form MirPath takes when pickVersion
        // stores it.
        list.append(subFolder + QDir::separator());
    }
}

QStringList findInstallations(const QString &folder)
{
    QStringList list;
    if (!folder.isEmpty())
        GetDirs(folder, list);
    return list;
}

QString versionName(const QString &mirPath)
{
    // An empty MirPath gives an empty name without reading any file.
    if (mirPath.isEmpty())
        return {};
    return readProfileString(ServerLayout(QString(), mirPath).configIni(), QStringLiteral("GameConf"),
                             QStringLiteral("GameName"));
}

VersionLabels versionLabels(const QString &mirPath)
{
    return {QStringLiteral("当前版本：") + versionName(mirPath), QStringLiteral("版本路径：") + mirPath};
}

VersionLabels fallbackVersionLabels()
{
    return {QStringLiteral("当前版本：未选择"), QStringLiteral("版本路径：未选择")};
}

VersionLabels pickVersion(TSetup &setup, const QString &installation)
{
    setup.MirPath = installation;
    return versionLabels(setup.MirPath);
}

VersionLabels defaultVersion(TSetup &setup)
{
    // MirPath is overwritten even when the fallback lines come back, so setup holds
    // versionFolderOf(Path) either way.
    setup.MirPath = versionFolderOf(setup.Path);
    if (setup.Path.isEmpty() || !QFileInfo(setup.MirPath).isDir())
        return fallbackVersionLabels();
    return versionLabels(setup.MirPath);
}

} // namespace selvin
