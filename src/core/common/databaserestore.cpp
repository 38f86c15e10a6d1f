/*
 * Restores a listed database backup over the server's live game database. restoreDatabaseBackup
 * first checks the entry's kind and its database file, and that both it and the live database stay
 * inside the root. It then takes the root lock, opens both databases with private caches and
 * compares them through mismatchOf. Only when every check passes does it take a 恢复_ backup of the
 * current state through BackupDatabase and copy the backup's pages over the live file with
 * copyDatabasePages. Refusals go through refused, whose message ends in 未做任何修改.
 */
#include "common/databaserestore.h"

#include "common/databasebackup.h"
#include "common/serverlayout.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

namespace selvin {
namespace {

// The deleter for Db, so each connection closes when its owner goes out of scope, on every early
// return too.
struct CloseDb {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

Db openDb(const QString &file, int flags, QString *error)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QDir::fromNativeSeparators(file).toUtf8().constData(), &db,
                                   flags | SQLITE_OPEN_PRIVATECACHE, nullptr);
    // The handle is owned before rc is checked, because sqlite3_open_v2 may give a handle even
    // when it fails, and that handle must still be closed.
    Db owned(db);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return nullptr;
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement reports busy.
    sqlite3_busy_timeout(db, 5000);
    return owned;
}

// The column names of a table in their order; empty when it has none. nullopt when the
// database cannot be read.
std::optional<QStringList> columnsOf(sqlite3 *db, const QString &table, QString *error)
{
    sqlite3_stmt *info = nullptr;
    // table_info yields one row per column in table order, with the name in column 1; a missing
    // table yields no rows, hence the empty list.
    const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &info, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    QStringList columns;
    int rc;
    // The loop ends on SQLITE_DONE after the last row; any other code is a read error.
    while ((rc = sqlite3_step(info)) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    return columns;
}

// SQLite's own check of every page, so a backup damaged past its first page is refused too.
bool passesQuickCheck(sqlite3 *db, QString *error)
{
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // Only the first row is read: it is "ok" for a sound database, and otherwise it holds the
    // first problem found, which becomes the error.
    const bool stepped = sqlite3_step(check) == SQLITE_ROW;
    const QString result =
        stepped ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) : QString();
    if (!stepped)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    else if (result != QLatin1String("ok"))
        *error = result;
    sqlite3_finalize(check);
    return stepped && result == QLatin1String("ok");
}

// Why the backup cannot stand in for the live database; empty when it can.
QString mismatchOf(sqlite3 *backup, sqlite3 *live)
{
    QString error;
    if (!passesQuickCheck(backup, &error))
        return QStringLiteral("备份不是可读的数据库（%1）").arg(error);
    // The live database is read first for each table, so an unreadable live file is reported as
    // such and not blamed on the backup.
    for (const QString &table : backupCountedTables()) {
        const std::optional<QStringList> wanted = columnsOf(live, table, &error);
        if (!wanted)
            return QStringLiteral("当前数据库无法读取（%1）").arg(error);
        const std::optional<QStringList> held = columnsOf(backup, table, &error);
        if (!held)
            return QStringLiteral("备份不是可读的数据库（%1）").arg(error);
        // An empty column list means the backup lacks the table altogether.
        if (held->isEmpty())
            return QStringLiteral("备份中没有表 %1").arg(table);
        // Names and order must match exactly: columns a,b in the backup against a,b,c live are
        // refused, and both lists are named.
        if (*held != *wanted)
            return QStringLiteral("备份中表 %1 的列与当前数据库不同（备份：%2；当前：%3）")
                .arg(table, held->join(u','), wanted->join(u','));
    }
    return QString();
}

RestoreResult refused(const QString &why)
{
    return {false, QStringLiteral("无法恢复备份：%1。未做任何修改。").arg(why), QString()};
}

} // namespace

RestoreResult restoreDatabaseBackup(const QString &serverRoot, const BackupEntry &backup, const Clock &clock)
{
    // Only database backups can be restored; a suits file or drop files entry is refused.
    if (backup.kind != BackupEntry::Kind::Database)
        return refused(QStringLiteral("只能恢复数据库备份"));
    if (backup.databaseFile.isEmpty() || !QFileInfo(backup.databaseFile).isFile())
        return refused(QStringLiteral("%1 中没有数据库文件").arg(backup.path));
    const RootGuard guard(serverRoot);
    // The backup's file is checked against the root before anything opens it.
    if (!guard.contains(backup.databaseFile))
        return refused(backup.databaseFile + QStringLiteral("：") + outsideRootReason());
    QString problem;
    const std::optional<QString> live = ServerLayout(serverRoot).databaseInside(&problem);
    if (!live)
        return refused(problem);
    // A missing live database is refused; it is not created from the backup.
    if (!QFileInfo::exists(*live))
        return refused(QStringLiteral("没有游戏数据库 ") + QDir::toNativeSeparators(*live));

    // From the check until the copy is in, no other writer of this server's files builds on
    // the state the check saw.
    QString busy;
    // When another writer holds the root, acquire fills busy with the reason, which becomes the
    // refusal.
    const RootLock lock = RootLock::acquire(serverRoot, &busy);
    if (!lock.isHeld())
        return refused(busy);

    QString error;
    // The backup is opened read only and the live file read-write, since the pages are later
    // copied into it through this same connection.
    const Db from = openDb(backup.databaseFile, SQLITE_OPEN_READONLY, &error);
    if (!from)
        return refused(QStringLiteral("备份不是可读的数据库（%1）").arg(error));
    const Db to = openDb(*live, SQLITE_OPEN_READWRITE, &error);
    if (!to)
        return refused(QStringLiteral("当前数据库无法打开（%1）").arg(error));
    if (const QString mismatch = mismatchOf(from.get(), to.get()); !mismatch.isEmpty())
        return refused(mismatch);

    // One time for the folder made and the folder named, however the clock moves.
    const FixedClock at(clock.now());
    // saved repeats the folder name BackupDatabase will build from the same fixed time, so the
    // copy it makes can be found afterwards.
    const QString saved = QDir::toNativeSeparators(QDir(ServerLayout(serverRoot).backupFolder())
                                                       .filePath(backupPrefix(int(BackupReason::Restore))
                                                                 + backupTimeText(at.now())));
    // Restoring what was saved this very second would first overwrite it with the current state.
    if (QDir::cleanPath(QDir::fromNativeSeparators(saved)) == QDir::cleanPath(QDir::fromNativeSeparators(backup.path)))
        return refused(QStringLiteral("该备份刚刚生成，请稍后再试"));
    // A refusal from BackupDatabase is passed on as it is, since its own message already says that
    // nothing was changed.
    if (const QString backupRefusal = BackupDatabase(BackupReason::Restore, serverRoot, at); !backupRefusal.isEmpty())
        return {false, backupRefusal, QString()};
    // BackupDatabase does not report a failed copy, so its file is checked here; without it the
    // restore could not be undone and is refused.
    const QString savedFile = QDir(saved).filePath(ServerLayout::Database.section(u'\\', -1));
    if (!QFileInfo::exists(savedFile))
        return refused(QStringLiteral("无法备份当前数据库到 ") + saved);

    // A failed page copy still names saved in its message, because the 恢复_ backup was already
    // taken.
    if (!copyDatabasePages(from.get(), to.get(), &error))
        return {false,
                QStringLiteral("无法恢复备份：%1。数据库未改变；恢复前的数据库已备份到 %2。").arg(error, saved),
                saved};
    // savedFolder is set on success and on a failed copy, and left empty by every refusal.
    return {true, QStringLiteral("已从 %1 恢复数据库。恢复前的数据库已备份到 %2。").arg(backup.path, saved), saved};
}

} // namespace selvin
