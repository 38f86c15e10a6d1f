/*
 * Names and writes database backups. backupPrefix and backupTimeText together form a backup
 * folder's name. BackupDatabase creates that folder below the server's backup folder and copies
 * the game database into it.
 */
#include "common/backup.h"

#include "common/serverlayout.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace selvin {

QString backupPrefix(int reason)
{
    static const char16_t *const prefixes[] = {u"手动_", u"自动_", u"导入_", u"替换_",
                                               u"排序_", u"生成_", u"转换_", u"关键字_"};
    // Reasons 0 to 7 map to the table in order; any other value gives an empty prefix, so the
    // folder is named by its time alone.
    if (reason < 0 || reason > 7)
        return QString();
    return QString::fromUtf16(prefixes[reason]);
}

QString backupTimeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy年MM月dd日HH时mm分ss秒"));
}

void BackupDatabase(int reason, const QString &serverRoot, const Clock &clock)
{
    const ServerLayout layout(serverRoot);
    // When resolveBelow gives no folder, nothing is created or copied.
    const std::optional<QString> folder = resolveBelow(
        serverRoot, splitServerPath(ServerLayout::BackupFolder) << backupPrefix(reason) + backupTimeText(clock.now()));
    if (!folder)
        return;
    // The folder is made before the database is checked, so it exists even when there is no
    // database to copy.
    QDir().mkpath(*folder);
    const QString database = layout.database();
    if (!QFileInfo::exists(database))
        return;
    const QString copy = QDir(*folder).filePath(QStringLiteral("DataTable_HeroDB.db"));
    // A copy left by a backup in the same second is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(database, copy);
}

} // namespace selvin
