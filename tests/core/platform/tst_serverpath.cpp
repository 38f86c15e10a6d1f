#include "common/serverlayout.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class ServerPathTest : public QObject {
    Q_OBJECT
private slots:
    void resolvesWithoutRegardToCase_data();
    void resolvesWithoutRegardToCase();
    void refusesComponentsThatLeaveTheBase_data();
    void refusesComponentsThatLeaveTheBase();
    void layoutBuildsEveryPathFromItsBase();
    void linksMayNotLeadOutOfTheRoot_data();
    void linksMayNotLeadOutOfTheRoot();
};

void ServerPathTest::resolvesWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << QStringLiteral("\\Mud2\\DB\\DataTable_HeroDB.db") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
    QTest::newRow("other-case") << QStringLiteral("\\mud2\\db\\datatable_herodb.DB") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
    QTest::newRow("missing-file-keeps-spelling") << QStringLiteral("\\MUD2\\Db\\Back\\New.db") << QStringLiteral("Mud2/DB/Back/New.db");
    QTest::newRow("missing-folder-stops-matching") << QStringLiteral("\\Mir200\\ENVIR\\x.txt") << QStringLiteral("Mir200/ENVIR/x.txt");
    QTest::newRow("chinese") << QStringLiteral("\\mud2\\db\\骷髅.TXT") << QStringLiteral("Mud2/DB/骷髅.txt");
}

void ServerPathTest::resolvesWithoutRegardToCase()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Mud2/DB"));
    for (const char16_t *name : {u"Mud2/DB/DataTable_HeroDB.db", u"Mud2/DB/骷髅.txt"}) {
        QFile f(dir.filePath(QString::fromUtf16(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString resolved = resolveServerPath(dir.path(), relative);
#ifdef Q_OS_WIN
    Q_UNUSED(expected);
    QCOMPARE(QDir::fromNativeSeparators(resolved).toLower(), (dir.path() + u'/' + QDir::fromNativeSeparators(relative.mid(1).replace(u'\\', u'/'))).toLower());
#else
    QCOMPARE(resolved, dir.path() + u'/' + expected);
#endif
}

void ServerPathTest::refusesComponentsThatLeaveTheBase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("骷髅.txt") << true;
    QTest::newRow("backslash-is-a-character") << QStringLiteral("A\\B.txt") <<
#ifdef Q_OS_WIN
        false;
#else
        true;
#endif
    QTest::newRow("slash") << QStringLiteral("a/b.txt") << false;
    QTest::newRow("dotdot") << QStringLiteral("..") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("empty") << QString() << false;
}

void ServerPathTest::refusesComponentsThatLeaveTheBase()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafePathComponent(name), safe);
    QCOMPARE(resolveBelow(QStringLiteral("/srv/root"), {QStringLiteral("MonItems"), name}).has_value(), safe);
    // Without a server root nothing resolves, not even to the file system's root.
    QCOMPARE(resolveBelow(QString(), {QStringLiteral("MonItems"), QStringLiteral("x.txt")}), std::nullopt);
}

void ServerPathTest::layoutBuildsEveryPathFromItsBase()
{
    QTemporaryDir dir;
    const QString root = QDir::toNativeSeparators(dir.path() + QStringLiteral("/Mirserver"));
    const ServerLayout layout(root);
    const QString sep = QDir::separator();
    QCOMPARE(layout.versionFolder(), root + sep);
    QCOMPARE(layout.database(), root + sep + QStringLiteral("Mud2%1DB%1DataTable_HeroDB.db").arg(sep));
    QCOMPARE(layout.suitsFile(), root + sep + QStringLiteral("Mir200%1Envir%1SuiteItemsList.txt").arg(sep));
    QCOMPARE(layout.triggerScript(), root + sep + QStringLiteral("Mir200%1Envir%1Market_Def%1QFunction-0.txt").arg(sep));
    QCOMPARE(layout.configIni(), root + sep + QStringLiteral("Config.ini"));
    QCOMPARE(layout.fileInFolder(ServerLayout::MonItemsFolder, QStringLiteral("A-B.txt")),
             root + sep + QStringLiteral("Mir200%1Envir%1MonItems%1A-B.txt").arg(sep));
    QCOMPARE(layout.fileInFolder(ServerLayout::MonItemsFolder, QStringLiteral("..")), std::nullopt);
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
    QTest::newRow("missing-file") << QStringList{} << QStringLiteral("MonItems/new/b.txt") << true;
    QTest::newRow("file-link-inside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("root/MonItems/a.txt")}
        << QStringLiteral("MonItems/l.txt") << true;
    QTest::newRow("file-link-outside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("outside/x.txt")}
        << QStringLiteral("MonItems/l.txt") << false;
    QTest::newRow("dangling-link-outside")
        << QStringList{QStringLiteral("root/MonItems/l.txt"), QStringLiteral("outside/none.txt")}
        << QStringLiteral("MonItems/l.txt") << false;
    QTest::newRow("folder-link-on-the-way")
        << QStringList{QStringLiteral("root/Out"), QStringLiteral("outside")} << QStringLiteral("Out/x.txt") << false;
    QTest::newRow("folder-link-on-the-way-to-a-new-file")
        << QStringList{QStringLiteral("root/Out"), QStringLiteral("outside")} << QStringLiteral("Out/new.txt") << false;
    QTest::newRow("link-to-a-device")
        << QStringList{QStringLiteral("root/MonItems/z.txt"), QStringLiteral("/dev/zero")}
        << QStringLiteral("MonItems/z.txt") << false;
    QTest::newRow("link-loop")
        << QStringList{QStringLiteral("root/MonItems/p.txt"), QStringLiteral("root/MonItems/q.txt"),
                       QStringLiteral("root/MonItems/q.txt"), QStringLiteral("root/MonItems/p.txt")}
        << QStringLiteral("MonItems/p.txt") << false;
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
    for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
        const QString target = links.at(i + 1).startsWith(u'/') ? links.at(i + 1) : dir.filePath(links.at(i + 1));
        QVERIFY(QFile::link(target, dir.filePath(links.at(i))));
    }
    // The root is given through a link of its own, and resolved through it.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("root")), dir.filePath(QStringLiteral("via"))));
    const QString root = dir.filePath(QStringLiteral("via"));
    const QString full = path.isEmpty() ? root : root + u'/' + path;
    QCOMPARE(RootGuard(root).contains(full), inside);
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QString reason;
    QCOMPARE(resolveInside(root, components, &reason).has_value(), inside);
    QCOMPARE(reason, inside ? QString() : outsideRootReason());
#endif
}

QTEST_GUILESS_MAIN(ServerPathTest)
#include "tst_serverpath.moc"
