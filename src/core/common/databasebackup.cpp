#include "common/databasebackup.h"

#include "common/serverlayout.h"
#include "platform/filestaging.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>

namespace selvin {
namespace {

// Copies the database through SQLite's online backup rather than byte by byte: the copy is
// one consistent snapshot that includes rows committed to a write-ahead log and waits out
// a writer in the middle of a transaction (the game server may hold the file open).
bool copyDatabase(const QString &source, const QString &target)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    // A private cache of its own: the editor's shared-cache connection to the same file is
    // neither used nor locked by the copy.
    bool ok = sqlite3_open_v2(source.toUtf8().constData(), &from,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr) == SQLITE_OK
        && sqlite3_open_v2(target.toUtf8().constData(), &to,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr) == SQLITE_OK;
    if (ok) {
        ok = copyDatabasePages(from, to);
        // The copy keeps the source's header, WAL mark included; in rollback mode it is one
        // self-contained file that opens without a -wal or -shm beside it.
        ok = ok
            && sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(to);
    sqlite3_close(from);
    return ok;
}

QString backupRefusedMessage(const QString &problem)
{
    return QStringLiteral("无法备份数据库：%1。未做任何修改。").arg(problem);
}

} // namespace

QString backupPrefix(int reason)
{
    static const char16_t *const prefixes[] = {u"手动_", u"自动_", u"导入_", u"替换_",
                                               u"排序_", u"生成_", u"转换_", u"关键字_",
                                               u"恢复_"};
    if (reason < 0 || reason > 8)
        return QString();
    return QString::fromUtf16(prefixes[reason]);
}

bool copyDatabasePages(sqlite3 *from, sqlite3 *to, QString *error)
{
    sqlite3_busy_timeout(from, 5000);
    sqlite3_busy_timeout(to, 5000);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    int rc = SQLITE_ERROR;
    for (int attempt = 0; attempt < 20; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(250);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    return rc == SQLITE_DONE;
}

QString backupTimeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy年MM月dd日HH时mm分ss秒"));
}

QString BackupDatabase(int reason, const QString &serverRoot, const Clock &clock)
{
    const ServerLayout layout(serverRoot);
    const QStringList components = splitServerPath(ServerLayout::BackupFolder)
        << backupPrefix(reason) + backupTimeText(clock.now());
    QString refusal;
    const std::optional<QString> folder = resolveInside(serverRoot, components, &refusal);
    if (!folder) {
        if (refusal != outsideRootReason())
            return QString(); // no root to back up below: nothing is written anywhere
        const QString path = layout.belowRoot(ServerLayout::BackupFolder);
        return backupRefusedMessage(TextFileError{path, refusal}.describe());
    }
    const std::optional<QString> database = layout.databaseInside(&refusal);
    if (!database)
        return backupRefusedMessage(refusal);
    QDir().mkpath(*folder);
    if (!QFileInfo::exists(*database))
        return QString();
    // Built under a temporary name and renamed over the copy: an earlier backup of the same
    // second is replaced only by a complete one.
    const QString copy = QDir(*folder).filePath(QStringLiteral("DataTable_HeroDB.db"));
    // Kept as a run of the server, so that the next start removes what a kill leaves of the
    // copy; without the record the copy is still taken, a backup being worth more.
    const QString id = newRunId();
    RunRecord record(runFolderOf(serverRoot), id);
    if (record.open())
        record.noteFolder(*folder);
    const QString partial = staging::tempPathFor(copy, id + QStringLiteral("-0"));
    if (copyDatabase(*database, partial)) {
        std::error_code ignored;
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(copy.toStdU16String()), ignored);
    }
    QFile::remove(partial);
    return QString();
}

} // namespace selvin
