/*
 * Builds a server root holding backups of each kind, then checks what listBackups returns, newest
 * first. There are two real database backups, a suits-file backup, a moved drop-files folder, a
 * database backup that cannot be read, and a folder whose name holds no time. described flattens
 * each entry to a pipe-joined line, so the whole list is compared in one QCOMPARE. Outside
 * Windows, links leading out of the root are added and must not appear in the list.
 */
#include "common/backuplist.h"
#include "common/databasebackup.h"
#include "fixtures/gamedatabase.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace selvin;

namespace {

// Rows with ClassIDs from to from + count − 1, each named after its id.
QList<test::RowValues> items(int from, int count)
{
    QList<test::RowValues> rows;
    for (int id = from; id < from + count; ++id)
        rows << test::RowValues{{QStringLiteral("ClassID"), QString::number(id)},
                                {QStringLiteral("Name"), QStringLiteral("物品%1").arg(id)}};
    return rows;
}

// Every date shares one time of day, so the dates alone order the backups.
QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 20, 30));
}

// One line per listed backup: what an operator reads in the list.
QString described(const BackupEntry &entry)
{
    // A problem text replaces the counts. For databases, only the part before the full-width colon
    // is kept, so the comparison does not depend on the detail after it.
    QString counts = entry.problem;
    if (entry.kind == BackupEntry::Kind::Database && counts.isEmpty())
        counts = QStringLiteral("%1/%2/%3").arg(entry.rows[0]).arg(entry.rows[1]).arg(entry.rows[2]);
    else if (entry.kind == BackupEntry::Kind::Database)
        counts = counts.section(u'：', 0, 0);
    // Indexed by int(entry.kind), so this order must follow the Kind enumerators.
    const char *kinds[] = {"数据库", "套装文件", "爆率文件"};
    return QStringList{QString::fromUtf8(kinds[int(entry.kind)]), entry.name, entry.reason, entry.timeText(),
                       entry.kind == BackupEntry::Kind::Database ? QString() : QString::number(entry.bytes), counts}
        .join(u'|');
}

} // namespace

class BackupListTest : public QObject {
    Q_OBJECT
private slots:
    void listsEveryKindNewestFirst();
};

void BackupListTest::listsEveryKindNewestFirst()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString database = test::makeServerRoot(root);
    QVERIFY(!database.isEmpty());
    QVERIFY(test::insertRows(database, QStringLiteral("item"), items(1, 3)));
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("200000")}}}));
    // 3 items and 1 monster are stored at this point, giving 3/1/0. After two more items the next
    // backup gives 5/1/0. An empty return means no refusal.
    QVERIFY(BackupDatabase(BackupReason::Renumber, root, FixedClock(at(2026, 1, 2))).isEmpty());
    QVERIFY(test::insertRows(database, QStringLiteral("item"), items(4, 2)));
    QVERIFY(BackupDatabase(BackupReason::Keyword, root, FixedClock(at(2026, 2, 3))).isEmpty());

    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral("Mir200/Envir/SuitBack/套装备份_2025年12月01日10时20分30秒.txt")),
                             QByteArray(700, 'x')));
    const QString moved = dir.filePath(QStringLiteral("Mir200/Envir/MonItemsBack/删除_2025年06月01日10时20分30秒"));
    // The moved folder is listed with the sum of its files: 10 + 5 = 15 bytes.
    QVERIFY(test::writeBytes(moved + QStringLiteral("/鸡.txt"), "1234567890"));
    QVERIFY(test::writeBytes(moved + QStringLiteral("/鹿.txt"), "12345"));
    // 2600 bytes that are not a database: listed, but with a problem instead of counts.
    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral("Mud2/DB/Back/导入_2024年05月01日10时20分30秒/DataTable_HeroDB.db")),
                             QByteArray("not a database, only bytes").repeated(100)));
    // A folder of another name: its time is the folder's own.
    const QString other = dir.filePath(QStringLiteral("Mud2/DB/Back/旧备份"));
    QVERIFY(QDir().mkpath(other));
    const std::filesystem::path otherPath(other.toStdU16String());
    std::error_code timeNotSet;
    // Moves the folder's time ten years back, reporting failure through the error code instead of
    // an exception.
    std::filesystem::last_write_time(otherPath,
                                     std::filesystem::last_write_time(otherPath, timeNotSet) - std::chrono::hours(24 * 365 * 10),
                                     timeNotSet);
    // Where a folder's time cannot be set back (a folder under Wine), it is the newest.
    const bool otherIsOldest = !timeNotSet;
    // This folder's name holds no time, so its listed time is its modification time in the same
    // format.
    const QString otherTime = backupTimeText(QFileInfo(other).lastModified());

    QTemporaryDir outside;
#ifndef Q_OS_WIN
    // Backups a link leads to outside the root are neither listed nor read.
    QVERIFY(!test::makeServerRoot(outside.path()).isEmpty());
    // A backup dated 2027 outside the root: if the link made it listed, it would come first.
    QVERIFY(BackupDatabase(BackupReason::Manual, outside.path(), FixedClock(at(2027, 1, 1))).isEmpty());
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("Mud2/DB/Back/手动_2027年01月01日10时20分30秒")),
                        dir.filePath(QStringLiteral("Mud2/DB/Back/手动_2027年01月01日10时20分30秒"))));
    // A second link, this time from the drop-files backup folder to the outside database folder.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("Mud2/DB")),
                        dir.filePath(QStringLiteral("Mir200/Envir/MonItemsBack/删除_2027年01月01日10时20分30秒"))));
#endif

    QStringList listed;
    for (const BackupEntry &entry : listBackups(root))
        listed << described(entry);
    QStringList expected{
        QStringLiteral("数据库|关键字_2026年02月03日10时20分30秒|关键字|2026年02月03日10时20分30秒||5/1/0"),
        QStringLiteral("数据库|排序_2026年01月02日10时20分30秒|排序|2026年01月02日10时20分30秒||3/1/0"),
        QStringLiteral("套装文件|套装备份_2025年12月01日10时20分30秒.txt|套装备份|2025年12月01日10时20分30秒|700|"),
        QStringLiteral("爆率文件|删除_2025年06月01日10时20分30秒|删除|2025年06月01日10时20分30秒|15|"),
        QStringLiteral("数据库|导入_2024年05月01日10时20分30秒|导入|2024年05月01日10时20分30秒||不是可读的数据库"),
    };
    // The nameless folder goes last when its time was set back, otherwise first as the newest.
    expected.insert(otherIsOldest ? expected.size() : 0,
                    QStringLiteral("数据库|旧备份||") + otherTime + QStringLiteral("||没有数据库文件"));
    QCOMPARE(listed, expected);

    // Picks the 2026-02-03 keyword backup, the newest real database backup.
    const BackupEntry newest = listBackups(root).at(otherIsOldest ? 0 : 1);
    QVERIFY(newest.isRestorable());
    QVERIFY(newest.bytes > 0);
    // bytes is the size of the entry's database file.
    QCOMPARE(newest.bytes, QFileInfo(newest.databaseFile).size());
    // The last entry is either the nameless folder or the unreadable database, and neither can be
    // restored.
    QVERIFY(!listBackups(root).constLast().isRestorable());
}

QTEST_GUILESS_MAIN(BackupListTest)
#include "tst_backuplist.moc"
