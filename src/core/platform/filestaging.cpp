#include "platform/filestaging.h"

#include "platform/reason.h"
#include "platform/serverpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin::staging {
namespace {

// The system's words for an error number; never an empty or "unknown" text for a real failure.
QString systemReason(int error)
{
    return qt_error_string(error == 0 ? EIO : error);
}

#ifndef Q_OS_WIN
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// write() may take fewer bytes than asked; only all of them count as written.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
        data += done;
        left -= done;
    }
    return 0;
}

int syncData(int fd)
{
#if defined(F_FULLFSYNC)
    // fsync on these systems leaves the data in the drive's cache.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
    return ::fsync(fd) == 0 ? 0 : errno;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(fd) == 0 ? 0 : errno;
#else
    return ::fsync(fd) == 0 ? 0 : errno;
#endif
}

// Gives the new file what the old one had. The owner first: chown clears set-id bits.
int copyOwnerAndMode(int fd, const QString &target)
{
    struct stat old;
    if (::stat(nativePath(target).constData(), &old) != 0)
        return errno == ENOENT ? 0 : errno;
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return errno;
    // Only a privileged process may give a file away; others keep the file as theirs.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0
        && errno != EPERM) {
        return errno;
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}
#endif

} // namespace

QString writeError(const QString &detail)
{
    return QStringLiteral("无法写入文件：") + detail;
}

QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (info.isSymbolicLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    if (depth == 0)
        info.setFile(path); // a loop: the rename will replace the link itself
    return QDir::cleanPath(info.absoluteFilePath());
}

QString tempPathFor(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    QString stem = info.fileName();
    while (QFile::encodeName(stem).size() > 200) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return info.path() + u'/' + stem + QStringLiteral(".selvin-") + tag + QStringLiteral(".tmp");
}

bool renameEntry(const QString &from, const QString &to, QString *error)
{
    QFile file(from);
    if (!file.rename(to)) {
        setReason(error, file.errorString());
        return false;
    }
    const QString name = QFileInfo(to).fileName();
    const QString oldName = QFileInfo(from).fileName();
    const QString folder = QFileInfo(to).path();
    if (name == oldName || name.compare(oldName, Qt::CaseInsensitive) != 0
        || entriesNamedAlike(folder, name).contains(name))
        return true;
    const QString step = caseStepPath(to);
    QFile again(from);
    if (!again.rename(step)) {
        setReason(error, again.errorString());
        return false;
    }
    if (again.rename(to))
        return true;
    setReason(error, again.errorString());
    QFile::rename(step, from);
    return false;
}

QString caseStepPath(const QString &to)
{
    return to + QStringLiteral(".selvin-case");
}

QString runIdOfTemp(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\.selvin-([0-9a-z]+)-[0-9a-z]+\\.tmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString tempNameFilter()
{
    return QStringLiteral("*.selvin-*.tmp");
}

QString refusalFor(const QString &target)
{
    const QFileInfo existing(target);
    if (!existing.exists())
        return QString();
    if (existing.isDir())
        return writeError(QStringLiteral("同名的文件夹已存在"));
    // A read-only file could be renamed over; we respect it as the system's own writes would.
    if (!existing.isWritable())
        return writeError(QStringLiteral("文件是只读的"));
    return QString();
}

#ifndef Q_OS_WIN

bool stageFile(const QString &temp, const QString &target, const QByteArray &bytes, Flush flush, QString *error)
{
    // Created exclusively, with the permissions a new file gets (umask applies).
    const int fd = ::open(nativePath(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        setReason(error, writeError(systemReason(errno)));
        return false;
    }
    int code = copyOwnerAndMode(fd, target);
    if (code == 0)
        code = writeAll(fd, bytes);
    if (code == 0) {
        // Flush::Now waits here; otherwise the batch waits for every file at once at its
        // commit, on many threads, and the file system folds those waits into few commits of
        // its own. (Starting each file's write-back here made runs slower: each start waited.)
        if (flush == Flush::Now)
            code = syncData(fd);
    }
    // Some file systems report a failed write only here.
    if (::close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code != 0) {
        ::unlink(nativePath(temp).constData());
        setReason(error, writeError(systemReason(code)));
        return false;
    }
    return true;
}

bool flushFile(const QString &path, QString *error)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setReason(error, writeError(systemReason(errno)));
        return false;
    }
    const int code = syncData(fd);
    ::close(fd);
    if (code != 0) {
        setReason(error, writeError(systemReason(code)));
        return false;
    }
    return true;
}

bool replaceFile(const QString &temp, const QString &target, QString *error)
{
    if (::rename(nativePath(temp).constData(), nativePath(target).constData()) == 0)
        return true;
    setReason(error, writeError(systemReason(errno)));
    return false;
}

bool flushFolder(const QString &folder, QString *error)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setReason(error, systemReason(errno));
        return false;
    }
    // Some file systems cannot flush a folder; there is nothing more to do on them.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int code = errno;
    ::close(fd);
    if (!flushed)
        setReason(error, systemReason(code));
    return flushed;
}

#else // Windows: Qt's file layer, flushed with _commit; renames write through.

bool stageFile(const QString &temp, const QString &target, const QByteArray &bytes, Flush flush, QString *error)
{
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        setReason(error, writeError(file.errorString()));
        return false;
    }
    const QFileInfo existing(target);
    QString failure;
    if (existing.exists() && !file.setPermissions(existing.permissions()))
        failure = file.errorString();
    if (failure.isEmpty() && file.write(bytes) != bytes.size())
        failure = systemReason(int(::GetLastError()));
    if (failure.isEmpty() && flush == Flush::Now && ::_commit(file.handle()) != 0)
        failure = systemReason(errno);
    file.close();
    if (failure.isEmpty() && file.error() != QFileDevice::NoError)
        failure = file.errorString();
    if (!failure.isEmpty()) {
        QFile::remove(temp);
        setReason(error, writeError(failure));
        return false;
    }
    return true;
}

bool flushFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        setReason(error, writeError(file.errorString()));
        return false;
    }
    if (::_commit(file.handle()) != 0) {
        setReason(error, writeError(systemReason(errno)));
        return false;
    }
    return true;
}

bool replaceFile(const QString &temp, const QString &target, QString *error)
{
    const QString from = QDir::toNativeSeparators(temp);
    const QString to = QDir::toNativeSeparators(target);
    if (::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    setReason(error, writeError(qt_error_string(int(::GetLastError()))));
    return false;
}

bool flushFolder(const QString &, QString *)
{
    return true; // MOVEFILE_WRITE_THROUGH did it
}

#endif

} // namespace selvin::staging
