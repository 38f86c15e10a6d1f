#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvin {

// Reads values from Windows-profile INI files ("Config.ini") by the profile rules: UTF-16
// with a byte-order mark, otherwise the legacy code page; section and key names without
// regard to letter case; the first matching section and the first matching key win; lines
// trimmed; ";" comment lines ignored; the value is the text after the first "=", trimmed,
// with one pair of surrounding double or single quotes removed. Read-only, so undecodable
// bytes are replaced rather than refused.
namespace IniProfile {

// The bytes of a profile file as text.
QString decode(const QByteArray &bytes);

// The value of key in section; nullopt when the section or the key is missing.
std::optional<QString> value(const QString &text, const QString &section, const QString &key);
std::optional<QString> valueFromBytes(const QByteArray &bytes, const QString &section, const QString &key);

} // namespace IniProfile

// The value, or def when the file cannot be read or holds no such key.
QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &def = {});

} // namespace selvin
