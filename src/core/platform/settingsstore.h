#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace selvin {

// The key every setting lives in (below HKEY_LOCAL_MACHINE on Windows).
QString settingsKey();

// Named values in one key. On Windows the registry; elsewhere, or when given a file,
// an INI file whose section [Settings] holds the values as plain keys (Path=, Mode=, ...)
// and in which a number is its decimal text. A file in the older form, the registry path
// repeated in every key, is rewritten in this form when first opened. Every call opens the
// store afresh and caches nothing.
//
// Reads return nullopt for what the registry would report as an error: a missing or
// mistyped number, a text value of another type. A key that cannot be opened gives
// the default; a missing text value gives an empty text.
class SettingsStore {
public:
    // The user's store: the registry on Windows, settings.ini in the user's configuration folder elsewhere.
    static SettingsStore userStore();
    explicit SettingsStore(QString iniFile);
    // The registry below the given roots ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER" for the
    // user's store): a test can give a machine root that refuses writes.
    static SettingsStore registry(QString machineRoot, QString userRoot);

    const QString &iniFile() const { return mIniFile; }
    // For people: the INI file's native path, or the registry key.
    QString location() const;

    std::optional<QString> RegReadString(const QString &key, const QString &name, const QString &defaultValue) const;
    std::optional<qint32> RegReadInteger(const QString &key, const QString &name, qint32 defaultValue) const;
    std::optional<bool> RegReadBool(const QString &key, const QString &name, bool defaultValue) const;

    // Writes create the key when needed. A registry write the machine key refuses (no
    // administrator rights) goes with every value of the key below the user's root, which is
    // read first from then on; a refused INI file is left as it is. Both are told to the
    // problem handler, the move to the user's root once per store.
    void setProblemHandler(std::function<void(const QString &)> handler) { mOnProblem = std::move(handler); }
    void RegWriteString(const QString &key, const QString &name, const QString &value);
    void RegWriteInteger(const QString &key, const QString &name, qint32 value);
    void RegWriteBool(const QString &key, const QString &name, bool value);

private:
    SettingsStore() = default;
    std::unique_ptr<QSettings> open(const QString &key) const;
    void write(const QString &key, const QString &name, const QVariant &value);
    void report(const QString &message) const;

    QString mIniFile; // empty: the native registry
    QString mMachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
    QString mUserRoot = QStringLiteral("HKEY_CURRENT_USER");
    std::function<void(const QString &)> mOnProblem;
    bool mToldOfUserRoot = false;
};

} // namespace selvin
