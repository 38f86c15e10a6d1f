/*
 * Reads and writes named settings either in an INI file or in the registry, opening a fresh
 * QSettings for every call. open() uses the INI file when one is set; otherwise it uses the user
 * root's key if that key holds anything, and the machine root's key if not. write() tries the
 * machine key first; when that is refused, it copies the machine key's values below the user root
 * so later reads find the whole key there. openKey migrates an INI file in the older group layout
 * each time one is opened. Write failures go to the optional problem handler.
 */
#include "platform/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <memory>

namespace selvin {
namespace {

enum class Access { Read, Write };

// Older runs wrote the registry path of the key as an INI group, escaped in every name.
const QString kOldIniGroup = QStringLiteral("SOFTWARE/WOW6432Node/Orrin数据库编辑器Tessik/Tessik专版");

// Maps a registry-style key to an INI group. The settings key becomes the flat "Settings" group.
// Any other key has its backslashes turned into slashes and its leading slashes dropped, so "\A\B"
// becomes the group "A/B".
QString iniGroup(const QString &key)
{
    if (key == settingsKey())
        return QStringLiteral("Settings");
    QString group = key;
    group.replace(u'\\', u'/');
    while (group.startsWith(u'/'))
        group.remove(0, 1);
    return group;
}

// Moves the values of the older layout into [Settings] and drops the old group; a value
// already in [Settings] wins. Done on first open; a file that cannot be written keeps the
// old form on disk but reads the same.
void migrateOldLayout(QSettings &settings)
{
    // The old group's first path segment is its top-level INI group; without that group there is
    // nothing to migrate and the file is left untouched.
    if (!settings.childGroups().contains(kOldIniGroup.section(u'/', 0, 0)))
        return;
    settings.beginGroup(kOldIniGroup);
    // Values are gathered while the old group is open and written only after endGroup, since
    // anything written inside the open group would land in it.
    QList<std::pair<QString, QVariant>> values;
    for (const QString &name : settings.childKeys())
        values.append({name, settings.value(name)});
    settings.endGroup();
    if (values.isEmpty())
        return;
    const QString group = iniGroup(settingsKey());
    for (const auto &[name, value] : values) {
        const QString key = group + u'/' + name;
        if (!settings.contains(key))
            settings.setValue(key, value);
    }
    // The whole old group is removed after the copy, including values skipped because [Settings]
    // already had them. sync then flushes both changes together.
    settings.remove(kOldIniGroup);
    settings.sync();
}

// The key's path names the 32-bit view's own folder; through that view the path leaves it out.
std::unique_ptr<QSettings> openRegistryKey(const QString &root, const QString &key)
{
    QString path = root + key;
    // Example: "HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\X" becomes
    // "HKEY_LOCAL_MACHINE\SOFTWARE\X". The match ignores case.
    path.replace(QStringLiteral("\\WOW6432Node"), QString(), Qt::CaseInsensitive);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(path, QSettings::Registry32Format);
#else
    return std::make_unique<QSettings>(path, QSettings::NativeFormat);
#endif
}

// A key counts as present when it holds a value or a subkey. An empty key counts as absent, so
// reads give their defaults and open() moves on to the machine root.
bool keyExists(const QSettings &settings)
{
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

// Only writes create the INI file's folder, so the sync can create the file. A read of a missing
// file just sees no values. The returned QSettings is already inside the key's group, so callers
// pass bare value names.
std::unique_ptr<QSettings> openKey(const QString &iniFile, const QString &key, Access access = Access::Read)
{
    if (access == Access::Write)
        QDir().mkpath(QFileInfo(iniFile).absolutePath());
    auto settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    migrateOldLayout(*settings);
    settings->beginGroup(iniGroup(key));
    return settings;
}

} // namespace

QString settingsKey()
{
    return QStringLiteral("\\SOFTWARE\\WOW6432Node\\Orrin数据库编辑器Tessik\\Tessik专版");
}

SettingsStore SettingsStore::userStore()
{
#ifdef Q_OS_WIN
    return SettingsStore();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/Selvin");
    return SettingsStore(folder + QStringLiteral("/settings.ini"));
#endif
}

// The private default constructor leaves mIniFile empty, and every method takes an empty mIniFile
// to mean the registry.
SettingsStore::SettingsStore(QString iniFile) : mIniFile(std::move(iniFile)) {}

SettingsStore SettingsStore::registry(QString machineRoot, QString userRoot)
{
    SettingsStore store;
    store.mMachineRoot = std::move(machineRoot);
    store.mUserRoot = std::move(userRoot);
    return store;
}

// A key once moved below the user's root is read there from then on.
std::unique_ptr<QSettings> SettingsStore::open(const QString &key) const
{
    if (!mIniFile.isEmpty())
        return openKey(mIniFile, key);
    auto user = openRegistryKey(mUserRoot, key);
    // The user key wins only if it holds something. Otherwise the machine key is returned even
    // when it does not exist; readers then detect that with keyExists and fall back to their
    // defaults.
    return keyExists(*user) ? std::move(user) : openRegistryKey(mMachineRoot, key);
}

void SettingsStore::report(const QString &message) const
{
    if (mOnProblem)
        mOnProblem(message);
}

void SettingsStore::write(const QString &key, const QString &name, const QVariant &value)
{
    // An INI file has no second location: a failed sync is only reported, and the value is lost
    // after this run.
    if (!mIniFile.isEmpty()) {
        auto settings = openKey(mIniFile, key, Access::Write);
        settings->setValue(name, value);
        settings->sync();
        if (settings->status() != QSettings::NoError)
            report(QStringLiteral("设置无法保存到%1，本次修改在下次启动时不会保留").arg(location()));
        return;
    }
    auto user = openRegistryKey(mUserRoot, key);
    // A user key that already holds values means the key was moved earlier, so the write goes
    // straight there and the machine key is not touched.
    if (!keyExists(*user)) {
        auto machine = openRegistryKey(mMachineRoot, key);
        machine->setValue(name, value);
        machine->sync();
        if (machine->status() == QSettings::NoError)
            return;
        // Refused (no administrator rights): the key moves whole, so nothing read is lost.
        for (const QString &existing : machine->allKeys())
            user->setValue(existing, machine->value(existing));
    }
    user->setValue(name, value);
    user->sync();
    const QString userKey = QDir::toNativeSeparators(mUserRoot + key);
    if (user->status() != QSettings::NoError) {
        report(QStringLiteral("设置无法保存到%1，也无法保存到%2，本次修改在下次启动时不会保留").arg(location(), userKey));
    } else if (!mToldOfUserRoot) {
        mToldOfUserRoot = true;
        report(QStringLiteral("设置无法写入%1（需要管理员权限），已改存到%2").arg(location(), userKey));
    }
}

QString SettingsStore::location() const
{
    // For the registry the text is always the machine root plus settingsKey(), whichever key was
    // written.
    if (mIniFile.isEmpty())
        return mMachineRoot + settingsKey();
    return QDir::toNativeSeparators(QFileInfo(mIniFile).absoluteFilePath()) + QStringLiteral(" [Settings]");
}

std::optional<QString> SettingsStore::RegReadString(const QString &key, const QString &name,
                                                    const QString &defaultValue) const
{
    const auto settings = open(key);
    if (!keyExists(*settings))
        return defaultValue;
    const QVariant value = settings->value(name);
    if (!value.isValid())
        return QString();
    // QSettings reads an unquoted INI value containing commas as a QStringList. Such a list is
    // joined with ", " into one text.
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::QStringList: return value.toStringList().join(QStringLiteral(", "));
    default: return std::nullopt;
    }
}

std::optional<qint32> SettingsStore::RegReadInteger(const QString &key, const QString &name,
                                                    qint32 defaultValue) const
{
    const auto settings = open(key);
    if (!keyExists(*settings))
        return defaultValue;
    const QVariant value = settings->value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        // The DWORD may arrive as a signed or an unsigned int. Going through toUInt and back to
        // qint32 keeps all 32 bits, so 4294967295 reads as -1.
        return qint32(value.toUInt()); // a registry DWORD
    case QMetaType::QString: {
        // Decimal text is accepted only from the INI file, where RegWriteInteger stores numbers as
        // text; in the registry, text where a number is expected is a type mismatch. In the INI
        // file "12" gives 12 and "12x" gives nullopt. A missing value is an invalid QVariant and
        // falls to the default case, giving nullopt rather than the default.
        if (!mIniFile.isEmpty()) {
            bool ok = false;
            const qint32 number = value.toString().toInt(&ok, 10);
            if (ok)
                return number;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> SettingsStore::RegReadBool(const QString &key, const QString &name, bool defaultValue) const
{
    // Works through RegReadInteger, so any nonzero number reads as true, and a text such as "true"
    // in the INI file gives nullopt. The default travels as 1 or 0.
    const std::optional<qint32> number = RegReadInteger(key, name, defaultValue ? 1 : 0);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

void SettingsStore::RegWriteString(const QString &key, const QString &name, const QString &value)
{
    write(key, name, value);
}

void SettingsStore::RegWriteInteger(const QString &key, const QString &name, qint32 value)
{
    // In the INI file a number is its decimal text; in the registry a DWORD.
    write(key, name, mIniFile.isEmpty() ? QVariant(value) : QVariant(QString::number(value)));
}

void SettingsStore::RegWriteBool(const QString &key, const QString &name, bool value)
{
    RegWriteInteger(key, name, value ? 1 : 0);
}

} // namespace selvin
