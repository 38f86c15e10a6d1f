/*
 * Loads, resets and saves the program's stored settings through a SettingsStore, all below the
 * single key from settingsKey(). LoadSettings reads every value once; if any read gives nullopt,
 * it writes the full default set and reads again, so a damaged store is replaced whole. readAll
 * and WriteDefaultSettings list the same names with the same defaults and must stay in step: a
 * missing number reads as nullopt, so a number that is read but never written would keep failing
 * after the reset. SavePath and SaveCustomButton change one field in memory and store it at once.
 */
#include "platform/setup.h"

#include <QDir>

namespace selvin {
namespace {

// Stored names count from 1: index 0 gives CustomFile1 and index 15 gives CustomFile16.
QString customFileName(int i) { return QStringLiteral("CustomFile%1").arg(i + 1); }
QString customNameName(int i) { return QStringLiteral("CustomName%1").arg(i + 1); }

// One pass over the stored values in their fixed order; false when any read failed.
bool readAll(const SettingsStore &store, TSetup &setup)
{
    const QString key = settingsKey();
    bool ok = true;
    // Each helper folds its own success into ok and keeps going, so every field is assigned even
    // after a failure. A failed read leaves an empty text, 0 or false, not the default passed in.
    auto text = [&](const char16_t *name, const QString &def) {
        const std::optional<QString> v = store.RegReadString(key, QString::fromUtf16(name), def);
        ok = ok && v.has_value();
        return v.value_or(QString());
    };
    auto number = [&](const char16_t *name, qint32 def) {
        const std::optional<qint32> v = store.RegReadInteger(key, QString::fromUtf16(name), def);
        ok = ok && v.has_value();
        return v.value_or(0);
    };
    auto yesNo = [&](const char16_t *name, bool def) {
        const std::optional<bool> v = store.RegReadBool(key, QString::fromUtf16(name), def);
        ok = ok && v.has_value();
        return v.value_or(false);
    };

    // The defaults given here apply only when the whole key is absent. Otherwise a missing text
    // reads as empty and a missing number or yes/no value fails the pass.
    setup.Path = text(u"Path", defaultServerRoot());
    setup.AddMode = number(u"AddMode", 0);
    setup.AddStart = text(u"AddStart", QStringLiteral("/"));
    setup.Addend = text(u"Addend", QStringLiteral("\\"));
    setup.OutMode = number(u"OutMode", 0);
    setup.OutType = number(u"OutType", 0);
    setup.OutClose = yesNo(u"OutClose", false);
    setup.OutOpenFile = yesNo(u"OutOpenFile", false);
    setup.ItemClass = yesNo(u"ItemClass", true);
    setup.MonClass = yesNo(u"MonClass", true);
    setup.SkillClass = yesNo(u"SkillClass", true);
    setup.ItemLanguage = yesNo(u"ItemLanguage", false);
    setup.MonLanguage = yesNo(u"MonLanguage", false);
    setup.SkillLanguage = yesNo(u"SkillLanguage", false);
    for (int i = 0; i < kQuickOpenButtonCount; ++i) {
        const std::optional<QString> v = store.RegReadString(key, customFileName(i), QString());
        ok = ok && v.has_value();
        setup.FilePath[i] = v.value_or(QString());
    }
    for (int i = 0; i < kQuickOpenButtonCount; ++i) {
        const std::optional<QString> v = store.RegReadString(key, customNameName(i), QString());
        ok = ok && v.has_value();
        setup.FileName[i] = v.value_or(QString());
    }
    return ok;
}

}

void WriteDefaultSettings(SettingsStore &store)
{
    const QString key = settingsKey();
    store.RegWriteString(key, QStringLiteral("Path"), defaultServerRoot());
    store.RegWriteInteger(key, QStringLiteral("AddMode"), 0);
    store.RegWriteString(key, QStringLiteral("AddStart"), QStringLiteral("/"));
    store.RegWriteString(key, QStringLiteral("Addend"), QStringLiteral("\\"));
    store.RegWriteInteger(key, QStringLiteral("OutMode"), 0);
    store.RegWriteInteger(key, QStringLiteral("OutType"), 0);
    store.RegWriteBool(key, QStringLiteral("OutClose"), false);
    store.RegWriteBool(key, QStringLiteral("OutOpenFile"), false);
    store.RegWriteBool(key, QStringLiteral("ItemClass"), true);
    store.RegWriteBool(key, QStringLiteral("MonClass"), true);
    store.RegWriteBool(key, QStringLiteral("SkillClass"), true);
    store.RegWriteBool(key, QStringLiteral("ItemLanguage"), false);
    store.RegWriteBool(key, QStringLiteral("MonLanguage"), false);
    store.RegWriteBool(key, QStringLiteral("SkillLanguage"), false);
    for (int i = 0; i < kQuickOpenButtonCount; ++i)
        store.RegWriteString(key, customFileName(i), QString());
    for (int i = 0; i < kQuickOpenButtonCount; ++i)
        store.RegWriteString(key, customNameName(i), QString());
}

namespace {

void loadOnce(const SettingsStore &store, TSetup &setup, const std::function<void(const QString &)> &showRoot,
              bool *ok)
{
    *ok = readAll(store, setup);
    // showRoot also runs after a failed first pass, so after a reset it is called a second time
    // with the default root.
    if (showRoot)
        showRoot(setup.Path);
    // MirPath is always derived from the Path just read and is never stored itself.
    setup.MirPath = versionFolderOf(setup.Path);
}

} // namespace

QString defaultServerRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("D:\\Mirserver");
#else
    return QDir::homePath() + QStringLiteral("/Mirserver");
#endif
}

QString versionFolderOf(const QString &serverRoot)
{
    // On Windows "D:\Mirserver" becomes "D:\Mirserver\"; QDir::separator() supplies the native
    // separator.
    return serverRoot + QDir::separator();
}

void LoadSettings(SettingsStore &store, TSetup &setup, const std::function<void(const QString &)> &showRoot)
{
    bool ok = false;
    loadOnce(store, setup, showRoot, &ok);
    if (ok)
        return;
    // The second pass's ok is not checked: setup keeps whatever that read gives, and any write
    // refusal has already gone to the store's problem handler.
    WriteDefaultSettings(store);
    loadOnce(store, setup, showRoot, &ok);
}

void SavePath(SettingsStore &store, TSetup &setup, const QString &root)
{
    setup.Path = root;
    store.RegWriteString(settingsKey(), QStringLiteral("Path"), root);
}

void SaveCustomButton(SettingsStore &store, TSetup &setup, int number, const QString &path, const QString &name)
{
    // Button 1 becomes index 0, which customFileName and customNameName turn back into CustomFile1
    // and CustomName1.
    const int i = number - 1;
    setup.FilePath[size_t(i)] = path;
    setup.FileName[size_t(i)] = name;
    // Memory is updated before the store and is not rolled back if the write is refused, so setup
    // can hold values the store lacks.
    store.RegWriteString(settingsKey(), customFileName(i), path);
    store.RegWriteString(settingsKey(), customNameName(i), name);
}

} // namespace selvin
