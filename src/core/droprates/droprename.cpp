#include "droprates/droprename.h"

#include "common/serverlayout.h"
#include "droprates/dropfile.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace selvin {
namespace {

struct PendingMove {
    qsizetype order;   // place in the run, so that the list of files that stayed keeps it
    QString from;      // the old drop file, found on disk
    QString newName;
    QString reason;    // why it has not moved yet
    bool targetTaken = false;
};

// An entry at path, a dangling link included.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One attempt; true when the file moved (or needs no move), else the reason is set.
bool tryMove(const QString &serverRoot, PendingMove &move)
{
    move.targetTaken = false;
    QString why;
    const std::optional<QString> to = DropFilePath(serverRoot, move.newName, &why);
    if (!to) {
        move.reason = QStringLiteral("新名称“%1”%2").arg(move.newName, why);
        return false;
    }
    QString target = *to;
    if (finalTarget(target) == finalTarget(move.from)) {
        // The new name differs only in letter case and the lookup found the old file itself:
        // the file takes the new spelling.
        target = QFileInfo(move.from).dir().filePath(DropFileName(move.newName));
        if (QFileInfo(target).fileName() == QFileInfo(move.from).fileName())
            return true;
    } else if (entryExists(target)) {
        move.reason = QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target);
        move.targetTaken = true;
        return false;
    }
    QFile file(move.from);
    if (file.rename(target))
        return true;
    move.reason = QStringLiteral("无法改名为 %1：%2").arg(QDir::toNativeSeparators(target), file.errorString());
    return false;
}

} // namespace

QStringList moveDropFiles(const QString &serverRoot, const QList<MonsterRename> &renames, const RootLock *held)
{
    RootLock own;
    QString lockRefusal;
    if (!(held && held->isHeld()) && !renames.isEmpty())
        own = RootLock::acquire(serverRoot, &lockRefusal);
    QList<PendingMove> pending;
    QList<std::pair<qsizetype, QString>> stayed;
    // Monsters sharing a name share its file: it moves (or is reported) once, for the first of them.
    QSet<QString> seen;
    const auto firstTime = [&seen](const QString &file) {
        const qsizetype before = seen.size();
        seen.insert(file);
        return seen.size() > before;
    };
    for (qsizetype i = 0; i < renames.size(); ++i) {
        const MonsterRename &rename = renames.at(i);
        if (rename.newName == rename.oldName)
            continue;
        QString why;
        const std::optional<QString> from = DropFilePath(serverRoot, rename.oldName, &why);
        if (from) {
            const QString file = finalTarget(*from);
            if (QFileInfo(*from).isFile() && firstTime(file.isEmpty() ? *from : file))
                pending.append({i, *from, rename.newName, QString()});
            continue;
        }
        // A name that cannot be a file name has no file; a file reached through a link that
        // leads out of the root is left alone and reported.
        const std::optional<QString> spot = ServerLayout(serverRoot).fileInFolder(ServerLayout::MonItemsFolder,
                                                                                   DropFileName(rename.oldName));
        if (spot && entryExists(*spot) && firstTime(*spot))
            stayed.append({i, QDir::toNativeSeparators(*spot) + QStringLiteral("  ") + why});
    }
    auto stay = [&stayed](const PendingMove &move) {
        stayed.append({move.order, QDir::toNativeSeparators(move.from) + QStringLiteral("  ") + move.reason});
    };
    if (!lockRefusal.isEmpty()) {
        for (PendingMove &move : pending) {
            move.reason = lockRefusal;
            stay(move);
        }
        pending.clear();
    }
    // Moves in rounds: a target still held by a monster renamed later in the run may be free
    // once that monster's file has moved on.
    bool moved = true;
    while (moved && !pending.isEmpty()) {
        moved = false;
        QList<PendingMove> left;
        for (PendingMove &move : pending) {
            if (tryMove(serverRoot, move))
                moved = true;
            else if (move.targetTaken)
                left.append(move);
            else
                stay(move);
        }
        pending = left;
    }
    for (const PendingMove &move : std::as_const(pending))
        stay(move);
    std::sort(stayed.begin(), stayed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList lines;
    for (const auto &entry : std::as_const(stayed))
        lines.append(entry.second);
    return lines;
}

QString unmovedDropFilesMessage(const QStringList &unmoved)
{
    if (unmoved.isEmpty())
        return {};
    return QStringLiteral("以下%1个爆率文件未能随怪物改名，仍保留原名（数据库中的怪物名称已修改）：\r\n").arg(unmoved.size())
        + unmoved.join(QStringLiteral("\r\n"));
}

} // namespace selvin
