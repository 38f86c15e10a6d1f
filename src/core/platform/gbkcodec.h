#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace selvin::gbk {

// Table-driven conversions for the legacy code page (windows-936), for large files. The
// tables are built once from the system's converter and hold only the codes that convert
// both ways unchanged, so a result is always what that converter gives. nullopt means
// "not vouched for here" (an invalid or one-way code, a character without a code, no
// converter at all): the caller then asks the system converter, which decides and explains.
std::optional<QString> decode(QByteArrayView bytes);
std::optional<QByteArray> encode(QStringView text);
// Writes the bytes of text from out on, which has room for two bytes per UTF-16 unit, and
// returns their end; nullptr when a character is not vouched for. For writers that put a
// large text together piece by piece.
char *encodeInto(char *out, QStringView text);

// Whether this system converts the code page at all.
bool available();
// The system converter behind the tables (ICU on Linux, code page 936 of Windows), strict:
// text only when the bytes decode without fault and come back unchanged; bytes only when
// every character has a code of its own (no best-fit guess, no default character).
std::optional<QString> decodeStrict(QByteArrayView bytes);
std::optional<QByteArray> encodeStrict(QStringView text);
// Faults become replacement characters: for showing text that is not rewritten.
QString decodeLossy(QByteArrayView bytes);

} // namespace selvin::gbk
