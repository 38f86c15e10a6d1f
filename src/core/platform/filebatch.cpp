#include "platform/filebatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin {
namespace {

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

QString writeError(const QString &detail)
{
    return QStringLiteral("无法写入文件：") + detail;
}

// The file a write of path replaces. Links are followed as QSaveFile follows them, so the
// link stays a link and the file it names gets the new content.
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

QString keyOf(const QString &target)
{
#ifdef Q_OS_WIN
    return target.toCaseFolded(); // one file, whatever the letter case
#else
    return target;
#endif
}

// "<name>.selvin-<random>.tmp": never taken for a drop file (".txt"), and a leftover after a
// crash still says whose it was. The name part is cut so the whole stays within NAME_MAX.
QString tempName(const QString &target)
{
    const QFileInfo info(target);
    QString stem = info.fileName();
    while (QFile::encodeName(stem).size() > 200) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return info.path() + u'/' + stem + QStringLiteral(".selvin-")
        + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36) + QStringLiteral(".tmp");
}

// Flushes one file on its own: the way on systems without syncfs, and the check of each file
// when a file system's syncfs reported an error.
bool flushFile(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        setReason(reason, writeError(file.errorString()));
        return false;
    }
#ifdef Q_OS_WIN
    const bool flushed = ::_commit(file.handle()) == 0;
#elif defined(F_FULLFSYNC)
    // fsync on these systems leaves the data in the drive's cache.
    const bool flushed = ::fcntl(file.handle(), F_FULLFSYNC) == 0 || ::fsync(file.handle()) == 0;
#else
    const bool flushed = ::fsync(file.handle()) == 0;
#endif
    if (!flushed) {
        setReason(reason, writeError(qt_error_string(errno)));
        return false;
    }
    return true;
}

// Replaces target by temp in one step: whoever opens target sees the old or the new file.
// QFile::rename refuses an existing target, so the system calls are used directly.
bool replaceFile(const QString &temp, const QString &target, QString *reason)
{
#ifdef Q_OS_WIN
    const QString from = QDir::toNativeSeparators(temp);
    const QString to = QDir::toNativeSeparators(target);
    if (::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    setReason(reason, writeError(qt_error_string(int(::GetLastError()))));
    return false;
#else
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    setReason(reason, writeError(qt_error_string(errno)));
    return false;
#endif
}

#ifndef Q_OS_WIN
// A rename is durable only once its folder is; one flush per folder covers all its renames.
bool flushFolder(const QString &folder, QString *reason)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setReason(reason, qt_error_string(errno));
        return false;
    }
    // Some file systems cannot flush a folder; there is nothing more to do on them.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close(fd);
    if (!flushed)
        setReason(reason, qt_error_string(error));
    return flushed;
}
#endif

} // namespace

FileBatch::~FileBatch()
{
    discard();
}

bool FileBatch::write(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QString target = resolvedTarget(path);
    const QString key = keyOf(target);
    // A failed write must not leave an older staged content to be committed in its place.
    if (const auto staged = mIndex.constFind(key); staged != mIndex.cend())
        drop(*staged);

    const QFileInfo existing(target);
    if (existing.exists()) {
        if (existing.isDir()) {
            setReason(reason, writeError(QStringLiteral("同名的文件夹已存在")));
            return false;
        }
        // A read-only file could be renamed over; QSaveFile refuses it, and so do we.
        if (!existing.isWritable()) {
            setReason(reason, writeError(QStringLiteral("文件是只读的")));
            return false;
        }
    }

    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(tempName(target));
        // Created exclusively, with the permissions a new file gets (QTemporaryFile would make it 0600).
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (attempt == 16 || !QFileInfo::exists(temp.fileName())) {
            setReason(reason, writeError(temp.errorString()));
            return false;
        }
    }
    auto fail = [&](const QString &detail) {
        temp.close();
        QFile::remove(temp.fileName());
        setReason(reason, writeError(detail));
        return false;
    };
    if (existing.exists() && !temp.setPermissions(existing.permissions()))
        return fail(temp.errorString());

    quint64 device = 0;
#ifdef Q_OS_LINUX
    struct stat status;
    if (::fstat(temp.handle(), &status) != 0)
        return fail(qt_error_string(errno));
    device = quint64(status.st_dev);
    if (!mSyncHandles.contains(device)) {
        // -1 when the folder cannot be opened: that file system is flushed file by file.
        mSyncHandles.insert(device, ::open(QFile::encodeName(existing.absolutePath()).constData(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
#endif

    if (temp.write(bytes) != bytes.size())
        return fail(temp.errorString());
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return fail(temp.errorString());

    mIndex.insert(key, mEntries.size());
    mEntries.append({path, target, temp.fileName(), device});
    return true;
}

bool FileBatch::isPending(const QString &path) const
{
    return !mIndex.isEmpty() && mIndex.contains(keyOf(resolvedTarget(path)));
}

std::optional<QByteArray> FileBatch::pending(const QString &path, QString *reason) const
{
    if (mIndex.isEmpty())
        return std::nullopt;
    const auto staged = mIndex.constFind(keyOf(resolvedTarget(path)));
    if (staged == mIndex.cend())
        return std::nullopt;
    QFile file(mEntries.at(*staged).temp);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setReason(reason, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
    return bytes;
}

void FileBatch::drop(qsizetype index)
{
    Entry &entry = mEntries[index];
    QFile::remove(entry.temp);
    mIndex.remove(keyOf(entry.target));
    entry.temp.clear();
}

bool FileBatch::commit(QList<TextFileError> *failures)
{
    QList<TextFileError> failed;
    auto fail = [&](qsizetype index, const QString &reason) {
        failed.append({mEntries.at(index).path, reason});
        drop(index);
    };

    // 1. Every temporary file on disk before any file is replaced.
#ifdef Q_OS_LINUX
    QSet<quint64> unsynced; // file systems whose files are flushed one by one
    for (auto it = mSyncHandles.cbegin(); it != mSyncHandles.cend(); ++it) {
        if (it.value() < 0 || ::syncfs(it.value()) != 0)
            unsynced.insert(it.key());
        if (it.value() >= 0)
            ::close(it.value());
    }
    mSyncHandles.clear();
#endif
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        const Entry &entry = mEntries.at(i);
        if (entry.temp.isEmpty())
            continue;
#ifdef Q_OS_LINUX
        if (!unsynced.contains(entry.device))
            continue;
#endif
        QString reason;
        if (!flushFile(entry.temp, &reason))
            fail(i, reason);
    }

    // 2. The renames, each on its own.
    QHash<QString, QList<qsizetype>> folders; // folder -> entries renamed into it
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        const Entry &entry = mEntries.at(i);
        if (entry.temp.isEmpty())
            continue;
        QString reason;
        if (!replaceFile(entry.temp, entry.target, &reason)) {
            fail(i, reason);
            continue;
        }
        folders[QFileInfo(entry.target).path()].append(i);
    }

    // 3. The renames on disk.
#ifndef Q_OS_WIN // MOVEFILE_WRITE_THROUGH did it there
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QString reason;
        if (flushFolder(it.key(), &reason))
            continue;
        for (const qsizetype i : it.value())
            failed.append({mEntries.at(i).path, QStringLiteral("文件已替换，但无法确认已写入磁盘：") + reason});
    }
#endif

    mEntries.clear();
    mIndex.clear();
    if (failures)
        *failures = failed;
    return failed.isEmpty();
}

void FileBatch::discard()
{
    for (const Entry &entry : std::as_const(mEntries)) {
        if (!entry.temp.isEmpty())
            QFile::remove(entry.temp);
    }
    mEntries.clear();
    mIndex.clear();
#ifndef Q_OS_WIN
    for (const int handle : std::as_const(mSyncHandles)) {
        if (handle >= 0)
            ::close(handle);
    }
#endif
    mSyncHandles.clear();
}

} // namespace selvin
