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
    if (!settings.childGroups().contains(kOldIniGroup.section(u'/', 0, 0)))
        return;
    settings.beginGroup(kOldIniGroup);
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
    settings.remove(kOldIniGroup);
    settings.sync();
}

std::unique_ptr<QSettings> openKey(const QString &iniFile, const QString &key, Access access = Access::Read)
{
    if (iniFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE") + key, QSettings::NativeFormat);
    if (access == Access::Write)
        QDir().mkpath(QFileInfo(iniFile).absolutePath());
    auto settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    migrateOldLayout(*settings);
    settings->beginGroup(iniGroup(key));
    return settings;
}

bool keyExists(const QSettings &settings)
{
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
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

SettingsStore::SettingsStore(QString iniFile) : mIniFile(std::move(iniFile)) {}

QString SettingsStore::location() const
{
    if (mIniFile.isEmpty())
        return QStringLiteral("HKEY_LOCAL_MACHINE") + settingsKey();
    return QDir::toNativeSeparators(QFileInfo(mIniFile).absoluteFilePath()) + QStringLiteral(" [Settings]");
}

std::optional<QString> SettingsStore::RegReadString(const QString &key, const QString &name,
                                                    const QString &defaultValue) const
{
    const auto settings = openKey(mIniFile, key);
    if (!keyExists(*settings))
        return defaultValue;
    const QVariant value = settings->value(name);
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::QStringList: return value.toStringList().join(QStringLiteral(", "));
    default: return std::nullopt;
    }
}

std::optional<qint32> SettingsStore::RegReadInteger(const QString &key, const QString &name,
                                                    qint32 defaultValue) const
{
    const auto settings = openKey(mIniFile, key);
    if (!keyExists(*settings))
        return defaultValue;
    const QVariant value = settings->value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return qint32(value.toUInt()); // a registry DWORD
    case QMetaType::QString: {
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
    const std::optional<qint32> number = RegReadInteger(key, name, defaultValue ? 1 : 0);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

void SettingsStore::RegWriteString(const QString &key, const QString &name, const QString &value)
{
    auto settings = openKey(mIniFile, key, Access::Write);
    settings->setValue(name, value);
    settings->sync();
}

void SettingsStore::RegWriteInteger(const QString &key, const QString &name, qint32 value)
{
    auto settings = openKey(mIniFile, key, Access::Write);
    // In the INI file a number is its decimal text; in the registry a DWORD.
    if (mIniFile.isEmpty())
        settings->setValue(name, value);
    else
        settings->setValue(name, QString::number(value));
    settings->sync();
}

void SettingsStore::RegWriteBool(const QString &key, const QString &name, bool value)
{
    RegWriteInteger(key, name, value ? 1 : 0);
}

} // namespace selvin
