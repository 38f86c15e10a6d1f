/*
 * Tests the server-path helpers against real folder trees built in a QTemporaryDir for each test.
 * The helpers covered are case-insensitive resolution of backslash-separated relative paths, the
 * per-component check that refuses names leaving a base, the ServerLayout paths built from one
 * root, and the RootGuard and resolveInside checks that follow symbolic links and refuse whatever
 * ends outside the root. The last helpers are the root-text refusals that serverRootRefusal and
 * RootLock::acquire must give alike. Rows differ by Q_OS_WIN where the platforms treat separators
 * or case differently, and tests that need symbolic links or drive letters skip on the other
 * platform.
 */
#include "common/serverlayout.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class ServerPathTest : public QObject {
    Q_OBJECT
private slots:
    // Each *_data slot fills the table QTest reads before running the slot of the same name
    // without the suffix, once per row.
    void resolvesWithoutRegardToCase_data();
    void resolvesWithoutRegardToCase();
    void refusesComponentsThatLeaveTheBase_data();
    void refusesComponentsThatLeaveTheBase();
    void layoutBuildsEveryPathFromItsBase();
    void linksMayNotLeadOutOfTheRoot_data();
    void linksMayNotLeadOutOfTheRoot();
    void rootTexts_data();
    void rootTexts();
    void driveLetterSpellingsAreOneRoot();
};

void ServerPathTest::resolvesWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    // Relative paths start with a backslash as the server files write them; the expected path
    // keeps the on-disk spelling of every folder and file that exists.
    QTest::newRow("exact") << QStringLiteral("\\Mud2\\DB\\DataTable_HeroDB.db") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
    QTest::newRow("other-case") << QStringLiteral("\\mud2\\db\\datatable_herodb.DB") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
    // Once a component matches nothing on disk, it and all after it keep the given spelling: MUD2
    // and Db become the existing Mud2 and DB, while the missing Back and New.db stay as typed.
    QTest::newRow("missing-file-keeps-spelling") << QStringLiteral("\\MUD2\\Db\\Back\\New.db") << QStringLiteral("Mud2/DB/Back/New.db");
    // No such first folder exists, so matching stops at once and the whole path keeps the spelling
    // given.
    QTest::newRow("missing-folder-stops-matching") << QStringLiteral("\\Mir200\\ENVIR\\x.txt") << QStringLiteral("Mir200/ENVIR/x.txt");
    // A non-ASCII name with an upper-case extension still finds the file stored with a lower-case
    // one.
    QTest::newRow("chinese") << QStringLiteral("\\mud2\\db\\骷髅.TXT") << QStringLiteral("Mud2/DB/骷髅.txt");
}

void ServerPathTest::resolvesWithoutRegardToCase()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Mud2/DB"));
    // Only these two files exist below the folder made above; opening for writing creates each
    // empty, and QFile closes it when f leaves the loop body.
    for (const char16_t *name : {u"Mud2/DB/DataTable_HeroDB.db", u"Mud2/DB/骷髅.txt"}) {
        QFile f(dir.filePath(QString::fromUtf16(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString resolved = resolveServerPath(dir.path(), relative);
#ifdef Q_OS_WIN
    Q_UNUSED(expected);
    // The Windows file system ignores case, so there the result need only equal the base plus the
    // relative path, leading backslash dropped and separators turned to slashes, compared in lower
    // case; the on-disk spelling is not checked.
    QCOMPARE(QDir::fromNativeSeparators(resolved).toLower(), (dir.path() + u'/' + QDir::fromNativeSeparators(relative.mid(1).replace(u'\\', u'/'))).toLower());
#else
    // Elsewhere case matters, so the result must carry the exact on-disk spelling from the row.
    QCOMPARE(resolved, dir.path() + u'/' + expected);
#endif
}

void ServerPathTest::refusesComponentsThatLeaveTheBase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("骷髅.txt") << true;
    // Only on Windows is a backslash a separator, so this name means two levels there and one file
    // name elsewhere.
    QTest::newRow("backslash-is-a-character") << QStringLiteral("A\\B.txt") <<
#ifdef Q_OS_WIN
        false;
#else
        true;
#endif
    QTest::newRow("slash") << QStringLiteral("a/b.txt") << false;
    QTest::newRow("dotdot") << QStringLiteral("..") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    // A null name is refused like a dot or a separator.
    QTest::newRow("empty") << QString() << false;
}

void ServerPathTest::refusesComponentsThatLeaveTheBase()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafePathComponent(name), safe);
    // resolveBelow must agree with the component check row by row; the base here is never created,
    // so the answer comes from the names alone.
    QCOMPARE(resolveBelow(QStringLiteral("/srv/root"), {QStringLiteral("MonItems"), name}).has_value(), safe);
    // Without a server root nothing resolves, not even to the file system's root.
    QCOMPARE(resolveBelow(QString(), {QStringLiteral("MonItems"), QStringLiteral("x.txt")}), std::nullopt);
}

void ServerPathTest::layoutBuildsEveryPathFromItsBase()
{
    QTemporaryDir dir;
    // The root is given in native separators; each expected path is the root, one native
    // separator, then the layout's fixed relative path.
    const QString root = QDir::toNativeSeparators(dir.path() + QStringLiteral("/Mirserver"));
    const ServerLayout layout(root);
    const QString sep = QDir::separator();
    // The version folder is the root itself with a trailing separator.
    QCOMPARE(layout.versionFolder(), root + sep);
    QCOMPARE(layout.database(), root + sep + QStringLiteral("Mud2%1DB%1DataTable_HeroDB.db").arg(sep));
    QCOMPARE(layout.suitsFile(), root + sep + QStringLiteral("Mir200%1Envir%1SuiteItemsList.txt").arg(sep));
    QCOMPARE(layout.triggerScript(), root + sep + QStringLiteral("Mir200%1Envir%1Market_Def%1QFunction-0.txt").arg(sep));
    QCOMPARE(layout.configIni(), root + sep + QStringLiteral("Config.ini"));
    QCOMPARE(layout.fileInFolder(ServerLayout::MonItemsFolder, QStringLiteral("A-B.txt")),
             root + sep + QStringLiteral("Mir200%1Envir%1MonItems%1A-B.txt").arg(sep));
    // A name that would leave the folder yields no path at all rather than one above it.
    QCOMPARE(layout.fileInFolder(ServerLayout::MonItemsFolder, QStringLiteral("..")), std::nullopt);
    // Fixed sizes of the two quick-open lists; changing either list means changing its number
    // here.
    QCOMPARE(ServerLayout::QuickOpenFiles.size(), 21);
    QCOMPARE(ServerLayout::QuickOpenFolders.size(), 7);
}

// Below a temporary folder: root/ (the server root, reached through the link "via") and
// outside/ next to it. Each row adds its links, then asks whether root/<path> stays inside.
void ServerPathTest::linksMayNotLeadOutOfTheRoot_data()
{
    QTest::addColumn<QStringList>("links"); // pairs: link below the folder, its target (relative to the folder)
    QTest::addColumn<QString>("path");      // below root
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain-file") << QStringList{} << QStringLiteral("MonItems/a.txt") << true;
    // A file whose folder does not exist yet still counts as inside when nothing on the way leads
    // out.
    QTest::newRow("missing-file") << QStringList{} << QStringLiteral("MonItems/new/b.txt") << true;
    QTest::newRow("file-link-inside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("root/MonItems/a.txt")}
        << QStringLiteral("MonItems/l.txt") << true;
    QTest::newRow("file-link-outside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("outside/x.txt")}
        << QStringLiteral("MonItems/l.txt") << false;
    // A link is judged by where it points even when that target is missing.
    QTest::newRow("dangling-link-outside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("outside/none.txt")}
        << QStringLiteral("MonItems/l.txt") << false;
    // A folder link on the way takes every path below it outside, whether the file there exists
    // (x.txt) or not (new.txt).
    QTest::newRow("folder-link-on-the-way")
        << QStringList{QStringLiteral("root/Out"), QStringLiteral("outside")} << QStringLiteral("Out/x.txt") << false;
    QTest::newRow("folder-link-on-the-way-to-a-new-file")
        << QStringList{QStringLiteral("root/Out"), QStringLiteral("outside")} << QStringLiteral("Out/new.txt") << false;
    // A target starting with a slash is used as given, so this link points at a device outside the
    // root.
    QTest::newRow("link-to-a-device")
        << QStringList{QStringLiteral("root/MonItems/z.txt"), QStringLiteral("/dev/zero")}
        << QStringLiteral("MonItems/z.txt") << false;
    // Two links naming each other never reach a file; the check must end with a refusal rather
    // than loop.
    QTest::newRow("link-loop")
        << QStringList{QStringLiteral("root/MonItems/p.txt"), QStringLiteral("root/MonItems/q.txt"),
                       QStringLiteral("root/MonItems/q.txt"), QStringLiteral("root/MonItems/p.txt")}
        << QStringLiteral("MonItems/p.txt") << false;
    // An empty path asks about the root itself, which must count as inside.
    QTest::newRow("the-root-itself") << QStringList{} << QString() << true;
}

void ServerPathTest::linksMayNotLeadOutOfTheRoot()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#else
    QFETCH(QStringList, links);
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("root/MonItems")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("outside")));
    for (const char *name : {"root/MonItems/a.txt", "outside/x.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Links come as pairs of link and target, so the index steps by two; the bound on i + 1 keeps
    // a lone trailing entry from being read.
    for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
        // Relative targets are made absolute below the temporary folder, so each link holds a full
        // path.
        const QString target = links.at(i + 1).startsWith(u'/') ? links.at(i + 1) : dir.filePath(links.at(i + 1));
        QVERIFY(QFile::link(target, dir.filePath(links.at(i))));
    }
    // The root is given through a link of its own, and resolved through it.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("root")), dir.filePath(QStringLiteral("via"))));
    const QString root = dir.filePath(QStringLiteral("via"));
    // An empty path tests the root as given, without a trailing slash.
    const QString full = path.isEmpty() ? root : root + u'/' + path;
    // RootGuard on the full path and resolveInside on its components must give the same answer.
    QCOMPARE(RootGuard(root).contains(full), inside);
    // SkipEmptyParts turns the empty path into no components at all.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QString reason;
    QCOMPARE(resolveInside(root, components, &reason).has_value(), inside);
    // A refusal must set exactly outsideRootReason(); an accepted path must leave reason untouched
    // and so empty.
    QCOMPARE(reason, inside ? QString() : outsideRootReason());
#endif
}

void ServerPathTest::rootTexts_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("refusal"); // part of the reason; empty: taken
    const QString network = QStringLiteral("是网络路径");
    const QString device = QStringLiteral("是系统的设备路径");
    const QString noSeparator = QStringLiteral("的盘符后缺少“\\”");
    // Taken roots: a drive with backslashes or with a lower-case letter and slashes, a drive root,
    // a POSIX absolute path and a relative name.
    QTest::newRow("drive, backslashes") << QStringLiteral("D:\\Mirserver") << QString();
    QTest::newRow("drive, lower case, slashes") << QStringLiteral("d:/Mirserver") << QString();
    QTest::newRow("drive root") << QStringLiteral("D:\\") << QString();
    QTest::newRow("absolute, slash") << QStringLiteral("/srv/Mirserver") << QString();
    QTest::newRow("relative") << QStringLiteral("Mirserver") << QString();
    // Two separators at the start in any mix of slash and backslash, even after leading blanks or
    // with only a server named, get the network text.
    QTest::newRow("UNC") << QStringLiteral("\\\\server\\share\\Mirserver") << network;
    QTest::newRow("UNC with slashes") << QStringLiteral("//server/share/Mirserver") << network;
    QTest::newRow("UNC, mixed separators") << QStringLiteral("\\/server/share") << network;
    QTest::newRow("UNC after blanks") << QStringLiteral("  \\\\server\\share") << network;
    QTest::newRow("UNC server only") << QStringLiteral("\\\\server") << network;
    // These begin with two backslashes too, yet must get the device text rather than the network
    // one.
    QTest::newRow("long-path form") << QStringLiteral("\\\\?\\D:\\Mirserver") << device;
    QTest::newRow("long-path UNC") << QStringLiteral("\\\\?\\UNC\\server\\share") << device;
    QTest::newRow("device namespace") << QStringLiteral("\\\\.\\D:") << device;
    // A drive letter with no separator after its colon is refused, with or without a name
    // following.
    QTest::newRow("drive-relative") << QStringLiteral("D:Mirserver") << noSeparator;
    QTest::newRow("drive alone") << QStringLiteral("d:") << noSeparator;
}

// One rule for the root box, the stored root and --root; the lock refuses the same roots, so
// no writer reaches a share whichever way the root came in.
void ServerPathTest::rootTexts()
{
    QFETCH(QString, root);
    QFETCH(QString, refusal);
    const QString reason = serverRootRefusal(root);
    if (refusal.isEmpty()) {
        QCOMPARE(reason, QString());
        return;
    }
    QVERIFY2(reason.contains(refusal), qPrintable(reason));
    // The reason must quote the root trimmed: for "  \\server\share" it holds the root without its
    // two leading blanks.
    QVERIFY2(reason.contains(root.trimmed()), qPrintable(reason));
    QString why;
    // The lock must refuse the same roots and report the very same text, so a root refused in one
    // place is refused in the other.
    QVERIFY(!RootLock::acquire(root, &why, 0).isHeld());
    QCOMPARE(why, reason);
}

// "D:\Mirserver" as stored and "d:/Mirserver" as typed are one server: the same database,
// the same writer lock, the same inside.
void ServerPathTest::driveLetterSpellingsAreOneRoot()
{
#ifndef Q_OS_WIN
    QSKIP("drive letters are Windows paths");
#else
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Mirserver"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Mud2/DB")));
    QFile database(root + QStringLiteral("/Mud2/DB/DataTable_HeroDB.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    // The temporary path must begin with a drive letter and colon, or the two spellings built next
    // would be meaningless.
    QVERIFY(root.size() > 2 && root.at(1) == u':');
    // The stored spelling has an upper-case letter and backslashes, the typed one a lower-case
    // letter and slashes.
    const QString stored = QDir::toNativeSeparators(root.at(0).toUpper() + root.mid(1));
    const QString typed = QDir::fromNativeSeparators(root.at(0).toLower() + root.mid(1));
    QCOMPARE(serverRootRefusal(stored), QString());
    QCOMPARE(serverRootRefusal(typed), QString());

    const std::optional<QString> one = ServerLayout(stored).databaseInside();
    const std::optional<QString> other = ServerLayout(typed).databaseInside();
    QVERIFY(one && other);
    // Both spellings must find the database, and both paths must name one file once made
    // canonical.
    QCOMPARE(QFileInfo(*other).canonicalFilePath(), QFileInfo(*one).canonicalFilePath());
    // Each guard accepts the path found through the other spelling.
    QVERIFY(RootGuard(stored).contains(*other));
    QVERIFY(RootGuard(typed).contains(*one));

    QString why;
    const RootLock held = RootLock::acquire(stored, &why, 0);
    QVERIFY2(held.isHeld(), qPrintable(why));
    // While held lives the lock stays taken, so asking again under the other spelling must fail,
    // showing both spellings contend for one lock.
    QVERIFY(!RootLock::acquire(typed, &why, 0).isHeld());
    QVERIFY2(why.contains(QStringLiteral("正在被")), qPrintable(why));
#endif
}

QTEST_GUILESS_MAIN(ServerPathTest)
#include "tst_serverpath.moc"
