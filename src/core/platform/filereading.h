#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace selvin {

// No real server text file comes near this; a larger one is refused rather than read.
constexpr qint64 kMaxServerFileSize = 64 * 1024 * 1024;

// The bytes of a regular file of at most kMaxServerFileSize. A FIFO, a device or a socket is
// refused without blocking on it; a missing file gives "文件不存在", other failures the
// system's reason.
std::optional<QByteArray> readRegularFile(const QString &path, QString *error = nullptr);

// A file handed to a command by the user (names, contents, keyword lists): a byte-order mark
// decides its encoding, else bytes that are valid UTF-8 are UTF-8, else the legacy code page.
// Without a mark, NUL bytes all at odd offsets make it UTF-16 little endian, all at even
// offsets big endian (an even length, decoding without loss); any other NUL byte refuses it
// with a reason (not a text file).
std::optional<QString> decodeUserText(const QByteArray &bytes, QString *error = nullptr);
// readRegularFile + decodeUserText; *error is "path：reason".
std::optional<QString> loadUserText(const QString &path, QString *error = nullptr);

// What a file was when it was read, so that a rewrite of it can tell that another program
// changed it meanwhile: size, modification time and a hash of the bytes read.
struct FileStamp {
    QString path; // empty: nothing was read, nothing to compare
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QByteArray hash;

    // After bytes were read from path; a file that was not there has a stamp too.
    static FileStamp of(const QString &path, const std::optional<QByteArray> &bytesRead);
    bool isSet() const { return !path.isEmpty(); }
};

// Empty when path is still what stamp saw (or the stamp is of another path or not set);
// else the refusal naming the file. Call it under the server's RootLock, right before the
// rewrite, so that nobody can change the file between the check and the write.
QString changedSinceRead(const QString &path, const FileStamp &stamp);

} // namespace selvin
