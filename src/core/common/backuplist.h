#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

namespace selvin {

// One backup the editor or the server layout keeps below a server root.
struct BackupEntry {
    enum class Kind {
        Database,  // a folder of Mud2\DB\Back holding a copy of the game database
        SuitsFile, // a copy of the suits file in Mir200\Envir\SuitBack
        DropFiles, // a folder of drop files moved aside into Mir200\Envir\MonItemsBack
    };
    static constexpr qint64 kNoTable = -1;

    Kind kind = Kind::Database;
    QString name;   // the folder's or the file's name
    QString path;   // native
    QString reason; // the name before its time, without the "_": 排序, 套装备份, 删除; empty when none
    QDateTime time; // from the name, else the file time
    bool timeFromName = false;
    qint64 bytes = 0; // of the files in the folder, or of the file

    // Database backups only.
    QString databaseFile;                                    // empty when the folder holds none
    std::array<qint64, 3> rows{kNoTable, kNoTable, kNoTable}; // item, monster, skill
    QString problem; // why there are no counts (no file, not a readable database); empty when counted

    bool isRestorable() const { return kind == Kind::Database && problem.isEmpty(); }
    // The time as the backup names it (yyyy年MM月dd日HH时mm分ss秒), also for a file time.
    QString timeText() const;
};

// The tables whose rows a database backup counts, in the order of BackupEntry::rows.
const std::array<QString, 3> &backupCountedTables();

// Every backup below serverRoot, newest first (equal times by name). Nothing a link leads to
// outside the root is listed or read.
QList<BackupEntry> listBackups(const QString &serverRoot);

} // namespace selvin
