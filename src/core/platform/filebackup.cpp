/*
 * Makes a backup copy of a file at a target path. Outside Windows it first tries a hard link,
 * which copies no data, and falls back to reading the whole file and writing it atomically.
 * BackupKind tells which way was taken, and Failed comes with a reason when error is given.
 */
#include "platform/filebackup.h"

#include "platform/filereading.h"
#include "platform/filestaging.h"
#include "platform/filewriter.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin {
namespace {

#ifndef Q_OS_WIN
bool linkBackup(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat status;
    // A file with more names would share its later edits through them with the backup.
    if (::stat(from.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        return false;
    // linkat fails when the target name already exists, and then the copy below is tried instead.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    // The content is on disk already; only the new name needs to be.
    if (!staging::flushFolder(QFileInfo(target).absolutePath(), nullptr)) {
        // Removing the new name leaves no backup that might not survive a crash.
        QFile::remove(target);
        return false;
    }
    return true;
}
#endif

} // namespace

BackupKind backupFile(const QString &source, const QString &target, QString *error)
{
#ifndef Q_OS_WIN
    // When linking fails, nothing has been left at target, so the copy can start afresh.
    if (linkBackup(source, target))
        return BackupKind::Linked;
#endif
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(source, &reason);
    if (!bytes) {
        // error may be null; the failure is still reported through the returned kind.
        if (error)
            *error = TextFileError{source, reason}.describe();
        return BackupKind::Failed;
    }
    // The target is written atomically, so it holds either the whole copy or what it held before.
    if (!writeFileAtomically(target, *bytes, &reason)) {
        if (error)
            *error = TextFileError{target, reason}.describe();
        return BackupKind::Failed;
    }
    return BackupKind::Copied;
}

} // namespace selvin
