#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvin {

// No real server text file comes near this; a larger one is refused rather than read.
constexpr qint64 kMaxServerFileSize = 64 * 1024 * 1024;

// The bytes of a regular file of at most kMaxServerFileSize. A FIFO, a device or a socket is
// refused without blocking on it; a missing file gives "文件不存在", other failures the
// system's reason.
std::optional<QByteArray> readRegularFile(const QString &path, QString *reason = nullptr);

// A file handed to a command by the user (names, contents, keyword lists): a byte-order mark
// decides its encoding, else bytes that are valid UTF-8 are UTF-8, else the legacy code page.
// Without a mark, NUL bytes all at odd offsets make it UTF-16 little endian, all at even
// offsets big endian (an even length, decoding without loss); any other NUL byte refuses it
// with a reason (not a text file).
std::optional<QString> decodeUserText(const QByteArray &bytes, QString *reason = nullptr);
// readRegularFile + decodeUserText; *error is "path：reason".
std::optional<QString> loadUserText(const QString &path, QString *error = nullptr);

} // namespace selvin
