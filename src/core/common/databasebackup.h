#pragma once

#include "platform/clock.h"

#include <QString>

struct sqlite3;

namespace selvin {

// Why a backup was taken; selects the prefix of the backup folder's name.
enum class BackupReason : int {
    Manual = 0,     // 手动_
    Automatic = 1,  // 自动_
    Import = 2,     // 导入_
    Replace = 3,    // 替换_
    Renumber = 4,   // 排序_
    Generate = 5,   // 生成_
    Convert = 6,    // 转换_
    Keyword = 7,    // 关键字_
    Restore = 8,    // 恢复_ (the state a restore replaced)
};

QString backupPrefix(int reason); // empty outside 0..8
QString backupTimeText(const QDateTime &at); // yyyy年MM月dd日HH时mm分ss秒

// Copies the database below serverRoot into Mud2\DB\Back\<prefix><time>\, creating the
// folder even when there is no database. The copy is a consistent snapshot taken through
// SQLite (committed rows still in a -wal file included), stored in rollback-journal mode.
// A failed copy is not reported: without a copy the operation goes on. But when the backup
// folder or the database is a link leading out of the root, nothing is written and the
// result says so (a message for the user, ending in 未做任何修改): the caller then stops.
// Empty otherwise.
QString BackupDatabase(int reason, const QString &serverRoot, const Clock &clock);
inline QString BackupDatabase(BackupReason reason, const QString &serverRoot, const Clock &clock)
{
    return BackupDatabase(static_cast<int>(reason), serverRoot, clock);
}

// Copies every page of from's main database over to's through SQLite's online backup: one
// write transaction on to, so a kill leaves to as it was or as from is, never a mix. Waits out
// a writer holding either file for a while. False with SQLite's reason in error otherwise.
[[nodiscard]] bool copyDatabasePages(sqlite3 *from, sqlite3 *to, QString *error = nullptr);

} // namespace selvin
