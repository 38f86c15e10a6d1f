/*
 * Builds the list of backups kept below a server root. listBackups reads three backup folders of
 * the server layout and keeps only the entries RootGuard finds inside the root. Each entry becomes
 * a BackupEntry. Its time and reason come from its name when that carries a backup time, otherwise
 * from the file time, and its size comes from its files. For database backups the database file is
 * found and its item, monster and skill rows are counted through a read-only SQLite connection.
 * The list is sorted newest first.
 */
#include "common/backuplist.h"

#include "common/databasebackup.h"
#include "common/serverlayout.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace selvin {
namespace {

// The time every backup name carries, as backupTimeText writes it.
const QRegularExpression &timePattern()
{
    // Static, so the pattern is compiled once; the six groups are year, month, day, hour, minute
    // and second, and the match is not anchored, so text may stand before or after the time.
    static const QRegularExpression pattern(
        QStringLiteral("(\\d{4})年(\\d{2})月(\\d{2})日(\\d{2})时(\\d{2})分(\\d{2})秒"));
    return pattern;
}

void readNameTime(BackupEntry &entry, const QFileInfo &info)
{
    const QRegularExpressionMatch match = timePattern().match(entry.name);
    if (match.hasMatch()) {
        const QDateTime at(QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
                           QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()));
        // An out-of-range part such as month 13 makes the time invalid; the entry then falls back
        // to the modification time, with no reason and timeFromName left false.
        if (at.isValid()) {
            entry.time = at;
            entry.timeFromName = true;
            // The reason is the text before the match with one trailing underscore chopped: 排序_
            // followed by a time gives 排序.
            QString reason = entry.name.left(match.capturedStart());
            if (reason.endsWith(u'_'))
                reason.chop(1);
            entry.reason = reason;
            return;
        }
    }
    entry.time = info.lastModified();
}

qint64 folderBytes(const QString &folder, const RootGuard &guard)
{
    qint64 bytes = 0;
    // Hidden and system files are counted and subfolders are walked; each file is checked against
    // the guard, so one reached through a link outside the root adds nothing.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (guard.contains(file))
            bytes += QFileInfo(file).size();
    }
    return bytes;
}

// The entries of a backup folder of the layout that stay inside the root; none when the folder
// itself leads out of it.
QFileInfoList entriesIn(const QString &serverRoot, const QString &backslashFolder, QDir::Filters filters,
                        const RootGuard &guard)
{
    const std::optional<QString> folder = resolveInside(serverRoot, splitServerPath(backslashFolder));
    if (!folder)
        return {};
    QFileInfoList inside;
    // Dot entries are always left out and hidden entries always included, whatever filters the
    // caller passes.
    for (const QFileInfo &info : QDir(*folder).entryInfoList(filters | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (guard.contains(info.filePath()))
            inside.append(info);
    }
    return inside;
}

QString databaseFileIn(const QString &folder, const RootGuard &guard)
{
    const QDir dir(folder);
    // The usual name is the last backslash-separated part of the layout's database path.
    const QString usual = ServerLayout::Database.section(u'\\', -1);
    QStringList files = dir.entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden);
    // The name the backup writes first, any other database file after it.
    std::stable_partition(files.begin(), files.end(),
                          [&](const QString &file) { return file.compare(usual, Qt::CaseInsensitive) == 0; });
    // The first file in that order that lies inside the root is chosen; the result is empty when
    // none does.
    for (const QString &file : files) {
        if (guard.contains(dir.filePath(file)))
            return QDir::toNativeSeparators(dir.filePath(file));
    }
    return QString();
}

void countRows(BackupEntry &entry)
{
    sqlite3 *db = nullptr;
    // Read only and with a cache of its own: listing never changes a backup nor waits on the editor.
    if (sqlite3_open_v2(QDir::fromNativeSeparators(entry.databaseFile).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so its message is read before
        // that handle is closed.
        entry.problem = QStringLiteral("不是可读的数据库：") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const auto &tables = backupCountedTables();
    // Each table is first looked up in sqlite_master without regard to case, so a backup that
    // lacks a table keeps kNoTable for it and the count does not fail.
    for (size_t i = 0; i < tables.size(); ++i) {
        sqlite3_stmt *count = nullptr;
        const QByteArray exists =
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" + tables[i].toUtf8() + "' COLLATE NOCASE";
        if (sqlite3_prepare_v2(db, exists.constData(), -1, &count, nullptr) != SQLITE_OK
            || sqlite3_step(count) != SQLITE_ROW) {
            entry.problem = QStringLiteral("不是可读的数据库：") + QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(count);
            break;
        }
        const bool present = sqlite3_column_int64(count, 0) > 0;
        sqlite3_finalize(count);
        if (!present)
            continue;
        const QByteArray sql = "SELECT count(*) FROM \"" + tables[i].toUtf8() + '"';
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr) != SQLITE_OK
            || sqlite3_step(count) != SQLITE_ROW) {
            entry.problem = QStringLiteral("不是可读的数据库：") + QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(count);
            break;
        }
        // Index i matches backupCountedTables()[i], so rows keeps the item, monster, skill order.
        entry.rows[i] = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    // After any failure all three counts are reset, so a partly counted backup shows no counts at
    // all.
    if (!entry.problem.isEmpty())
        entry.rows.fill(BackupEntry::kNoTable);
    sqlite3_close(db);
}

} // namespace

QString BackupEntry::timeText() const
{
    return backupTimeText(time);
}

// Static, so every caller shares one array whose order defines the indexes of BackupEntry::rows.
const std::array<QString, 3> &backupCountedTables()
{
    static const std::array<QString, 3> tables{QStringLiteral("item"), QStringLiteral("monster"),
                                               QStringLiteral("skill")};
    return tables;
}

QList<BackupEntry> listBackups(const QString &serverRoot)
{
    QList<BackupEntry> list;
    // An empty root gives an empty list without touching the file system.
    if (serverRoot.isEmpty())
        return list;
    const RootGuard guard(serverRoot);
    // Shared by all three kinds; only Database entries look for a file and count rows, the others
    // keep an empty problem and kNoTable rows.
    const auto add = [&](BackupEntry::Kind kind, const QFileInfo &info) {
        BackupEntry entry;
        entry.kind = kind;
        entry.name = info.fileName();
        entry.path = QDir::toNativeSeparators(info.filePath());
        readNameTime(entry, info);
        // A folder sums its files through folderBytes; a file uses its own size.
        entry.bytes = info.isDir() ? folderBytes(info.filePath(), guard) : info.size();
        if (kind == BackupEntry::Kind::Database) {
            entry.databaseFile = databaseFileIn(info.filePath(), guard);
            if (entry.databaseFile.isEmpty())
                entry.problem = QStringLiteral("没有数据库文件");
            else
                countRows(entry);
        }
        list.append(entry);
    };
    // Database and drop-file backups are folders and suits backups are files, hence the different
    // filters.
    for (const QFileInfo &info : entriesIn(serverRoot, ServerLayout::BackupFolder, QDir::Dirs, guard))
        add(BackupEntry::Kind::Database, info);
    for (const QFileInfo &info : entriesIn(serverRoot, ServerLayout::SuitBackFolder, QDir::Files, guard))
        add(BackupEntry::Kind::SuitsFile, info);
    for (const QFileInfo &info : entriesIn(serverRoot, ServerLayout::MonItemsBackFolder, QDir::Dirs, guard))
        add(BackupEntry::Kind::DropFiles, info);
    // Newer times come first; entries from the same second sort by name, and stable_sort keeps the
    // reading order for fully equal keys.
    std::stable_sort(list.begin(), list.end(), [](const BackupEntry &a, const BackupEntry &b) {
        return a.time != b.time ? a.time > b.time : a.name < b.name;
    });
    return list;
}

} // namespace selvin
