/*
 * Tests the drive helpers. It checks which index preselectedDrive picks for a given count and the
 * invariants of the machine's real fixed-drive list. It checks that GetDirs finds server folders
 * by a non-blank GameName in their Config.ini. It checks that driveRootOf returns a prefix of the
 * path it is given. Only fixedDrivesAreSearchableFolders depends on the machine, so it checks only
 * properties that hold for any set of drives.
 */
#include "platform/drives.h"
#include "quickopen/versionsearch.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::writeBytes;

class TestDrives : public QObject {
    Q_OBJECT

private slots:
    void preselected_data();
    void preselected();
    void fixedDrivesAreSearchableFolders();
    void getDirs();
    void driveRoot();
};

void TestDrives::preselected_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");

    // No drives gives -1 and one drive gives index 0. From two up to 24 drives the index is 1. At
    // 25 or 26 drives it falls back to 0.
    QTest::newRow("none") << 0 << -1;
    QTest::newRow("one selects it") << 1 << 0;
    QTest::newRow("two") << 2 << 1;
    QTest::newRow("twenty-four") << 24 << 1;
    QTest::newRow("twenty-five") << 25 << 0;
    QTest::newRow("twenty-six") << 26 << 0;
}

void TestDrives::preselected()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QCOMPARE(preselectedDrive(count), selected);
}

// The real list depends on the machine; what must hold everywhere is checked here.
void TestDrives::fixedDrivesAreSearchableFolders()
{
    const DriveList drives = ListFixedDrives();
    // The list's own selection must agree with preselectedDrive for the list's length.
    QCOMPARE(drives.selected, preselectedDrive(int(drives.entries.size())));
    for (const QString &entry : drives.entries) {
        const QString folder = driveSearchFolder(entry);
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // Pseudo file systems under /proc and /sys must never be offered as folders to search.
        QVERIFY2(!folder.startsWith(QStringLiteral("/proc")) && !folder.startsWith(QStringLiteral("/sys")),
                 qPrintable(folder));
    }
    QStringList unique = drives.entries;
    // removeDuplicates returns how many entries it dropped, so 0 means every entry is distinct.
    QCOMPARE(unique.removeDuplicates(), 0);
}

void TestDrives::getDirs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QDir::separator();
    // GBK "测试服"
    writeBytes(root + QStringLiteral("Mirserver/Config.ini"), "[GameConf]\r\nGameName=\xB2\xE2\xCA\xD4\xB7\xFE\r\n");
    // Letter case of the file name differs, as trees copied from Windows do.
    writeBytes(root + QStringLiteral("Second/CONFIG.INI"), "[gameconf]\r\ngamename=二\r\n");
    // This folder and those below it must be skipped. They cover a blank name, a missing key, a
    // folder with no Config.ini, a Config.ini two levels down, and a Config.ini that is a plain
    // file at the root itself.
    writeBytes(root + QStringLiteral("Blank/Config.ini"), "[GameConf]\r\nGameName=   \r\n");
    writeBytes(root + QStringLiteral("NoKey/Config.ini"), "[GameConf]\r\nPort=7000\r\n");
    QVERIFY(QDir(root).mkpath(QStringLiteral("Tools")));
    writeBytes(root + QStringLiteral("Games/Deeper/Config.ini"), "[GameConf]\r\nGameName=x\r\n");
    writeBytes(root + QStringLiteral("Config.ini"), "[GameConf]\r\nGameName=x\r\n"); // a file, not a folder

    // The list starts non-empty to show that GetDirs appends and keeps earlier entries.
    QStringList list{QStringLiteral("kept")};
    GetDirs(root, list);
    QCOMPARE(list.takeFirst(), QStringLiteral("kept"));
    // Sorting removes any dependence on the order in which folders are found.
    list.sort();
    // Each found folder is reported with a trailing native separator.
    QCOMPARE(list, (QStringList{root + QStringLiteral("Mirserver") + QDir::separator(),
                                root + QStringLiteral("Second") + QDir::separator()}));

    QStringList none;
    // A root that does not exist adds nothing.
    GetDirs(root + QStringLiteral("missing") + QDir::separator(), none);
    QVERIFY(none.isEmpty());
}

void TestDrives::driveRoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString rootOfTemp = driveRootOf(dir.path());
    QVERIFY(!rootOfTemp.isEmpty());
    // Both sides are converted to forward slashes, so a Windows root spelled with backslashes
    // still compares as a prefix.
    QVERIFY(QDir::fromNativeSeparators(dir.path()).startsWith(QDir::fromNativeSeparators(rootOfTemp)));
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
