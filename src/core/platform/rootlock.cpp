#include "platform/rootlock.h"

#include "platform/reason.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin {

namespace {

constexpr int kPollMs = 50;

QByteArray holderLine()
{
    // The program as the operator sees it in a process list.
    QString program = QCoreApplication::instance()
        ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        : QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("Selvin");
    return program.toUtf8() + '\t' + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

QString holderText(const QByteArray &line)
{
    const QList<QByteArray> parts = line.trimmed().split('\t');
    if (parts.size() != 2 || parts.at(0).isEmpty())
        return QStringLiteral("另一个程序");
    return QString::fromUtf8(parts.at(0)) + QStringLiteral("（进程 ") + QString::fromUtf8(parts.at(1))
        + QStringLiteral("）");
}

QString busyReason(const QByteArray &holder)
{
    return QStringLiteral("服务器文件正在被 %1 写入，请等它完成后再试。未做任何修改。").arg(holderText(holder));
}

QString failedReason(const QString &path, const QString &why)
{
    return QStringLiteral("无法建立写入记录，未做任何修改：") + TextFileError{path, why}.describe();
}

enum class Attempt { Held, Busy, Retry, Failed };

#ifdef Q_OS_WIN
// The holder's line sits at the start of the file; the lock is on a byte far past it, so that
// a waiting writer can still read who holds it.
constexpr DWORD kLockOffset = 0x7FFFFFF0;

Attempt tryLock(const QString &path, qintptr *handleOut, QByteArray *holder, QString *why)
{
    const QString native = QDir::toNativeSeparators(path);
    HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            return Attempt::Retry;
        *why = qt_error_string(int(error));
        return Attempt::Failed;
    }
    OVERLAPPED at{};
    at.Offset = kLockOffset;
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        char buffer[256];
        DWORD read = 0;
        OVERLAPPED start{};
        if (::ReadFile(handle, buffer, sizeof buffer, &read, &start))
            *holder = QByteArray(buffer, int(read));
        ::CloseHandle(handle);
        return Attempt::Busy;
    }
    const QByteArray line = holderLine();
    DWORD written = 0;
    OVERLAPPED start{};
    ::WriteFile(handle, line.constData(), DWORD(line.size()), &written, &start);
    ::SetFilePointer(handle, LONG(line.size()), nullptr, FILE_BEGIN);
    ::SetEndOfFile(handle);
    *handleOut = qintptr(handle);
    return Attempt::Held;
}

void unlock(const QString &, qintptr handle)
{
    // The file stays: deleting it could let two writers lock two files of one name.
    ::CloseHandle(HANDLE(handle));
}
#else
Attempt tryLock(const QString &path, qintptr *handleOut, QByteArray *holder, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    // Never through a link planted in its place.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (errno == ENOENT)
            return Attempt::Retry; // the folder went with the last writer
        *why = qt_error_string(errno);
        return Attempt::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            char buffer[256];
            const ssize_t read = ::pread(fd, buffer, sizeof buffer, 0);
            if (read > 0)
                *holder = QByteArray(buffer, qsizetype(read));
        }
        ::close(fd);
        if (error != EWOULDBLOCK) {
            *why = qt_error_string(error);
            return Attempt::Failed;
        }
        return Attempt::Busy;
    }
    // The holder before us removes the file while it holds it: a lock on a file that is no
    // longer at the path is no lock at all.
    struct stat opened;
    struct stat atPath;
    if (::fstat(fd, &opened) != 0 || ::lstat(name.constData(), &atPath) != 0 || opened.st_dev != atPath.st_dev
        || opened.st_ino != atPath.st_ino) {
        ::close(fd);
        return Attempt::Retry;
    }
    const QByteArray line = holderLine();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size()) {
        *why = qt_error_string(errno);
        ::unlink(name.constData());
        ::close(fd);
        return Attempt::Failed;
    }
    *handleOut = fd;
    return Attempt::Held;
}

void unlock(const QString &path, qintptr handle)
{
    // Removed while still locked, so the next writer finds no file or a fresh one.
    ::unlink(QFile::encodeName(path).constData());
    ::close(int(handle));
}
#endif

} // namespace

QString rootLockPathOf(const QString &serverRoot)
{
    // No ".lock" suffix: recovery takes those for the locks of runs and removes dead ones.
    return runFolderOf(serverRoot) + QStringLiteral("/writer.lck");
}

RootLock::RootLock(RootLock &&other) noexcept
    : mRoot(std::move(other.mRoot)), mPath(std::move(other.mPath)), mHandle(other.mHandle)
{
    other.mHandle = -1;
}

RootLock &RootLock::operator=(RootLock &&other) noexcept
{
    if (this != &other) {
        release();
        mRoot = std::move(other.mRoot);
        mPath = std::move(other.mPath);
        mHandle = other.mHandle;
        other.mHandle = -1;
    }
    return *this;
}

RootLock RootLock::acquire(const QString &serverRoot, QString *error, int waitMs)
{
    RootLock lock;
    // The lock itself is what a network share cannot be trusted with.
    if (const QString refusal = serverRootRefusal(serverRoot); !refusal.isEmpty()) {
        setReason(error, refusal);
        return lock;
    }
    const QString folder = runFolderOf(serverRoot);
    const QString path = rootLockPathOf(serverRoot);
    const QDeadlineTimer deadline(qMax(0, waitMs));
    int retries = 0;
    for (;;) {
        if (const QString refusal = runFolderRefusal(folder); !refusal.isEmpty()) {
            setReason(error, failedReason(folder, refusal));
            return lock;
        }
        if (!QDir().mkpath(folder)) {
            setReason(error, failedReason(folder, QFileInfo(folder).exists() && !QFileInfo(folder).isDir()
                                                       ? QStringLiteral("同名的文件已存在")
                                                       : QStringLiteral("无法创建文件夹")));
            return lock;
        }
        QByteArray holder;
        QString why;
        switch (tryLock(path, &lock.mHandle, &holder, &why)) {
        case Attempt::Held:
            lock.mRoot = serverRoot;
            lock.mPath = path;
            return lock;
        case Attempt::Failed:
            setReason(error, failedReason(path, why));
            return lock;
        case Attempt::Retry:
            // Races with a writer that just finished resolve in a step or two.
            if (++retries < 100)
                continue;
            setReason(error, failedReason(path, qt_error_string(EAGAIN)));
            return lock;
        case Attempt::Busy:
            if (deadline.hasExpired()) {
                setReason(error, busyReason(holder));
                return lock;
            }
            QThread::msleep(kPollMs);
            break;
        }
    }
}

void RootLock::release()
{
    if (mHandle == -1)
        return;
    unlock(mPath, mHandle);
    mHandle = -1;
    QDir().rmdir(runFolderOf(mRoot)); // only when no run is left in it: the root stays as it was
}

} // namespace selvin
