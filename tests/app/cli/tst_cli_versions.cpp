/*
 * Tests selvin-cli find-versions. It lists the installations directly below a folder, one per
 * line: the folder's path with a trailing separator, a tab and the GameName from its Config.ini.
 * Deeper folders, folders without Config.ini and blank GameNames are left out. Tabs, line breaks,
 * backslashes and control characters in names are escaped so each entry stays on one line. The
 * refusals cover a missing argument, an absent folder and the help text.
 */
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::writeBytes;

// selvin-cli find-versions: the installations directly below a folder with their names.
class CliVersionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsInstallationsWithNames();
    void namesThatWouldBreakTheLineAreEscaped();
    void refusals_data();
    void refusals();

private:
    QString mProgram;
};

void CliVersionsTest::initTestCase()
{
    // Fails the whole test case up front, naming the searched path, when the built selvin-cli is
    // not found.
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliVersionsTest::listsInstallationsWithNames()
{
    const test::CliServer dir(std::nullopt);
    QVERIFY(dir.isValid());
    const QString drive = dir.root() + QStringLiteral("/drive");
    // Config.ini whose GameName is stored as raw non-ASCII bytes.
    writeBytes(drive + QStringLiteral("/Mirserver/Config.ini"), "[GameConf]\r\nGameName=\xB2\xE2\xCA\xD4\xB7\xFE\r\n");
    writeBytes(drive + QStringLiteral("/Mirserver2/Config.ini"), "[GameConf]\r\nGameName=Second\r\n");
    // A GameName of only a space, so this folder is not listed.
    writeBytes(drive + QStringLiteral("/Blank/Config.ini"), "[GameConf]\r\nGameName= \r\n");
    // Two levels below drive, so it is not listed.
    writeBytes(drive + QStringLiteral("/Games/Mirserver/Config.ini"), "[GameConf]\r\nGameName=deeper\r\n");
    // A folder without Config.ini, so it is not listed.
    QVERIFY(QDir().mkpath(drive + QStringLiteral("/Tools")));

    const test::CliRun run = dir.run({QStringLiteral("find-versions"), drive});
    QVERIFY2(run.endedWith(0), qPrintable(run.describe()));
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort(); // the file system's order is not fixed
    const QString sep = QDir::separator();
    // Each line holds the folder's native path with a trailing separator, a tab, then the name.
    QStringList expected{QDir::toNativeSeparators(drive) + sep + QStringLiteral("Mirserver") + sep + QStringLiteral("\t测试服"),
                         QDir::toNativeSeparators(drive) + sep + QStringLiteral("Mirserver2") + sep + QStringLiteral("\tSecond")};
    expected.sort(); // "\\" sorts after "2", "/" before it
    QCOMPARE(lines, expected);
}

void CliVersionsTest::namesThatWouldBreakTheLineAreEscaped()
{
#ifdef Q_OS_WIN
    // Windows does not allow tabs, line breaks or these characters in folder names.
    QSKIP("these names are not allowed on this system");
#endif
    const test::CliServer dir(std::nullopt);
    QVERIFY(dir.isValid());
    const QString drive = dir.root() + QStringLiteral("/drive");
    // Tab, LF and CR in the folder name must be printed as \t, \n and \r.
    QVERIFY(writeBytes(drive + QStringLiteral("/Tab\tLine\nEnd\r/Config.ini"), "[GameConf]\r\nGameName=One\r\n"));
    // The backslash is doubled and 0x01 becomes \x01; the name's own backslash-t comes out as \\t,
    // so it cannot pass for an escaped tab.
    QVERIFY(writeBytes(drive + QStringLiteral("/Back\\slash\x01/Config.ini"), "[GameConf]\r\nGameName=A\\t\r\n"));

    const test::CliRun run = dir.run({QStringLiteral("find-versions"), drive});
    QVERIFY2(run.endedWith(0), qPrintable(run.describe()));
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines, (QStringList{drive + QStringLiteral("/Back\\\\slash\\x01/\tA\\\\t"),
                                 drive + QStringLiteral("/Tab\\tLine\\nEnd\\r/\tOne")}));
}

void CliVersionsTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");

    QTest::newRow("no folder given") << QStringList{QStringLiteral("find-versions")} << 2 << QStringLiteral("usage: selvin-cli find-versions DIR");
    QTest::newRow("missing folder") << QStringList{QStringLiteral("find-versions"), QStringLiteral("MISSING")} << 2
                                    << QStringLiteral("folder not found:");
    QTest::newRow("help") << QStringList{QStringLiteral("help"), QStringLiteral("find-versions")} << 0
                          << QStringLiteral("GameName that is not blank");
}

void CliVersionsTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, printed);
    const test::CliServer dir(std::nullopt);
    QVERIFY(dir.isValid());
    // MISSING becomes a path under the root that is never created.
    args.replaceInStrings(QStringLiteral("MISSING"), dir.root() + QStringLiteral("/missing"));
    const test::CliRun run = dir.run(args);
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    QVERIFY2((run.out + run.err).contains(printed), qPrintable(run.out + run.err));
}

QTEST_GUILESS_MAIN(CliVersionsTest)
#include "tst_cli_versions.moc"
