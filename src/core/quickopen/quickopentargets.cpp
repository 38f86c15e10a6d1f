/*
 * Builds three fixed lists of quick-open buttons (engine folders, data folders and text files) and
 * turns a button plus the chosen version folder into a native path. Each list pairs its captions
 * with the ServerLayout path list of the same index. The lists are function-local statics, so each
 * is built on the first request and then returned by reference. openQuickTarget resolves a
 * button's path and passes it to openFolderOrSay or openFileOrSay, which report a missing target.
 */
#include "quickopen/quickopentargets.h"

#include "platform/drives.h"
#include "common/serverlayout.h"
#include "platform/serverpath.h"
#include "quickopen/opening.h"

#include <QDir>

namespace selvin {
namespace {

using Kind = QuickOpenTarget::Kind;
using Base = QuickOpenTarget::Base;

QList<QuickOpenTarget> buildEngine()
{
    const QString captions[] = {QStringLiteral("游戏功能NPC"), QStringLiteral("游戏功能配置"),
                                QStringLiteral("开区清空文本"), QStringLiteral("通区跨服数据")};
    QList<QuickOpenTarget> targets;
    // The loop count must not exceed the captions or ServerLayout::EngineFolders, since .at(i)
    // needs that index to exist.
    for (int i = 0; i < 4; ++i) {
        // Object names count from 1 (MorvaneButton1 to MorvaneButton4). Only index 3 is placed
        // below the root of the drive that holds the version folder; the rest sit below the
        // version folder itself.
        targets.append({QStringLiteral("MorvaneButton%1").arg(i + 1), captions[i], ServerLayout::EngineFolders.at(i),
                        Kind::Folder, i == 3 ? Base::DriveOfVersion : Base::VersionFolder});
    }
    return targets;
}

QList<QuickOpenTarget> buildFolders()
{
    const QString captions[] = {QStringLiteral("Market_Def"), QStringLiteral("MapQuest_def"),
                                QStringLiteral("MonItems"),   QStringLiteral("MonUseItems"),
                                QStringLiteral("Robot_def"),  QStringLiteral("QuestDiary"),
                                QStringLiteral("Rungate")};
    QList<QuickOpenTarget> targets;
    for (int i = 0; i < 7; ++i) {
        // The first six buttons are named Dir1 to Dir6, and the seventh keeps the name Button22.
        const QString name = i < 6 ? QStringLiteral("Dir%1").arg(i + 1) : QStringLiteral("Button22");
        targets.append({name, captions[i], ServerLayout::QuickOpenFolders.at(i), Kind::Folder, Base::VersionFolder});
    }
    return targets;
}

QList<QuickOpenTarget> buildFiles()
{
    const QString captions[] = {
        QStringLiteral("QManage"),  QStringLiteral("QMapEvent"),    QStringLiteral("QFunction"),
        QStringLiteral("QChatMission"), QStringLiteral("AutoRunRobot"), QStringLiteral("RobotManage"),
        QStringLiteral("Merchant"), QStringLiteral("MonGen"),       QStringLiteral("MapInfo"),
        QStringLiteral("UserCMD"),  QStringLiteral("BoxItem"),      QStringLiteral("Mapquest"),
        QStringLiteral("管理员名单"), QStringLiteral("出生地图"),     QStringLiteral("Minimap"),
        QStringLiteral("日志物品"),   QStringLiteral("商铺列表"),     QStringLiteral("过滤字符"),
        QStringLiteral("禁取名字"),   QStringLiteral("!Setup"),       QStringLiteral("String"),
    };
    QList<QuickOpenTarget> targets;
    // The 21 captions and ServerLayout::QuickOpenFiles are read by the same index, so their order
    // must match.
    for (int i = 0; i < 21; ++i) {
        targets.append({QStringLiteral("File%1").arg(i + 1), captions[i], ServerLayout::QuickOpenFiles.at(i),
                        Kind::File, Base::VersionFolder});
    }
    return targets;
}

QString baseOf(const QuickOpenTarget &target, const QString &mirPath)
{
    return target.base == Base::DriveOfVersion ? driveRootOf(mirPath) : mirPath;
}

} // namespace

const QList<QuickOpenTarget> &quickOpenTargets(QuickOpenGroup group)
{
    static const QList<QuickOpenTarget> engine = buildEngine();
    static const QList<QuickOpenTarget> folders = buildFolders();
    static const QList<QuickOpenTarget> files = buildFiles();
    // Files is left to the return after the switch, so every group value, including one outside
    // the enum, yields a list.
    switch (group) {
    case QuickOpenGroup::Engine:
        return engine;
    case QuickOpenGroup::Folders:
        return folders;
    case QuickOpenGroup::Files:
        break;
    }
    return files;
}

QString quickOpenPath(const QuickOpenTarget &target, const QString &mirPath)
{
    return resolveServerPath(baseOf(target, mirPath), target.relativePath);
}

QString openQuickTarget(const QuickOpenTarget &target, const QString &mirPath, Prompter &prompter, Shell &shell)
{
    const QString path = quickOpenPath(target, mirPath);
    // The message names the path as joined, with the separator a folder's hint ends with.
    QString shown = path;
    // When no path could be built, the message still names one: the base, then the relative path
    // with "\" turned into "/", both made native. For example, base "D:\Srv\" and "A\B\" show as
    // "D:\Srv\A\B\" on Windows.
    if (shown.isEmpty()) {
        const QString base = baseOf(target, mirPath);
        shown = QDir::toNativeSeparators(base + QString(target.relativePath).replace(u'\\', u'/'));
    } else if (target.relativePath.endsWith(u'\\')) {
        shown += QDir::separator();
    }
    // File buttons of this tab always open in the text editor, never through the system.
    if (target.kind == Kind::Folder)
        return openFolderOrSay(path, shown, prompter, shell);
    return openFileOrSay(path, shown, FileOpening::TextEditor, prompter, shell);
}

} // namespace selvin
