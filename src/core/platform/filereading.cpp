#include "platform/filereading.h"

#include "platform/reason.h"
#include "platform/textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin {
namespace {

QString notRegularReason()
{
    return QStringLiteral("不是普通文件，不予读取");
}

QString tooLargeReason()
{
    return QStringLiteral("文件超过%1 MB，不予读取").arg(kMaxServerFileSize / (1024 * 1024));
}

// UTF-16 without its mark: in text of a user's list every line break, digit and Latin letter
// has a NUL byte in its code unit, always on the same side (the odd bytes for little endian).
// NUL bytes on both sides, or an odd length, are no UTF-16 text.
std::optional<TextEncoding> unmarkedUtf16(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    bool evenNul = false;
    bool oddNul = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\0')
            (i % 2 ? oddNul : evenNul) = true;
    }
    if (evenNul == oddNul)
        return std::nullopt;
    return oddNul ? TextEncoding::Utf16LeBom : TextEncoding::Utf16BeBom;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, QString *error)
{
    QFile file;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists()) {
        setReason(error, QStringLiteral("文件不存在"));
        return std::nullopt;
    }
    if (!info.isFile()) {
        setReason(error, notRegularReason());
        return std::nullopt;
    }
    const qint64 expectedSize = std::min<qint64>(info.size(), kMaxServerFileSize);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(error, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
#else
    // Non-blocking, so that opening a FIFO returns at once; what it is decides fstat.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setReason(error, errno == ENOENT ? QStringLiteral("文件不存在")
                                          : QStringLiteral("无法读取文件：") + qt_error_string(errno));
        return std::nullopt;
    }
    struct stat status;
    const bool statted = ::fstat(fd, &status) == 0;
    const int statError = errno;
    if (!statted || !S_ISREG(status.st_mode) || status.st_size > kMaxServerFileSize) {
        ::close(fd);
        setReason(error, !statted                      ? QStringLiteral("无法读取文件：") + qt_error_string(statError)
                          : !S_ISREG(status.st_mode) ? notRegularReason()
                                                     : tooLargeReason());
        return std::nullopt;
    }
    const qint64 expectedSize = status.st_size;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setReason(error, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
#endif
    // The size looked at first decides the buffer (a read of the limit would allocate the limit
    // for every file); the file may have grown since, so read on until its end, never past the limit.
    QByteArray bytes;
    qint64 want = expectedSize + 1;
    for (;;) {
        const QByteArray chunk = file.read(want);
        if (file.error() != QFileDevice::NoError) {
            setReason(error, QStringLiteral("无法读取文件：") + file.errorString());
            return std::nullopt;
        }
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > kMaxServerFileSize) {
            setReason(error, tooLargeReason());
            return std::nullopt;
        }
        want = std::min<qint64>(64 * 1024, kMaxServerFileSize + 1 - bytes.size());
    }
    return bytes;
}

std::optional<QString> decodeUserText(const QByteArray &bytes, QString *error)
{
    TextEncoding encoding = TextFile::detectEncoding(bytes);
    qsizetype mark = 0;
    switch (encoding) {
    case TextEncoding::Utf8Bom: mark = 3; break;
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: mark = 2; break;
    case TextEncoding::Gbk: {
        if (bytes.contains('\0')) {
            if (const std::optional<TextEncoding> utf16 = unmarkedUtf16(bytes))
                encoding = *utf16;
            break; // else refused below as no text
        }
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
        break;
    }
    }
    return TextFile::decodeText(bytes.mid(mark), encoding, error);
}

std::optional<QString> loadUserText(const QString &path, QString *error)
{
    QString reason;
    std::optional<QByteArray> bytes = readRegularFile(path, &reason);
    std::optional<QString> text = bytes ? decodeUserText(*bytes, &reason) : std::nullopt;
    if (!text && error)
        *error = TextFileError{path, reason}.describe();
    return text;
}

FileStamp FileStamp::of(const QString &path, const std::optional<QByteArray> &bytesRead)
{
    FileStamp stamp;
    stamp.path = path;
    // After the read: a change between the read and this look shows in the hash later.
    const QFileInfo info(path);
    stamp.exists = info.exists();
    if (!stamp.exists)
        return stamp;
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    if (bytesRead)
        stamp.hash = QCryptographicHash::hash(*bytesRead, QCryptographicHash::Sha256);
    return stamp;
}

QString changedSinceRead(const QString &path, const FileStamp &stamp)
{
    if (!stamp.isSet() || QFileInfo(stamp.path).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return QString();
    const QFileInfo info(path);
    bool same = info.exists() == stamp.exists;
    if (same && stamp.exists) {
        same = info.size() == stamp.size && info.lastModified() == stamp.modified;
        if (same) {
            const std::optional<QByteArray> now = readRegularFile(path);
            same = now && QCryptographicHash::hash(*now, QCryptographicHash::Sha256) == stamp.hash;
        }
    }
    if (same)
        return QString();
    return QStringLiteral("%1 在读取后已被其他程序修改，未写入任何内容。").arg(QDir::toNativeSeparators(path));
}

} // namespace selvin
