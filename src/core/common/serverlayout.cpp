/*
 * Turns the server root and the version folder into native paths for each known server file.
 * Relative paths are kept as backslash strings and handed to the path-resolving helpers. belowRoot
 * and belowVersion differ only in which base they resolve against. The database and the
 * per-monster files go through checked resolutions that can refuse, giving nullopt instead of a
 * path.
 */
#include "common/serverlayout.h"

#include "platform/serverpath.h"
#include "platform/setup.h"
#include "platform/textfile.h"

namespace selvin {

// Paths below the root are written with a leading backslash; the quick-open lists below carry
// none.
const QString ServerLayout::Database = QStringLiteral("\\Mud2\\DB\\DataTable_HeroDB.db");
const QString ServerLayout::BackupFolder = QStringLiteral("\\Mud2\\DB\\Back\\");
const QString ServerLayout::MonItemsFolder = QStringLiteral("\\Mir200\\Envir\\MonItems\\");
const QString ServerLayout::MonItemsBackFolder = QStringLiteral("\\Mir200\\Envir\\MonItemsBack\\");
const QString ServerLayout::SuitsFile = QStringLiteral("\\Mir200\\Envir\\SuiteItemsList.txt");
const QString ServerLayout::SuitBackFolder = QStringLiteral("\\Mir200\\Envir\\SuitBack\\");
const QString ServerLayout::TriggerScript = QStringLiteral("\\Mir200\\Envir\\Market_Def\\QFunction-0.txt");
const QString ServerLayout::MapEventScript = QStringLiteral("\\Mir200\\Envir\\Market_Def\\QMapEvent-0.txt");
const QString ServerLayout::MonUseItemsFolder = QStringLiteral("\\Mir200\\Envir\\MonUseItems\\");

// Resolved against the version folder by configIni(), not against the server root.
const QString ServerLayout::ConfigIni = QStringLiteral("Config.ini");

const QStringList ServerLayout::QuickOpenFolders = {
    QStringLiteral("Mir200\\Envir\\Market_Def"),  QStringLiteral("Mir200\\Envir\\MapQuest_def"),
    QStringLiteral("Mir200\\Envir\\MonItems"),    QStringLiteral("Mir200\\Envir\\MonUseItems"),
    QStringLiteral("Mir200\\Envir\\Robot_def"),   QStringLiteral("Mir200\\Envir\\QuestDiary"),
    QStringLiteral("Rungate"),
};

const QStringList ServerLayout::QuickOpenFiles = {
    QStringLiteral("Mir200\\Envir\\MapQuest_def\\QManage.txt"),
    QStringLiteral("Mir200\\Envir\\Market_Def\\QMapEvent-0.txt"),
    QStringLiteral("Mir200\\Envir\\Market_Def\\QFunction-0.txt"),
    QStringLiteral("Mir200\\Envir\\Market_Def\\QChatMission-0.txt"),
    QStringLiteral("Mir200\\Envir\\Robot_def\\AutoRunRobot.txt"),
    QStringLiteral("Mir200\\Envir\\Robot_def\\RobotManage.txt"),
    QStringLiteral("Mir200\\Envir\\Merchant.txt"),
    QStringLiteral("Mir200\\Envir\\MonGen.txt"),
    QStringLiteral("Mir200\\Envir\\MapInfo.txt"),
    QStringLiteral("Mir200\\Envir\\UserCMD.txt"),
    QStringLiteral("Mir200\\Envir\\BoxItem.txt"),
    QStringLiteral("Mir200\\Envir\\Mapquest.txt"),
    QStringLiteral("Mir200\\Envir\\adminlist.txt"),
    QStringLiteral("Mir200\\Envir\\StartPoint.txt"),
    QStringLiteral("Mir200\\Envir\\minimap.txt"),
    QStringLiteral("Mir200\\Envir\\GameLogItemNameList.txt"),
    QStringLiteral("Mir200\\Envir\\ShopItemList.txt"),
    QStringLiteral("Mir200\\Envir\\GuildRankNameFilter.txt"),
    QStringLiteral("DBServer\\DenyChrOfName.txt"),
    QStringLiteral("Mir200\\!Setup.txt"),
    QStringLiteral("Mir200\\String.ini"),
};

// Some of these entries end in a backslash and some do not; they are kept exactly as written.
const QStringList ServerLayout::EngineFolders = {
    QStringLiteral("\\Mir200\\Envir\\Market_Def\\Morvane_游戏功能"),
    QStringLiteral("\\Mir200\\Envir\\QuestDiary\\Morvane_游戏功能配置\\"),
    QStringLiteral("\\Mir200\\Envir\\QuestDiary\\开区清空文本"),
    QStringLiteral("\\Morvane_跨服数据"),
};

// An empty versionFolder is filled from the root by versionFolderOf, so a layout built from the
// root alone still answers configIni() and belowVersion.
ServerLayout::ServerLayout(QString serverRoot, QString versionFolder)
    : mRoot(std::move(serverRoot)), mVersion(std::move(versionFolder))
{
    if (mVersion.isEmpty())
        mVersion = versionFolderOf(mRoot);
}

QString ServerLayout::belowRoot(const QString &backslashPath) const
{
    // Every fixed file path goes through resolveServerPath on the root; only the version-folder
    // paths use the other base.
    return resolveServerPath(mRoot, backslashPath);
}

QString ServerLayout::belowVersion(const QString &backslashPath) const
{
    return resolveServerPath(mVersion, backslashPath);
}

std::optional<QString> ServerLayout::databaseInside(QString *problem) const
{
    QString reason;
    // Database is split into parts and resolved inside mRoot. *problem is written only on refusal
    // and stays untouched on success.
    std::optional<QString> path = resolveInside(mRoot, splitServerPath(Database), &reason);
    if (!path && problem)
        *problem = TextFileError{database(), reason}.describe();
    return path;
}

std::optional<QString> ServerLayout::fileInFolder(const QString &backslashFolder, const QString &fileName) const
{
    // The folder is split into parts but the file name is appended as one more whole part, so it
    // is never split the way the folder is; resolveBelow decides what becomes of a name with a
    // separator in it.
    return resolveBelow(mRoot, splitServerPath(backslashFolder) << fileName);
}

} // namespace selvin
