/*
 * Seeds a server with database backups taken at fixed clock times plus one suits backup file, runs
 * selvin-cli's backups and restore commands on it, and checks the listed lines, the exit status,
 * the messages on standard error and the item rows left afterwards. Each test function and data
 * row builds its own server, so a restore in one row cannot affect another.
 */
#include "common/databasebackup.h"
#include "fixtures/cliserver.h"
#include "fixtures/gamedatabase.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace selvin;

namespace {

// A fixed time, so backup folder names and the listed times are known in advance.
QDateTime at(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(10, 20, 30));
}

QStringList itemNames(const QString &file)
{
    QStringList names;
    // Ordered by rowid, so names come back in insertion order and can be compared as one joined
    // string.
    for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT Name FROM item ORDER BY rowid")))
        names << row.first();
    return names;
}

// A server with two renumber backups (one item, then two) and a suits backup; the live
// database holds three items.
bool makeBackups(const test::CliServer &server)
{
    const QString file = server.database();
    const auto add = [&](const QString &name) {
        return test::insertRows(file, QStringLiteral("item"), {{{QStringLiteral("Name"), name}}});
    };
    // BackupDatabase reports success with an empty result and the && chain stops at the first
    // failure; the backups follow the first and second insert, so they hold one item and two.
    return add(QStringLiteral("木剑")) && BackupDatabase(BackupReason::Renumber, server.root(), FixedClock(at(1, 2))).isEmpty()
        && add(QStringLiteral("铁剑")) && BackupDatabase(BackupReason::Renumber, server.root(), FixedClock(at(2, 3))).isEmpty()
        && add(QStringLiteral("短剑"))
        && test::writeBytes(server.root() + QStringLiteral("/Mir200/Envir/SuitBack/套装备份_2026年01月01日10时20分30秒.txt"),
                            "[SuiteItems]\r\n");
}

} // namespace

// The backups and restore commands of selvin-cli, run as a user would.
class CliBackupsTest : public QObject {
    Q_OBJECT
private slots:
    void listsOneBackupALine();
    void restoresByName_data();
    void restoresByName();
};

void CliBackupsTest::listsOneBackupALine()
{
    const test::CliServer server;
    QVERIFY(server.isValid());
    QVERIFY(makeBackups(server));
    // Database backups are folders below this, each holding a copy of the database file.
    const QString back = QDir::toNativeSeparators(server.root() + QStringLiteral("/Mud2/DB/Back/"));
    const QString newer = QStringLiteral("排序_2026年02月03日10时20分30秒");
    const QString older = QStringLiteral("排序_2026年01月02日10时20分30秒");
    // The size column is read from the backup copy itself, not written into the test.
    const auto size = [&](const QString &folder) {
        return QString::number(QFileInfo(back + folder + QStringLiteral("/DataTable_HeroDB.db")).size());
    };

    const test::CliRun run = server.run({QStringLiteral("backups")});
    QVERIFY(run.exitedNormally);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Newest first; tab-separated fields: name, kind, time, size, type, table counts, location.
    // The suits line has - for counts, size 14 for the twelve characters of [SuiteItems] plus CR
    // and LF, and a path ending in the file name.
    const QStringList expected{
        newer + QStringLiteral("\t排序\t2026-02-03 10:20:30\t") + size(newer)
            + QStringLiteral("\tdatabase\titem=2 monster=0 skill=0\t") + back + newer,
        older + QStringLiteral("\t排序\t2026-01-02 10:20:30\t") + size(older)
            + QStringLiteral("\tdatabase\titem=1 monster=0 skill=0\t") + back + older,
        QStringLiteral("套装备份_2026年01月01日10时20分30秒.txt\t套装备份\t2026-01-01 10:20:30\t14\tsuits\t-\t")
            + QDir::toNativeSeparators(server.root() + QStringLiteral("/Mir200/Envir/SuitBack/"))
            + QStringLiteral("套装备份_2026年01月01日10时20分30秒.txt"),
    };
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

void CliBackupsTest::restoresByName_data()
{
    QTest::addColumn<QString>("name");   // "<path>" stands for the older backup's full path
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");   // part of standard error
    QTest::addColumn<QString>("items");  // the item names afterwards

    QTest::newRow("by name") << QStringLiteral("排序_2026年01月02日10时20分30秒") << 0 << QStringLiteral("已从")
                             << QStringLiteral("木剑");
    QTest::newRow("by path") << QStringLiteral("<path>") << 0 << QStringLiteral("已从") << QStringLiteral("木剑");
    // Only a whole name or full path selects a backup: a prefix is refused with status 2 and the
    // database keeps its three items.
    QTest::newRow("only the start of a name") << QStringLiteral("排序_2026年02") << 2
                                              << QStringLiteral("no backup named") << QStringLiteral("木剑 铁剑 短剑");
    QTest::newRow("none") << QStringLiteral("导入_2026") << 2 << QStringLiteral("no backup named")
                          << QStringLiteral("木剑 铁剑 短剑");
    // A suits backup is listed but cannot be restored.
    QTest::newRow("not a database backup") << QStringLiteral("套装备份_2026年01月01日10时20分30秒.txt") << 2
                                           << QStringLiteral("只能恢复数据库备份") << QStringLiteral("木剑 铁剑 短剑");
}

void CliBackupsTest::restoresByName()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, items);
    const test::CliServer server;
    QVERIFY(server.isValid());
    QVERIFY(makeBackups(server));
    // Built here because the server root is only known once the server exists.
    if (name == QLatin1String("<path>"))
        name = QDir::toNativeSeparators(server.root() + QStringLiteral("/Mud2/DB/Back/排序_2026年01月02日10时20分30秒"));
    const QStringList before = QDir(server.root() + QStringLiteral("/Mud2/DB/Back")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    const test::CliRun run = server.run({QStringLiteral("restore"), name});
    QVERIFY(run.exitedNormally);
    QVERIFY2(run.status == status, qPrintable(run.err));
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // Even a successful restore prints nothing on standard output; its message goes to standard
    // error.
    QVERIFY(run.out.isEmpty());
    QCOMPARE(itemNames(server.database()).join(u' '), items);
    // A restore saves the state it replaces first; a refusal saves nothing.
    const QStringList after = QDir(server.root() + QStringLiteral("/Mud2/DB/Back")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(after.size(), before.size() + (status == 0 ? 1 : 0));
    if (status == 0) {
        const QString saved = *std::find_if(after.begin(), after.end(), [](const QString &folder) {
            return folder.startsWith(QStringLiteral("恢复_"));
        });
        QCOMPARE(itemNames(server.root() + QStringLiteral("/Mud2/DB/Back/") + saved + QStringLiteral("/DataTable_HeroDB.db")),
                 QStringLiteral("木剑 铁剑 短剑").split(u' '));
    }
}

QTEST_GUILESS_MAIN(CliBackupsTest)
#include "tst_cli_backups.moc"
