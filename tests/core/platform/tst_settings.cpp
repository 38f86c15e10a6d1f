/*
 * Tests SettingsStore and the functions that load a TSetup from it or save parts of it, over an
 * INI file in a fresh temporary folder for each test. The seed helper writes raw values through
 * QSettings, so a test can start from a file as a hand edit or an older run left it. LoadSettings
 * then reads the store, reports each root it shows through an optional callback, and in some cases
 * resets the whole key to defaults. The tests check when that reset happens, how numbers, yes/no
 * values and texts read back, the plain layout of the written file, the rewrite of the older
 * grouped form, problem reports when writes fail, and on Windows the move from a refused machine
 * key to a user key.
 */
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// Seeding all eleven names with 0 gives a store whose only gap, unless a test adds it, is Path.
const QStringList kNumberAndYesNoNames = {
    QStringLiteral("AddMode"),   QStringLiteral("OutMode"),      QStringLiteral("OutType"),
    QStringLiteral("OutClose"),  QStringLiteral("OutOpenFile"),  QStringLiteral("ItemClass"),
    QStringLiteral("MonClass"),  QStringLiteral("SkillClass"),   QStringLiteral("ItemLanguage"),
    QStringLiteral("MonLanguage"), QStringLiteral("SkillLanguage"),
};

// Writes values straight into the INI file, as a hand edit would have; an older run
// wrote them below the registry path of the key.
void seed(const QString &file, const QList<std::pair<QString, QString>> &values,
          const QString &group = QStringLiteral("Settings"))
{
    // QSettings writes its file at the latest when s is destroyed at the end of this function, so
    // the values are on disk before the store under test opens the same file.
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(group);
    // A later pair with the same name overwrites an earlier one, which is how tests replace a
    // seeded 0.
    for (const auto &[name, value] : values)
        s.setValue(name, value);
}

QList<std::pair<QString, QString>> allButPath()
{
    QList<std::pair<QString, QString>> values;
    for (const QString &name : kNumberAndYesNoNames)
        values.append({name, QStringLiteral("0")});
    return values;
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test slot; emplace destroys the previous QTemporaryDir, removing its
    // folder, so each test starts with no settings file.
    void init() { mDir.emplace(); mFile = mDir->filePath(QStringLiteral("settings.ini")); }
    void noKeyGivesDefaultsAndWritesNothing();
    void keyWithOnlyPathResetsEverything();
    void mistypedNumberResetsEverything();
    void missingPathReadsEmptyWithoutReset();
    void nonZeroReadsAsYes();
    void writtenValuesReadBack();
    void savePathStoresRoot();
    void fileHoldsPlainKeys();
    void olderFormIsRewrittenWithValuesKept();
    void fileThatCannotBeWrittenIsReported();
    void refusedMachineKeyMovesToUserKey();

private:
    std::optional<QTemporaryDir> mDir;
    QString mFile;
};

void SettingsTest::noKeyGivesDefaultsAndWritesNothing()
{
    SettingsStore store(mFile);
    TSetup setup;
    QStringList shown;
    // The callback collects every root LoadSettings shows, in order.
    LoadSettings(store, setup, [&](const QString &root) { shown << root; });
    QCOMPARE(setup.Path, defaultServerRoot());
    QCOMPARE(shown, QStringList{defaultServerRoot()});
    QCOMPARE(setup.MirPath, defaultServerRoot() + QDir::separator());
    QCOMPARE(setup.AddStart, QStringLiteral("/"));
    QCOMPARE(setup.Addend, QStringLiteral("\\"));
    QVERIFY(setup.ItemClass && setup.MonClass && setup.SkillClass);
    QVERIFY(!setup.ItemLanguage && !setup.OutClose && !setup.OutOpenFile);
    QCOMPARE(setup.Mode, 0);
    // Reading an empty store must not create the settings file.
    QVERIFY(!QFile::exists(mFile));
}

void SettingsTest::keyWithOnlyPathResetsEverything()
{
    seed(mFile, {{QStringLiteral("Path"), QStringLiteral("/srv/old")}});
    SettingsStore store(mFile);
    TSetup setup;
    QStringList shown;
    LoadSettings(store, setup, [&](const QString &root) { shown << root; });
    // Phase 1 shows the stored root, the reset phase shows the default.
    QCOMPARE(shown, (QStringList{QStringLiteral("/srv/old"), defaultServerRoot()}));
    QCOMPARE(setup.Path, defaultServerRoot());
    QVERIFY(setup.ItemClass);
    const QString key = settingsKey();
    // After the reset every value reads back its default whatever default the read is given:
    // OutType 0 rather than 9, SkillClass yes rather than no.
    QCOMPARE(store.RegReadString(key, QStringLiteral("Path"), QString()), defaultServerRoot());
    QCOMPARE(store.RegReadInteger(key, QStringLiteral("OutType"), 9), 0);
    QCOMPARE(store.RegReadBool(key, QStringLiteral("SkillClass"), false), true);
    QCOMPARE(store.RegReadString(key, QStringLiteral("Addend"), QString()), QStringLiteral("\\"));
    // A custom name reads empty rather than the "x" passed, as any absent text does in an existing
    // key.
    QCOMPARE(store.RegReadString(key, QStringLiteral("CustomName16"), QStringLiteral("x")), QString());
}

void SettingsTest::mistypedNumberResetsEverything()
{
    auto values = allButPath();
    values.append({QStringLiteral("Path"), QStringLiteral("/srv/game")});
    // "two" is no number; one mistyped number resets the whole key, so Path goes back to the
    // default and OutMode reads 0 rather than the 7 passed.
    values.append({QStringLiteral("OutMode"), QStringLiteral("two")});
    seed(mFile, values);
    SettingsStore store(mFile);
    TSetup setup;
    LoadSettings(store, setup);
    QCOMPARE(setup.Path, defaultServerRoot());
    QCOMPARE(store.RegReadInteger(settingsKey(), QStringLiteral("OutMode"), 7), 0);
}

void SettingsTest::missingPathReadsEmptyWithoutReset()
{
    auto values = allButPath();
    values.append({QStringLiteral("ItemLanguage"), QStringLiteral("1")});
    seed(mFile, values);
    SettingsStore store(mFile);
    TSetup setup;
    LoadSettings(store, setup);
    // A missing Path alone causes no reset: Path reads empty and the stored values stay in force.
    QCOMPARE(setup.Path, QString());
    QVERIFY(setup.ItemLanguage);
    QVERIFY(!setup.ItemClass); // stored 0, not the default
    QCOMPARE(store.RegReadString(settingsKey(), QStringLiteral("Path"), QStringLiteral("x")), QString());
}

void SettingsTest::nonZeroReadsAsYes()
{
    auto values = allButPath();
    values.append({QStringLiteral("ItemClass"), QStringLiteral("5")});
    values.append({QStringLiteral("MonClass"), QStringLiteral("-1")});
    seed(mFile, values);
    SettingsStore store(mFile);
    TSetup setup;
    LoadSettings(store, setup);
    // Any nonzero number, 5 or -1 alike, reads as yes; only 0 reads as no.
    QVERIFY(setup.ItemClass);
    QVERIFY(setup.MonClass);
    QVERIFY(!setup.SkillClass);
}

void SettingsTest::writtenValuesReadBack()
{
    SettingsStore store(mFile);
    const QString key = settingsKey();
    store.RegWriteBool(key, QStringLiteral("MonLanguage"), true);
    store.RegWriteBool(key, QStringLiteral("ItemClass"), false);
    store.RegWriteInteger(key, QStringLiteral("OutType"), 1);
    // Commas, an equals sign and quotes must survive the INI round trip unchanged.
    store.RegWriteString(key, QStringLiteral("CustomName3"), QStringLiteral("怪物, 列表 = \"x\""));
    QCOMPARE(store.RegReadBool(key, QStringLiteral("MonLanguage"), false), true);
    QCOMPARE(store.RegReadBool(key, QStringLiteral("ItemClass"), true), false);
    QCOMPARE(store.RegReadInteger(key, QStringLiteral("OutType"), 0), 1);
    QCOMPARE(store.RegReadString(key, QStringLiteral("CustomName3"), QString()),
             QStringLiteral("怪物, 列表 = \"x\""));
    // A missing number in an existing key is an error, a missing text is empty.
    QCOMPARE(store.RegReadInteger(key, QStringLiteral("AddMode"), 0), std::nullopt);
    QCOMPARE(store.RegReadString(key, QStringLiteral("AddStart"), QStringLiteral("/")), QString());
}

void SettingsTest::savePathStoresRoot()
{
    SettingsStore store(mFile);
    TSetup setup;
    // SavePath sets the root both in setup and in the store.
    SavePath(store, setup, QStringLiteral("/srv/游戏"));
    QCOMPARE(setup.Path, QStringLiteral("/srv/游戏"));
    QCOMPARE(store.RegReadString(settingsKey(), QStringLiteral("Path"), QString()), QStringLiteral("/srv/游戏"));
}

void SettingsTest::fileHoldsPlainKeys()
{
    SettingsStore store(mFile);
    TSetup setup;
    SavePath(store, setup, QStringLiteral("/srv/游戏"));
    SaveCustomButton(store, setup, 2, QStringLiteral("/srv/a.txt"), QStringLiteral("说明"));
    QFile file(mFile);
    // Text mode: QSettings writes CR LF on Windows.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // The file must begin with the Settings group and hold plain key=value lines, with non-ASCII
    // text written as UTF-8 rather than escaped.
    QVERIFY2(text.startsWith(QStringLiteral("[Settings]\n")), qPrintable(text));
    for (const QString &line : {QStringLiteral("Path=/srv/游戏"), QStringLiteral("CustomFile2=/srv/a.txt"),
                                QStringLiteral("CustomName2=说明")})
        QVERIFY2(text.contains(line + u'\n'), qPrintable(text));
}

void SettingsTest::olderFormIsRewrittenWithValuesKept()
{
    QList<std::pair<QString, QString>> values = allButPath();
    values.append({QStringLiteral("Path"), QStringLiteral("/srv/旧")});
    values.append({QStringLiteral("AddStart"), QStringLiteral("<")});
    values.append({QStringLiteral("CustomName4"), QStringLiteral("任务脚本")});
    // Seeded under the older long group path; QSettings joins its parts with backslashes and
    // escapes non-ASCII characters with %U, which the raw file is checked for below.
    seed(mFile, values, QStringLiteral("SOFTWARE/WOW6432Node/Orrin数据库编辑器Tessik/Tessik专版"));
    QFile file(mFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("WOW6432Node\\Orrin%U"));
    file.close();

    SettingsStore store(mFile);
    TSetup setup;
    // Loading reads the older form, keeping every value: the stored Path, AddStart and
    // CustomName4, which lands in FileName[3].
    LoadSettings(store, setup, [](const QString &) {});
    QCOMPARE(setup.Path, QStringLiteral("/srv/旧"));
    QCOMPARE(setup.AddStart, QStringLiteral("<"));
    QCOMPARE(setup.FileName[3], QStringLiteral("任务脚本"));

    // Text mode: QSettings writes CR LF on Windows.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // After loading, the old group is gone and its values sit as plain keys under the Settings
    // group.
    QVERIFY2(!text.contains(QStringLiteral("SOFTWARE")) && !text.contains(QStringLiteral("%U")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Path=/srv/旧\n")) && text.contains(QStringLiteral("OutMode=0\n")),
             qPrintable(text));
}

void SettingsTest::fileThatCannotBeWrittenIsReported()
{
    // A file where the folder should be: no user, administrator or not, can write below it.
    QFile blocker(mDir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path goes through a plain file as if it were a folder, so every write to this store
    // fails.
    SettingsStore store(blocker.fileName() + QStringLiteral("/settings.ini"));
    QStringList told;
    store.setProblemHandler([&told](const QString &message) { told += message; });
    store.RegWriteInteger(settingsKey(), QStringLiteral("OutType"), 1);
    store.RegWriteString(settingsKey(), QStringLiteral("Path"), QStringLiteral("D:\\Mirserver"));
    // Each failed write reports once, so two writes give two messages; the first names the
    // unwritable file.
    QCOMPARE(told.size(), 2);
    QVERIFY2(told.first().contains(QStringLiteral("设置无法保存到")) && told.first().contains(QStringLiteral("blocker")),
             qPrintable(told.first()));

    SettingsStore fine(mFile);
    fine.setProblemHandler([&told](const QString &message) { told += message; });
    fine.RegWriteInteger(settingsKey(), QStringLiteral("OutType"), 1);
    // Writes to a writable file report nothing, so the count stays at two.
    QCOMPARE(told.size(), 2);
}

// A machine key that refuses writes, as one below HKEY_LOCAL_MACHINE does for a user without
// administrator rights: here a key name longer than the registry takes.
void SettingsTest::refusedMachineKeyMovesToUserKey()
{
#ifndef Q_OS_WIN
    QSKIP("the registry exists on Windows only");
#else
    // The test key lives under the current user and carries the process id, so two runs at once
    // use separate keys.
    const QString base = QStringLiteral("HKEY_CURRENT_USER\\Software\\Selvin-test-%1").arg(QCoreApplication::applicationPid());
    const QString userRoot = base + QStringLiteral("\\user");
    // The first path is the machine key that refuses writes; the second is where values go once it
    // has.
    SettingsStore store = SettingsStore::registry(base + QStringLiteral("\\") + QString(300, u'x'), userRoot);
    QStringList told;
    store.setProblemHandler([&told](const QString &message) { told += message; });
    const QString key = settingsKey();
    // Before any write, nothing is stored, so the default 7 comes back.
    QCOMPARE(store.RegReadInteger(key, QStringLiteral("OutType"), 7), 7);
    store.RegWriteInteger(key, QStringLiteral("OutType"), 1);
    store.RegWriteString(key, QStringLiteral("Path"), QStringLiteral("D:\\Mirserver"));
    // Values written after the refusal read back through the same store from the user key.
    QCOMPARE(store.RegReadInteger(key, QStringLiteral("OutType"), 7), 1);
    QCOMPARE(store.RegReadString(key, QStringLiteral("Path"), QString()), QStringLiteral("D:\\Mirserver"));
    // Told once, naming where the settings went.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("HKEY_CURRENT_USER")), qPrintable(told.first()));
    // In the user's key of the 32-bit view, as a DWORD and a text.
    QSettings user(userRoot + QStringLiteral("\\SOFTWARE\\Orrin数据库编辑器Tessik\\Tessik专版"), QSettings::Registry32Format);
    // The number must be stored as an integer, not a text.
    QCOMPARE(user.value(QStringLiteral("OutType")).typeId(), int(QMetaType::Int));
    QCOMPARE(user.value(QStringLiteral("Path")).toString(), QStringLiteral("D:\\Mirserver"));
    // Removes the whole test key, the user key below it included.
    QSettings(base, QSettings::Registry32Format).remove(QString());
#endif
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
