/*
 * Tests backupPrefix and BackupDatabase against a FixedClock so that folder names are predictable.
 * Reasons 0 to 7 map to fixed prefixes and numbers outside that range to an empty prefix. The
 * database file is copied byte for byte into Mud2/DB/Back/ under a folder named from the prefix
 * and time. An out-of-range reason with no database still creates an empty, prefix-less folder. A
 * second backup in the same second replaces the first copy.
 */
#include "common/backup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void prefixes_data();
    void prefixes();
    void copiesDatabaseIntoTimeStampedFolder();
    void createsFolderWithoutDatabase();
    void sameSecondReplacesEarlierCopy();
};

void BackupTest::prefixes_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("prefix");
    // The array index is the reason number, so the order must match the reasons.
    const char16_t *expected[] = {u"手动_", u"自动_", u"导入_", u"替换_", u"排序_", u"生成_", u"转换_", u"关键字_"};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("%d", i) << i << QString::fromUtf16(expected[i]);
    // -1 and 8 lie just outside 0..7 and both give an empty prefix.
    QTest::newRow("below") << -1 << QString();
    QTest::newRow("above") << 8 << QString();
}

void BackupTest::prefixes()
{
    QFETCH(int, reason);
    QFETCH(QString, prefix);
    QCOMPARE(backupPrefix(reason), prefix);
}

void BackupTest::copiesDatabaseIntoTimeStampedFolder()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Mud2/DB"));
    QFile db(dir.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db")));
    QVERIFY(db.open(QIODevice::WriteOnly));
    db.write("database bytes");
    db.close();
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    BackupDatabase(BackupReason::Renumber, dir.path(), clock);
    // Folder name: the prefix, then year, month, day, hour, minute and second, each padded to two
    // digits, so 9:08:07 becomes 09时08分07秒.
    QFile copy(dir.filePath(QStringLiteral("Mud2/DB/Back/排序_2025年02月03日09时08分07秒/DataTable_HeroDB.db")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("database bytes"));
}

void BackupTest::createsFolderWithoutDatabase()
{
    QTemporaryDir dir;
    const FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(13, 5, 9)));
    // Reason 9 has no prefix, so the folder name is the time alone.
    BackupDatabase(9, dir.path(), clock);
    const QDir folder(dir.filePath(QStringLiteral("Mud2/DB/Back/2024年05月01日13时05分09秒")));
    QVERIFY(folder.exists());
    QVERIFY(folder.isEmpty());
}

void BackupTest::sameSecondReplacesEarlierCopy()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("mud2/db"));
    const QString dbPath = dir.filePath(QStringLiteral("mud2/db/DataTable_HeroDB.db"));
    const FixedClock clock(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    // The same clock in both rounds makes both backups target one folder; the second must
    // overwrite the first.
    for (const char *content : {"first", "second"}) {
        QFile db(dbPath);
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write(content);
        db.close();
        BackupDatabase(BackupReason::Import, dir.path(), clock);
    }
    // The existing lower-case folders of a Windows tree are found, not doubled.
    QFile copy(dir.filePath(QStringLiteral("mud2/db/Back/导入_2025年12月31日23时59分59秒/DataTable_HeroDB.db")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("second"));
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
