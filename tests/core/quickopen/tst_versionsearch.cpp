/*
 * Tests the search for server installations one level below a folder, the version name read from
 * each installation's Config.ini, and the choice of version folder kept in TSetup.MirPath.
 * Installations are made as folders holding a Config.ini written with writeBytes. The last slot
 * instead builds one with makeDemoServer. pickVersion and defaultVersion both change setup.MirPath
 * and return the two labels shown for the current version.
 */
#include "support/filebytes.h"

#include "demo/demoserver.h"
#include "platform/setup.h"
#include "quickopen/versionsearch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::readBytes;
using selvin::test::writeBytes;

// Finding server installations one level below a folder, and choosing the version folder.
class VersionSearchTest : public QObject {
    Q_OBJECT
private slots:
    void searchListsInstallationsOnly();
    void pickAndDefault();
    void defaultWithRootMissingShowsFallback();
    void searchOfManyFoldersFindsTheInstallations();
    void demoServerHasASecondVersion();
};

// Which folders count is GetDirs' rule (tested with it); here the search around it.
void VersionSearchTest::searchListsInstallationsOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The search root ends in a native separator, and each result is that root, the folder name
    // and a separator.
    const QString drive = dir.path() + QDir::separator();
    writeBytes(drive + QStringLiteral("Mirserver/Config.ini"), "[GameConf]\r\nGameName=\xB2\xE2\xCA\xD4\xB7\xFE\r\n");
    // This Config.ini sits two levels down, so it must not be found.
    writeBytes(drive + QStringLiteral("Games/Mirserver/Config.ini"), "[GameConf]\r\nGameName=deeper\r\n");

    const QStringList expected{drive + QStringLiteral("Mirserver") + QDir::separator()};
    QCOMPARE(findInstallations(drive), expected);
    // Repeating the search gives the same list, so no results are left over from a previous
    // search.
    QCOMPARE(findInstallations(drive), expected); // a second search starts afresh
    QCOMPARE(findInstallations(QString()), QStringList());
    QCOMPARE(versionName(expected.first()), QStringLiteral("测试服"));
}

void VersionSearchTest::pickAndDefault()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QStringLiteral("/Mirserver");
    const QString second = dir.path() + QStringLiteral("/Mirserver2/");
    writeBytes(root + QStringLiteral("/Config.ini"), "[GameConf]\r\nGameName=One\r\n");
    // Lower-case section and key names are still read, so the version name is found regardless of
    // case.
    writeBytes(second + QStringLiteral("Config.ini"), "[gameconf]\r\ngamename=Two\r\n");
    TSetup setup;
    setup.Path = root;
    setup.MirPath = versionFolderOf(root);

    // pickVersion moves MirPath to the pick and leaves Path, the installation root, as it was.
    QCOMPARE(pickVersion(setup, second), (VersionLabels{QStringLiteral("当前版本：Two"), QStringLiteral("版本路径：") + second}));
    QCOMPARE(setup.MirPath, second);
    QCOMPARE(setup.Path, root);

    // The installation's Config.ini went away after the search: the name is empty.
    QVERIFY(QFile::remove(second + QStringLiteral("Config.ini")));
    // Without Config.ini only the label prefix is left.
    QCOMPARE(pickVersion(setup, second).name, QStringLiteral("当前版本："));

    const QString rootFolder = root + QDir::separator();
    // defaultVersion returns to Path and appends a native separator to form MirPath.
    QCOMPARE(defaultVersion(setup), (VersionLabels{QStringLiteral("当前版本：One"), QStringLiteral("版本路径：") + rootFolder}));
    QCOMPARE(setup.MirPath, rootFolder);
}

void VersionSearchTest::defaultWithRootMissingShowsFallback()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TSetup setup;
    setup.Path = dir.path() + QStringLiteral("/missing");
    setup.MirPath = dir.path() + QStringLiteral("/elsewhere/");
    // When Path is missing, both labels show the fallback text, yet MirPath is still reset to Path
    // plus a separator.
    QCOMPARE(defaultVersion(setup), (VersionLabels{QStringLiteral("当前版本：未选择"), QStringLiteral("版本路径：未选择")}));
    QCOMPARE(setup.MirPath, setup.Path + QDir::separator());
}

void VersionSearchTest::searchOfManyFoldersFindsTheInstallations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drive = dir.path() + QDir::separator();
    // Folders 0, 100, …, 1900 (20 of them) get a GameName. The other even folders get a Config.ini
    // without one, and the odd folders stay empty.
    for (int i = 0; i < 2000; ++i) {
        const QString folder = drive + QStringLiteral("v%1").arg(i);
        if (i % 100 == 0)
            writeBytes(folder + QStringLiteral("/Config.ini"), "[GameConf]\r\nGameName=x\r\n");
        else if (i % 2 == 0)
            writeBytes(folder + QStringLiteral("/Config.ini"), "[GameConf]\r\nPort=7000\r\n");
        else
            QVERIFY(QDir().mkpath(folder));
    }
    // Only the 20 folders with a GameName count, so a Config.ini without that key does not make an
    // installation here.
    QCOMPARE(findInstallations(drive).size(), 20);
}

// The demo's second version sits beside it; a folder of that name already in use is left alone.
void VersionSearchTest::demoServerHasASecondVersion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drive = dir.path() + QDir::separator();
    QString error;
    // makeDemoServer also creates a second version named Mirserver2 beside Mirserver.
    QVERIFY2(makeDemoServer(drive + QStringLiteral("Mirserver"), nullptr, &error), qPrintable(error));
    QStringList found = findInstallations(drive);
    found.sort();
    const QString sep = QDir::separator();
    // With "\" as the separator "Mirserver2" sorts first.
    QStringList expected{drive + QStringLiteral("Mirserver") + sep, drive + QStringLiteral("Mirserver2") + sep};
    // Both lists are sorted so the comparison does not depend on the order in which the search
    // finds folders.
    expected.sort();
    QCOMPARE(found, expected);
    const QString second = drive + QStringLiteral("Mirserver2") + sep;
    QCOMPARE(versionName(second), QStringLiteral("演示服务器二"));
    QVERIFY(QFileInfo(second + QStringLiteral("Mir200/Envir/MonGen.txt")).isFile());

    // Other2 is filled before the demo is made at Other, so its second version has no free name.
    QVERIFY(writeBytes(drive + QStringLiteral("Other2/mine.txt"), "mine"));
    QVERIFY2(makeDemoServer(drive + QStringLiteral("Other"), nullptr, &error), qPrintable(error));
    // The existing Other2 is left untouched: no demo files are added and mine.txt keeps its
    // contents.
    QCOMPARE(QDir(drive + QStringLiteral("Other2")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("mine.txt")});
    QCOMPARE(readBytes(drive + QStringLiteral("Other2/mine.txt")), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(VersionSearchTest)
#include "tst_versionsearch.moc"
