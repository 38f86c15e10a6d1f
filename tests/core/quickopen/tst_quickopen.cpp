/*
 * Tests the quick-open tab: the fixed targets found below a chosen version folder, a message when
 * one is absent, the cross-server folder at the top of the drive, and user buttons that open by
 * extension and are set by drops. A RecordingShell logs each open request as a verb and a path,
 * and a ScriptedPrompter logs each message shown. Most slots call openQuickTarget or
 * openUserTarget and then compare both logs with a list built in the same order. Each slot builds
 * its own tree in a QTemporaryDir, so nothing is shared between slots.
 */
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include "platform/drives.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "quickopen/quickopentargets.h"
#include "quickopen/userbuttons.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::RecordingShell;
using selvin::test::ScriptedPrompter;
using selvin::test::writeBytes;
using Verb = RecordingShell::Verb;

namespace {

// The native path below folder for a Windows-style relative path.
QString below(const QString &folder, const QString &relative)
{
    // Empty parts are skipped, so a trailing backslash is lost and "Mir200\Envir\" becomes
    // "Mir200/Envir". cleanPath also folds the double slash made when folder already ends in "/".
    // For example, folder "/t/Mirserver2/" with "Mir200\Envir\MonGen.txt" gives
    // "/t/Mirserver2/Mir200/Envir/MonGen.txt" on Unix.
    QStringList parts = relative.split(u'\\', Qt::SkipEmptyParts);
    return QDir::toNativeSeparators(QDir::cleanPath(folder + u'/' + parts.join(u'/')));
}

// Walks the groups in the order Engine, Folders, Files and keeps their own order. The expected
// shell calls are built by a second walk in this same order, so both lists line up.
QList<QuickOpenTarget> versionTargets()
{
    QList<QuickOpenTarget> targets;
    for (QuickOpenGroup group : {QuickOpenGroup::Engine, QuickOpenGroup::Folders, QuickOpenGroup::Files}) {
        for (const QuickOpenTarget &target : quickOpenTargets(group)) {
            if (target.base == QuickOpenTarget::Base::VersionFolder)
                targets.append(target);
        }
    }
    return targets;
}

} // namespace

// The fixed buttons and the sixteen user buttons of the quick-open tab.
class QuickOpenTest : public QObject {
    Q_OBJECT
private slots:
    void fixedTargetsOpenBelowTheVersionFolder();
    void missingTargetsAreReported();
    void crossServerFolderIsOnTheVersionsDrive();
    void userButtonClick_data();
    void userButtonClick();
    void dropKeepsFirstPathAndStoresIt();
};

void QuickOpenTest::fixedTargetsOpenBelowTheVersionFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The trailing "/" matches the form in which openQuickTarget is given a version folder.
    const QString version = dir.path() + QStringLiteral("/Mirserver2/");
    // The tree as a Windows copy may leave it: "envir" spelled in lower case.
    for (const QuickOpenTarget &target : versionTargets()) {
        // The tree is built with "envir" in lower case. On a case-sensitive file system the lookup
        // must then match folder names regardless of case.
        const QString relative = QString(target.relativePath).replace(QStringLiteral("\\Envir\\"), QStringLiteral("\\envir\\"));
        if (target.kind == QuickOpenTarget::Kind::Folder)
            QVERIFY(QDir().mkpath(below(version, relative)));
        else
            QVERIFY(writeBytes(below(version, relative), "x"));
    }

    QList<RecordingShell::Call> expected;
    RecordingShell shell;
    ScriptedPrompter prompter;
    for (const QuickOpenTarget &target : versionTargets()) {
        // Each target exists, so an empty result and no prompt are expected.
        QCOMPARE(openQuickTarget(target, version, prompter, shell), QString());
#ifdef Q_OS_WIN
        // The file system finds "envir" itself: the path keeps the spelling asked for.
        const QString relative = target.relativePath;
#else
        // Off Windows, the opened path must carry the spelling found on disk, not the one in
        // relativePath.
        const QString relative = QString(target.relativePath).replace(QStringLiteral("\\Envir\\"), QStringLiteral("\\envir\\"));
#endif
        expected.append({target.kind == QuickOpenTarget::Kind::Folder ? Verb::Folder : Verb::TextEditor,
                         below(version, relative)});
    }
    QCOMPARE(shell.calls(), expected);
    QVERIFY(prompter.shown().isEmpty());
    // 31 targets in all resolve below the version folder. Adding or moving one changes this count.
    QCOMPARE(versionTargets().size(), 3 + 7 + 21);

    // The button follows the version picked, never the first one it opened.
    const QuickOpenTarget &monGen = quickOpenTargets(QuickOpenGroup::Files).at(7);
    // Index 7 of the Files group is expected to be the button named File8, which opens MonGen.txt.
    QCOMPARE(monGen.objectName, QStringLiteral("File8"));
    const QString other = dir.path() + QStringLiteral("/Mirserver3/");
    // Only the second version holds MonGen.txt. The open succeeds only if the path is built from
    // the folder passed in on this call.
    QVERIFY(writeBytes(other + QStringLiteral("Mir200/Envir/MonGen.txt"), "x"));
    shell.clear();
    openQuickTarget(monGen, other, prompter, shell);
    QCOMPARE(shell.calls(), (QList<RecordingShell::Call>{{Verb::TextEditor, below(other, monGen.relativePath)}}));
}

void QuickOpenTest::missingTargetsAreReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder is left empty, so every target is missing.
    const QString version = QDir::toNativeSeparators(dir.path() + u'/');
    RecordingShell shell;
    for (const QuickOpenTarget &target : versionTargets()) {
        // A fresh prompter per target makes the size check count exactly the one message for that
        // target.
        ScriptedPrompter prompter;
        openQuickTarget(target, version, prompter, shell);
        QCOMPARE(prompter.shown().size(), 1);
        const ScriptedPrompter::Shown &shown = prompter.shown().first();
        const bool folder = target.kind == QuickOpenTarget::Kind::Folder;
        // A hint ending in "\" names the folder with its separator.
        QString path = below(dir.path(), target.relativePath);
        // below() drops a trailing backslash, but the message keeps it as a native separator.
        if (target.relativePath.endsWith(u'\\'))
            path += QDir::separator();
        // The message is the full path, then CRLF, then one of two texts: the folder text or the
        // file text.
        QCOMPARE(shown.text, path + QStringLiteral("\r\n")
                                 + (folder ? QStringLiteral("目录不存在，打开失败！") : QStringLiteral("文件不存在，打开失败！")));
        QCOMPARE(shown.caption, QStringLiteral("打开错误"));
        QCOMPARE(shown.icon, Prompter::Icon::Information);
    }
    QVERIFY(shell.calls().isEmpty());

    // A file where a folder is expected is no folder.
    QVERIFY(writeBytes(dir.path() + QStringLiteral("/Rungate"), "x"));
    ScriptedPrompter prompter;
    // The last Folders target resolves to "Rungate" at the version root. There, a plain file must
    // not count as the folder.
    openQuickTarget(quickOpenTargets(QuickOpenGroup::Folders).last(), version, prompter, shell);
    // Here the message names the path without a trailing separator.
    QCOMPARE(prompter.texts(), QStringList{below(dir.path(), QStringLiteral("Rungate")) + QStringLiteral("\r\n目录不存在，打开失败！")});
    QVERIFY(shell.calls().isEmpty());
}

// Not below the version folder but at the top of its file system, even once the folder is gone.
void QuickOpenTest::crossServerFolderIsOnTheVersionsDrive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QuickOpenTarget &cross = quickOpenTargets(QuickOpenGroup::Engine).last();
    QCOMPARE(cross.caption, QStringLiteral("通区跨服数据"));
    // An empty drive root would make the expected path meaningless, hence the check below.
    const QString drive = driveRootOf(dir.path());
    QVERIFY(!drive.isEmpty());
    const QString expected =
        QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(drive) + QStringLiteral("/Morvane_跨服数据")));
    QCOMPARE(quickOpenPath(cross, dir.path() + u'/'), expected);
    // The version folder does not exist here. The result still depends only on its drive.
    QCOMPARE(quickOpenPath(cross, dir.path() + QStringLiteral("/gone/deeper/")), expected);
}

void QuickOpenTest::userButtonClick_data()
{
    QTest::addColumn<QString>("target");  // below the temporary folder; "" for a button never assigned
    QTest::addColumn<QString>("made");    // "folder", "file" or "none"
    QTest::addColumn<QString>("name");    // the caption a drop gives
    QTest::addColumn<QString>("outcome"); // "folder", "editor", "system", "missing" or "nothing"

    // Each row gives the target path, what is created there, the expected drop caption and the
    // expected open request.
    QTest::newRow("folder") << "Mir200" << "folder" << "Mir200" << "folder";
    // The caption drops text after the last dot even for a folder, so "Mir200.bak" gives "Mir200".
    QTest::newRow("folder with a dot") << "Mir200.bak" << "folder" << "Mir200" << "folder";
    // An upper-case ".CHM" still goes to the system handler.
    QTest::newRow("help file, upper case") << "说明.CHM" << "file" << "说明" << "system";
    QTest::newRow("program") << "M2Server.exe" << "file" << "M2Server" << "system";
    QTest::newRow("text file") << "notes.txt" << "file" << "notes" << "editor";
    // A repeated ".txt" is stripped twice, giving "a".
    QTest::newRow("extension twice") << "a.txt.txt" << "file" << "a" << "editor";
    // Stripping is case-sensitive: ".TXT" stays once ".txt" is gone.
    QTest::newRow("extension of another case stays") << "List.TXT.txt" << "file" << "List.TXT" << "editor";
    QTest::newRow("deleted file") << "gone.txt" << "none" << "gone" << "missing";
    QTest::newRow("deleted program") << "gone.exe" << "none" << "gone" << "missing";
    // A file with no extension opens nothing and shows no message.
    QTest::newRow("no extension") << "README" << "file" << "README" << "nothing";
    QTest::newRow("never assigned") << "" << "none" << "" << "nothing";
}

void QuickOpenTest::userButtonClick()
{
    QFETCH(QString, target);
    QFETCH(QString, made);
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An unassigned button has a null path, and nothing is created for it.
    const QString path = target.isEmpty() ? QString() : QDir::toNativeSeparators(dir.path() + u'/' + target);
    if (made == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (made == u"file")
        QVERIFY(writeBytes(path, "x"));

    // userTargetName is checked only for assigned buttons; an empty path still goes to
    // openUserTarget.
    if (!path.isEmpty())
        QCOMPARE(userTargetName(path), name);
    RecordingShell shell;
    ScriptedPrompter prompter;
    QCOMPARE(openUserTarget(path, prompter, shell), QString());
    QList<RecordingShell::Call> calls;
    if (outcome == u"folder")
        calls.append({Verb::Folder, path});
    else if (outcome == u"editor")
        calls.append({Verb::TextEditor, path});
    else if (outcome == u"system")
        calls.append({Verb::System, path});
    QCOMPARE(shell.calls(), calls);
    // A deleted program gets the same file message as a deleted text file.
    QCOMPARE(prompter.texts(), outcome == u"missing" ? QStringList{path + QStringLiteral("\r\n文件不存在，打开失败！")}
                                                     : QStringList{});
}

void QuickOpenTest::dropKeepsFirstPathAndStoresIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    SettingsStore store(settingsFile);
    // Defaults are written first so that LoadSettings reads a complete store.
    WriteDefaultSettings(store);
    TSetup setup;
    LoadSettings(store, setup);
    const QString first = QDir::toNativeSeparators(dir.path() + QStringLiteral("/Mirserver/Mir200"));
    const QString second = QDir::toNativeSeparators(dir.path() + QStringLiteral("/other.txt"));

    // Button numbers start at 1: button 3 fills index 2 and the keys "CustomFile3" and
    // "CustomName3". Only the first dropped path is kept.
    QCOMPARE(dropOnUserButton(store, setup, 3, {first, second}), QStringLiteral("Mir200"));
    QCOMPARE(setup.FilePath[2], first);
    QCOMPARE(setup.FileName[2], QStringLiteral("Mir200"));
    // An empty drop returns an empty caption. The loop at the end shows it stored nothing for
    // button 4.
    QCOMPARE(dropOnUserButton(store, setup, 4, {}), QString());

    TSetup reread;
    // Reading the store into a new TSetup proves the drop wrote through to the file, not only into
    // setup.
    LoadSettings(store, reread);
    QCOMPARE(reread.FilePath[2], first);
    QCOMPARE(reread.FileName[2], QStringLiteral("Mir200"));
    QCOMPARE(store.RegReadString(settingsKey(), QStringLiteral("CustomFile3"), QString()), std::optional(first));
    QCOMPARE(store.RegReadString(settingsKey(), QStringLiteral("CustomName3"), QString()),
             std::optional(QStringLiteral("Mir200")));
    // Every slot but index 2 stays empty, including button 4's.
    for (int i = 0; i < kQuickOpenButtonCount; ++i) {
        if (i != 2)
            QVERIFY(reread.FilePath[size_t(i)].isEmpty());
    }
}

QTEST_GUILESS_MAIN(QuickOpenTest)
#include "tst_quickopen.moc"
