/*
 * Tests BackupDatabase against real SQLite files. Copies must hold every committed row, even in
 * WAL mode while the source is held open, and come out as a single rollback-journal file.
 * Out-of-range reasons, same-second repeats and a source that is not a database are each checked.
 * Links from below the root to outside it are refused with a message and nothing written. A child
 * killed mid-copy leaves a partial copy that recoverInterruptedRuns clears, returning the tree to
 * its earlier snapshot. makeDatabase fills each source through SqliteConnection, and valuesIn
 * reads copies back through test::selectAll.
 */
#include "common/databasebackup.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "platform/runjournal.h"
#include "support/childprocess.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// A database file holding one table t with the given values, left open on `connection`.
bool makeDatabase(SqliteConnection &connection, const QString &file, const QStringList &values,
                  const QString &journalMode = QStringLiteral("DELETE"))
{
    // Creates the parent folders first. Each step returns false as soon as one fails.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !connection.open(file, true))
        return false;
    // No automatic checkpoint: committed rows stay in the -wal file while it is open.
    if (!connection.exec(QStringLiteral("PRAGMA journal_mode=") + journalMode)
        || !connection.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"))
        || !connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t(v TEXT)"))
        || !connection.exec(QStringLiteral("DELETE FROM t")))
        return false;
    auto insert = connection.prepare(QStringLiteral("INSERT INTO t(v) VALUES(?)"));
    for (const QString &value : values) {
        // Parameters are 1-based; reset() must succeed before the statement can be bound and
        // stepped again.
        insert->bindText(1, value);
        insert->step();
        if (insert->failed() || !insert->reset())
            return false;
    }
    return true;
}

QStringList valuesIn(const QString &file)
{
    QStringList values;
    // Ordered by rowid so values compare in the order they were inserted.
    for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT v FROM t ORDER BY rowid")))
        values << row.value(0);
    return values;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void prefixes_data();
    void prefixes();
    void copiesDatabaseIntoTimeStampedFolder_data();
    void copiesDatabaseIntoTimeStampedFolder();
    void createsFolderWithoutDatabase();
    void sameSecondReplacesEarlierCopy();
    void notADatabaseLeavesNoCopy();
    void linkOutOfTheRootIsRefused_data();
    void linkOutOfTheRootIsRefused();
    void killedCopyLeavesNothingAfterRecovery();
};

void BackupTest::prefixes_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("prefix");
    // Nine reasons here, with 恢复_ at 8, so 9 is the first number out of range.
    const char16_t *expected[] = {u"手动_", u"自动_", u"导入_", u"替换_", u"排序_", u"生成_", u"转换_", u"关键字_", u"恢复_"};
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%d", i) << i << QString::fromUtf16(expected[i]);
    QTest::newRow("below") << -1 << QString();
    QTest::newRow("above") << 9 << QString();
}

void BackupTest::prefixes()
{
    QFETCH(int, reason);
    QFETCH(QString, prefix);
    QCOMPARE(backupPrefix(reason), prefix);
}

void BackupTest::copiesDatabaseIntoTimeStampedFolder_data()
{
    QTest::addColumn<QString>("journalMode");
    QTest::addColumn<bool>("heldOpen");
    QTest::newRow("rollback journal") << QStringLiteral("DELETE") << true;
    // The server may run the database in WAL mode: a byte copy of the main file misses the
    // committed rows still in its -wal file.
    QTest::newRow("write-ahead log") << QStringLiteral("WAL") << true;
    // Closed as well as held open: closing the last connection of a WAL database normally
    // checkpoints it, and the copy must match either way.
    QTest::newRow("write-ahead log, closed") << QStringLiteral("WAL") << false;
}

void BackupTest::copiesDatabaseIntoTimeStampedFolder()
{
    QFETCH(QString, journalMode);
    QFETCH(bool, heldOpen);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db"));
    // Held open, as the editor's and the server's connections hold it during a backup.
    SqliteConnection holder;
    const QStringList values{QStringLiteral("木剑"), QStringLiteral("铁剑"), QStringLiteral("称号·王者")};
    QVERIFY(makeDatabase(holder, database, values, journalMode));
    // When held open in WAL mode, a non-empty -wal file is required so the rows really lie outside
    // the main file.
    if (!heldOpen)
        holder.close();
    else if (journalMode == QLatin1String("WAL"))
        QVERIFY(QFileInfo(database + QStringLiteral("-wal")).size() > 0);

    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    BackupDatabase(BackupReason::Renumber, dir.path(), clock);

    const QDir folder(dir.filePath(QStringLiteral("Mud2/DB/Back/排序_2025年02月03日09时08分07秒")));
    const QString copy = folder.filePath(QStringLiteral("DataTable_HeroDB.db"));
    QCOMPARE(valuesIn(copy), values);
    // One self-contained file: rollback-journal mode in its header (bytes 18 and 19), no
    // temporary file or log beside it.
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Header bytes 18 and 19 are SQLite's write and read format versions; 1 means rollback journal
    // and 2 would mean WAL.
    QCOMPARE(file.read(20).mid(18), QByteArray("\x01\x01", 2));
    // No -wal, -shm or journal file may be left beside the copy.
    QCOMPARE(folder.entryList(QDir::Files), QStringList{QStringLiteral("DataTable_HeroDB.db")});
    // The source must keep its rows after being copied.
    QCOMPARE(valuesIn(database), values);
}

void BackupTest::createsFolderWithoutDatabase()
{
    QTemporaryDir dir;
    const FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(13, 5, 9)));
    // Reason 9 is out of range, so the folder name is the time alone.
    BackupDatabase(9, dir.path(), clock);
    const QDir folder(dir.filePath(QStringLiteral("Mud2/DB/Back/2024年05月01日13时05分09秒")));
    QVERIFY(folder.exists());
    QVERIFY(folder.isEmpty());
}

void BackupTest::sameSecondReplacesEarlierCopy()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("mud2/db/DataTable_HeroDB.db"));
    const FixedClock clock(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    for (const QString &value : {QStringLiteral("first"), QStringLiteral("second")}) {
        SqliteConnection connection;
        // makeDatabase clears t each round, so the file holds only the current value when backed
        // up.
        QVERIFY(makeDatabase(connection, database, {value}));
        BackupDatabase(BackupReason::Import, dir.path(), clock);
    }
    // The existing lower-case folders of a Windows tree are found, not doubled.
    QCOMPARE(valuesIn(dir.filePath(QStringLiteral("mud2/db/Back/导入_2025年12月31日23时59分59秒/DataTable_HeroDB.db"))),
             QStringList{QStringLiteral("second")});
}

void BackupTest::notADatabaseLeavesNoCopy()
{
    // A copy that fails leaves the folder without a file rather than a damaged one.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Mud2/DB")));
    QFile db(dir.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db")));
    QVERIFY(db.open(QIODevice::WriteOnly));
    // Long enough to be read, but without a SQLite header, so the copy fails.
    db.write("not a database, just some bytes that are long enough to be read");
    db.close();
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    BackupDatabase(BackupReason::Keyword, dir.path(), clock);
    const QDir folder(dir.filePath(QStringLiteral("Mud2/DB/Back/关键字_2025年02月03日09时08分07秒")));
    QVERIFY(folder.exists());
    // The folder is created before the copy is tried and stays empty afterwards.
    QVERIFY(folder.isEmpty());
}

void BackupTest::linkOutOfTheRootIsRefused_data()
{
    QTest::addColumn<QString>("linked"); // below the root, moved outside and linked back
    QTest::newRow("backup folder") << QStringLiteral("Mud2/DB/Back");
    QTest::newRow("database file") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
}

void BackupTest::linkOutOfTheRootIsRefused()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#endif
    QFETCH(QString, linked);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString database = dir.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db"));
    {
        SqliteConnection connection;
        QVERIFY(makeDatabase(connection, database, {QStringLiteral("木剑")}));
    }
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Mud2/DB/Back"))));
    const QString inside = dir.filePath(linked);
    const QString target = outside.filePath(QStringLiteral("moved"));
    // Moves the real item outside and links it back at the same path, so the path below the root
    // resolves outside it.
    QVERIFY(QDir().rename(inside, target));
    QVERIFY(QFile::link(target, inside));

    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    const QString refusal = BackupDatabase(BackupReason::Import, dir.path(), clock);
    // The message starts with a fixed text followed by the root in native separators.
    QVERIFY2(refusal.startsWith(QStringLiteral("无法备份数据库：") + QDir::toNativeSeparators(dir.path())),
             qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("路径通向服务器目录之外")), qPrintable(refusal));
    // Nothing new appears outside: the only entry there is the moved item.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("moved")});
    // When the backup folder itself was linked, nothing was written into its target.
    if (QFileInfo(target).isDir())
        QVERIFY(QDir(target).isEmpty());
    // Nothing is created below the root either: the run it serves stops.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Mud2/DB/Back/导入_2025年02月03日09时08分07秒"))));
}

// A backup killed while the copy is written: the next start removes the partial copy and the
// journal SQLite keeps beside it, and nothing else.
void BackupTest::killedCopyLeavesNothingAfterRecovery()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString database = dir.filePath(QStringLiteral("Mud2/DB/DataTable_HeroDB.db"));
    {
        SqliteConnection connection;
        // Pages enough that the copy passes the size the child may write.
        QVERIFY(makeDatabase(connection, database, QStringList(10, QString(1000, u'甲'))));
    }
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    const QString folder = dir.filePath(QStringLiteral("Mud2/DB/Back/手动_2025年02月03日09时08分07秒"));
    // Made before the snapshot, so the snapshot includes this empty folder and recovery must leave
    // it in place.
    QVERIFY(QDir().mkpath(folder));
    const QMap<QString, QByteArray> before = test::snapshot(root);

    // The child is killed once it writes past 8192 bytes; the test expects -1 for that, and 4
    // would only come back if the backup finished.
    QCOMPARE(test::runInChild([&] {
                 test::killOnWritingBeyond(8192);
                 BackupDatabase(BackupReason::Manual, root, clock);
                 return 4;
             }),
             -1);
    // Exactly one SQLite journal ending in .tmp-journal is left beside the partial copy.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.tmp-journal")}, QDir::Files).size(), 1);

    const RecoveryResult result = recoverInterruptedRuns(root);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    // At least the partial copy counts as removed.
    QVERIFY(result.tempsRemoved >= 1);
    // After recovery the tree matches the snapshot byte for byte.
    QCOMPARE(test::snapshot(root), before);
    QVERIFY(QDir(folder).isEmpty());
    // Recovery also removes the run folder it used for this root.
    QVERIFY(!QFileInfo::exists(runFolderOf(root)));
#endif
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_databasebackup.moc"
