#include "droprates/droprename.h"

#include "common/serverlayout.h"
#include "droprates/dropfile.h"
#include "platform/filestaging.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// The folder's names as the plan goes, letter case folded: the listing, then each planned move.
class PlannedFolder {
public:
    explicit PlannedFolder(const QStringList &listing)
    {
        for (const QString &name : listing)
            ++mCounts[name.toCaseFolded()];
    }
    bool holds(const QString &name) const { return mCounts.value(name.toCaseFolded()) > 0; }
    // How many entries share the name's folded spelling: more than one only where the file
    // system tells letter case apart.
    int count(const QString &name) const { return mCounts.value(name.toCaseFolded()); }
    void move(const QString &from, const QString &to)
    {
        --mCounts[from.toCaseFolded()];
        ++mCounts[to.toCaseFolded()];
    }

private:
    QHash<QString, int> mCounts;
};

// One attempt on the planned folder; the move, or nullopt with the reason set. A move whose
// from and to are one name needs nothing done.
std::optional<DropFileMove> planMove(DropFileFinder &finder, PlannedFolder &folder, PendingMove &move)
{
    move.targetTaken = false;
    QString why;
    const std::optional<QString> found = finder.path(move.newName, &why);
    if (!found) {
        move.reason = QStringLiteral("新名称“%1”%2").arg(move.newName, why);
        return std::nullopt;
    }
    const QDir dir = QFileInfo(move.from).dir();
    // Spelled as the new name: the lookup may have found the old file itself in another letter
    // case, or a name the plan has already moved away.
    // Native like the old path: a rename that changes only letter case is told by comparing the
    // two paths without regard to case, separators included.
    const QString spelled = QDir::toNativeSeparators(dir.filePath(DropFileName(move.newName)));
    QString target = *found;
    const QString fromName = QFileInfo(move.from).fileName();
    const QString targetName = QFileInfo(target).fileName();
    // Where the file system ignores letter case, the new spelling of the old name is the old
    // file itself (it is the only entry of that name), not a target that exists.
    if (target != move.from && targetName.toCaseFolded() == fromName.toCaseFolded() && folder.count(fromName) == 1)
        target = move.from;
    if (target == move.from) {
        if (QFileInfo(spelled).fileName() == QFileInfo(move.from).fileName())
            return DropFileMove{move.order, move.from, move.from};
        target = spelled;
    } else if (folder.holds(QFileInfo(target).fileName())) {
        move.reason = QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target);
        move.targetTaken = true;
        return std::nullopt;
    } else {
        target = spelled;
    }
    folder.move(QFileInfo(move.from).fileName(), QFileInfo(target).fileName());
    return DropFileMove{move.order, move.from, target};
}

QString stayedLine(const QString &from, const QString &reason)
{
    return QDir::toNativeSeparators(from) + QStringLiteral("  ") + reason;
}

} // namespace

DropMovePlan planDropFileMoves(const QString &serverRoot, const QList<MonsterRename> &renames)
{
    DropMovePlan plan;
    DropFileFinder finder(serverRoot);
    PlannedFolder folder(finder.listing());
    QList<PendingMove> pending;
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
        const std::optional<QString> from = finder.path(rename.oldName, &why);
        if (from) {
            if (!folder.holds(QFileInfo(*from).fileName()) || !QFileInfo(*from).isFile())
                continue;
            const QString file = finalTarget(*from);
            if (firstTime(file.isEmpty() ? *from : file))
                pending.append({i, *from, rename.newName, QString()});
            continue;
        }
        // A name that cannot be a file name has no file; a file reached through a link that
        // leads out of the root is left alone and reported.
        const std::optional<QString> spot = ServerLayout(serverRoot).fileInFolder(ServerLayout::MonItemsFolder,
                                                                                   DropFileName(rename.oldName));
        if (spot && entryExists(*spot) && firstTime(*spot))
            plan.stayed.append({i, stayedLine(*spot, why)});
    }
    // In rounds: a target still held by a monster renamed later in the run may be free once
    // that monster's file has moved on.
    bool moved = true;
    while (moved && !pending.isEmpty()) {
        moved = false;
        QList<PendingMove> left;
        for (PendingMove &move : pending) {
            if (const std::optional<DropFileMove> planned = planMove(finder, folder, move)) {
                moved = true;
                if (planned->from != planned->to)
                    plan.moves.append(*planned);
            } else if (move.targetTaken) {
                left.append(move);
            } else {
                plan.stayed.append({move.order, stayedLine(move.from, move.reason)});
            }
        }
        pending = left;
    }
    for (const PendingMove &move : std::as_const(pending))
        plan.stayed.append({move.order, stayedLine(move.from, move.reason)});
    return plan;
}

QStringList makeDropFileMoves(DropMovePlan plan, const std::function<void(qsizetype)> &afterEach)
{
    for (qsizetype i = 0; i < plan.moves.size(); ++i) {
        const DropFileMove &move = plan.moves.at(i);
        // Something may have taken the name since the listing.
        const bool caseOnly = QFileInfo(move.to).fileName().compare(QFileInfo(move.from).fileName(),
                                                                     Qt::CaseInsensitive) == 0;
        QString reason;
        if (!caseOnly && entryExists(move.to)) {
            plan.stayed.append({move.order, stayedLine(move.from, QStringLiteral("目标文件已存在：")
                                                                     + QDir::toNativeSeparators(move.to))});
        } else if (!staging::renameEntry(move.from, move.to, &reason)) {
            plan.stayed.append({move.order, stayedLine(move.from, QStringLiteral("无法改名为 %1：%2")
                                                                     .arg(QDir::toNativeSeparators(move.to), reason))});
        }
        if (afterEach)
            afterEach(i);
    }
    std::stable_sort(plan.stayed.begin(), plan.stayed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList lines;
    for (const auto &entry : std::as_const(plan.stayed))
        lines.append(entry.second);
    return lines;
}

QStringList moveDropFiles(const QString &serverRoot, const QList<MonsterRename> &renames, const RootLock *held)
{
    RootLock own;
    QString lockRefusal;
    if (!(held && held->isHeld()) && !renames.isEmpty())
        own = RootLock::acquire(serverRoot, &lockRefusal);
    DropMovePlan plan = planDropFileMoves(serverRoot, renames);
    if (!lockRefusal.isEmpty()) {
        for (const DropFileMove &move : std::as_const(plan.moves))
            plan.stayed.append({move.order, stayedLine(move.from, lockRefusal)});
        plan.moves.clear();
    }
    return makeDropFileMoves(std::move(plan));
}

QString unmovedDropFilesMessage(const QStringList &unmoved)
{
    if (unmoved.isEmpty())
        return {};
    return QStringLiteral("以下%1个爆率文件未能随怪物改名，仍保留原名（数据库中的怪物名称已修改）：\r\n").arg(unmoved.size())
        + unmoved.join(QStringLiteral("\r\n"));
}

} // namespace selvin
