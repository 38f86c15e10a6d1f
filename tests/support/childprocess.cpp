#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#endif

namespace selvin::test {

#ifdef Q_OS_UNIX
int runInChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void stopChildNow()
{
    ::_exit(0);
}

void killOnWritingBeyond(qint64 bytes)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit size{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &size);
}
#endif

#ifndef Q_OS_UNIX
namespace {

// Copies the files and folders below from into to; a file that cannot be read (a lock's) is skipped.
bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), target))
                return false;
            continue;
        }
        QFile in(entry.filePath());
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            continue;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Makes the folder to hold exactly what the folder copy holds. Files are written over in place,
// as a database another handle here keeps open cannot go; what the copy lacks goes first, so
// that a name differing only in letter case is not written through the entry it replaces.
bool putBack(const QString &copy, const QString &folder)
{
    const QDir source(copy);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList kept = source.entryList(filter);
    const QFileInfoList present = QDir(folder).entryInfoList(filter);
    for (const QFileInfo &entry : present) {
        if (kept.contains(entry.fileName()))
            continue;
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath());
        if (!gone)
            return false;
    }
    for (const QFileInfo &entry : source.entryInfoList(filter)) {
        const QString target = QDir(folder).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!QDir().mkpath(target) || !putBack(entry.filePath(), target))
                return false;
            continue;
        }
        QFile in(entry.filePath());
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = in.readAll();
        if (out.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace
#endif

KilledRun::KilledRun(QString root)
    : mRoot(std::move(root))
{
}

int KilledRun::run(const std::function<int()> &body)
{
#ifdef Q_OS_UNIX
    return runInChild(body);
#else
    if (!mCopy.isValid())
        return -1;
    const int result = body();
    if (!mStopped)
        return result;
    return mCopied && putBack(mCopy.path(), mRoot) ? 0 : -1;
#endif
}

void KilledRun::stopHere()
{
#ifdef Q_OS_UNIX
    stopChildNow();
#else
    if (mStopped)
        return;
    mStopped = true;
    mCopied = copyTree(mRoot, mCopy.path());
#endif
}

} // namespace selvin::test
