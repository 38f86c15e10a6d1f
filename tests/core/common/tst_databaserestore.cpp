/*
 * Tests restoring a database backup over a server root's live database. Each case builds a Server:
 * a root whose item and skill tables are filled, backed up at kSaved into a 排序_ folder, then
 * changed so the live file no longer matches the backup. restoreDatabaseBackup then runs at
 * kRestored with the BackupEntry that listBackups reports, and dumps of the counted tables are
 * compared. The cases cover a restore that first saves the live state into a 恢复_ folder, damaged
 * backups that must be refused with every file untouched, and a child process killed mid-copy
 * whose damage recoverInterruptedRuns must undo.
 */
#include "common/backuplist.h"
#include "common/databasebackup.h"
#include "common/databaserestore.h"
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

// kSaved names the backup folder and kRestored names the folder the live state is saved to before
// a restore; FixedClock pins both so the tests can rebuild those folder paths.
const QDateTime kSaved(QDate(2026, 3, 1), QTime(8, 0, 0));
const QDateTime kRestored(QDate(2026, 3, 2), QTime(9, 0, 0));

// Builds count rows with ClassID from `from` to from + count - 1 and a Name of nameLength copies
// of one character picked by id % 50; items(1, 3) gives ClassIDs 1, 2 and 3. Larger counts and
// names make the file larger, which the damage and kill tests need.
QList<test::RowValues> items(int from, int count, int nameLength = 4)
{
    QList<test::RowValues> rows;
    for (int id = from; id < from + count; ++id)
        rows << test::RowValues{{QStringLiteral("ClassID"), QString::number(id)},
                                {QStringLiteral("Name"), QString(nameLength, QChar(u'甲' + id % 50))}};
    return rows;
}

// Every row of the three tables in stored order.
QStringList dump(const QString &file)
{
    QStringList lines;
    // Tables come in the order backupCountedTables gives and rows by rowid, each line prefixed
    // with its table, so two dumps are equal only when every row matches in the same place.
    for (const QString &table : backupCountedTables()) {
        for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
            lines << table + u':' + row.join(u'|');
    }
    return lines;
}

// Any rows the statement returns are thrown away; success means selectAll left the error text
// empty.
bool exec(const QString &file, const QString &sql)
{
    QString error;
    test::selectAll(file, sql, &error);
    return error.isEmpty();
}

// A root whose backup 排序_<kSaved> holds the items before a mistake the live database now shows.
struct Server {
    QTemporaryDir dir;
    QString database;
    QString backupFolder;

    // Returns false as soon as a step fails, and a non-empty string from BackupDatabase counts as
    // failure. The backup holds savedItems items and one skill row. Afterwards every item but
    // ClassID 1 is deleted and that one renamed, so the live dump differs from the backup, and
    // VACUUM shrinks the live file, which the kill test needs for a backup many times its size.
    bool make(int savedItems = 3, int nameLength = 4)
    {
        database = test::makeServerRoot(dir.path());
        if (database.isEmpty() || !test::insertRows(database, QStringLiteral("item"), items(1, savedItems, nameLength))
            || !test::insertRows(database, QStringLiteral("skill"), {{{QStringLiteral("SkillID"), QStringLiteral("7")}}})
            || !BackupDatabase(BackupReason::Renumber, dir.path(), FixedClock(kSaved)).isEmpty())
            return false;
        // Rebuilt with the same backupTimeText and kSaved the backup used, so it names the folder
        // BackupDatabase wrote.
        backupFolder = dir.filePath(QStringLiteral("Mud2/DB/Back/排序_") + backupTimeText(kSaved));
        return exec(database, QStringLiteral("DELETE FROM item WHERE ClassID > 1"))
            && exec(database, QStringLiteral("UPDATE item SET Name = '错' WHERE ClassID = 1"))
            && exec(database, QStringLiteral("VACUUM"));
    }
    QString backupFile() const { return backupFolder + QStringLiteral("/DataTable_HeroDB.db"); }
    // Compares in native separators because that is how listBackups reports paths; a default
    // BackupEntry comes back when no listed backup matches.
    BackupEntry entry() const
    {
        for (const BackupEntry &listed : listBackups(dir.path())) {
            if (listed.path == QDir::toNativeSeparators(backupFolder))
                return listed;
        }
        return {};
    }
    QString restoreFolder() const
    {
        return dir.filePath(QStringLiteral("Mud2/DB/Back/恢复_") + backupTimeText(kRestored));
    }
};

} // namespace

class DatabaseRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void restoresAfterSavingTheCurrentState();
    void refusesABackupThatCannotStandIn_data();
    void refusesABackupThatCannotStandIn();
    void killDuringTheCopyLeavesTheOldDatabase();
};

void DatabaseRestoreTest::restoresAfterSavingTheCurrentState()
{
    Server server;
    QVERIFY(server.make());
    const QStringList before = dump(server.database);
    const QStringList saved = dump(server.backupFile());
    // Three items plus one skill row make four lines with make's defaults, so the other counted
    // table contributes none.
    QCOMPARE(saved.size(), 4);
    QVERIFY(before != saved);

    const RestoreResult result = restoreDatabaseBackup(server.dir.path(), server.entry(), FixedClock(kRestored));
    QVERIFY2(result.restored, qPrintable(result.message));
    // The restore reports the folder it saved the live state into, in native separators, and the
    // next check wants the message to name it.
    QCOMPARE(result.savedFolder, QDir::toNativeSeparators(server.restoreFolder()));
    QVERIFY2(result.message.contains(result.savedFolder), qPrintable(result.message));
    QCOMPARE(dump(server.database), saved);
    // The state it replaced is a backup of its own, which restores like any other.
    QCOMPARE(dump(server.restoreFolder() + QStringLiteral("/DataTable_HeroDB.db")), before);
    // The restore leaves the backup it read as it was.
    QCOMPARE(dump(server.backupFile()), saved);
}

void DatabaseRestoreTest::refusesABackupThatCannotStandIn_data()
{
    QTest::addColumn<QString>("damage"); // SQL run on the backup, or a way to spoil its file
    QTest::addColumn<QString>("reason"); // part of the refusal
    // Each expected reason is only a part of the message; the unreadable file and the cut-short
    // file share one.
    QTest::newRow("not a database") << QStringLiteral("bytes") << QStringLiteral("备份不是可读的数据库");
    QTest::newRow("cut short") << QStringLiteral("truncate") << QStringLiteral("备份不是可读的数据库");
    QTest::newRow("table missing") << QStringLiteral("DROP TABLE skill") << QStringLiteral("备份中没有表 skill");
    QTest::newRow("column added") << QStringLiteral("ALTER TABLE monster ADD COLUMN Extra TEXT")
                                  << QStringLiteral("备份中表 monster 的列与当前数据库不同");
    QTest::newRow("no file") << QStringLiteral("remove") << QStringLiteral("没有数据库文件");
}

void DatabaseRestoreTest::refusesABackupThatCannotStandIn()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    Server server;
    // Enough pages that a file cut short loses rows, not only its end.
    QVERIFY(server.make(200, 200));
    const BackupEntry listed = server.entry(); // listed before the damage: the list may be old
    QFile file(server.backupFile());
    if (damage == QLatin1String("bytes"))
        QVERIFY(test::writeBytes(server.backupFile(), QByteArray("no database here ").repeated(300)));
    else if (damage == QLatin1String("truncate"))
        QVERIFY(file.resize(file.size() / 2));
    else if (damage == QLatin1String("remove"))
        QVERIFY(file.remove());
    else
        QVERIFY(exec(server.backupFile(), damage));
    // Taken after the damage, so the comparison covers only what the restore itself does.
    const QMap<QString, QByteArray> before = test::snapshot(server.dir.path());

    const RestoreResult result = restoreDatabaseBackup(server.dir.path(), listed, FixedClock(kRestored));
    QVERIFY(!result.restored);
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    // Every refusal ends with the same closing sentence saying nothing was changed.
    QVERIFY2(result.message.endsWith(QStringLiteral("未做任何修改。")), qPrintable(result.message));
    // The whole root must be byte for byte as before: no new folder, no journal, no change to the
    // live file.
    QCOMPARE(test::snapshot(server.dir.path()), before);
}

// The copy is killed once it writes the live file past its old size: SQLite's journal beside
// it brings the old database back whole at the next open.
void DatabaseRestoreTest::killDuringTheCopyLeavesTheOldDatabase()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    Server server;
    // 400 items with 300-character names in the backup, against a live file left with one item and
    // vacuumed.
    QVERIFY(server.make(400, 300));
    const QStringList before = dump(server.database);
    const qint64 oldSize = QFileInfo(server.database).size();
    // The copy must grow the live file well past the kill limit of twice its old size, so the
    // backup has to be over four times larger.
    QVERIFY(QFileInfo(server.backupFile()).size() > 4 * oldSize);
    const BackupEntry listed = server.entry();

    // The lambda itself only ever returns 0 or 3, so the expected -1 means the child ended some
    // other way, by the kill.
    QCOMPARE(test::runInChild([&] {
                 // The saved copy of the old state and the journal fit; the new pages do not.
                 test::killOnWritingBeyond(oldSize * 2);
                 return restoreDatabaseBackup(server.dir.path(), listed, FixedClock(kRestored)).restored ? 0 : 3;
             }),
             -1);
    // The journal left beside the live file shows the copy stopped inside a transaction.
    QVERIFY(QFileInfo::exists(server.database + QStringLiteral("-journal")));
    QVERIFY(QFileInfo(server.database).size() > oldSize); // new pages were on their way in
    // The live state was saved to the 恢复_ folder before the copy started, so that copy is whole
    // even though the run was killed.
    QCOMPARE(dump(server.restoreFolder() + QStringLiteral("/DataTable_HeroDB.db")), before);

    // Recovery must report no failures and bring the live file back to its dump from before the
    // killed restore.
    const RecoveryResult recovered = recoverInterruptedRuns(server.dir.path());
    QVERIFY2(recovered.failures.isEmpty(), qPrintable(recovered.summary()));
    QCOMPARE(dump(server.database), before);

    // Run again, the restore goes through.
    const RestoreResult result = restoreDatabaseBackup(server.dir.path(), listed, FixedClock(kRestored.addSecs(1)));
    QVERIFY2(result.restored, qPrintable(result.message));
    // After a restore that goes through, the live database holds what the backup holds.
    QCOMPARE(dump(server.database), dump(server.backupFile()));
#endif
}

QTEST_GUILESS_MAIN(DatabaseRestoreTest)
#include "tst_databaserestore.moc"
