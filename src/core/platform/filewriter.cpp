/*
 * Writes one file atomically by running it as a one-file FileBatch, and rewrites a file read
 * earlier only if it is unchanged. rewriteReadFile takes the server root's RootLock, compares the
 * file with its stamp, writes it, then renews the stamp. The lock is released when the function
 * returns.
 */
#include "platform/filewriter.h"

#include "platform/filebatch.h"
#include "platform/filereading.h"
#include "platform/reason.h"
#include "platform/rootlock.h"
#include "platform/textfile.h"

namespace selvin {

// A batch of one: the same staging, checks and flushes as every run; a single rename needs
// no journal.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    FileBatch batch;
    return writeFileAtomically(batch, path, bytes, error);
}

bool writeFileAtomically(FileBatch &batch, const QString &path, const QByteArray &bytes, QString *error)
{
    if (!batch.write(path, bytes, error))
        return false;
    QList<TextFileError> failures;
    if (batch.commit(&failures))
        return true;
    // Only the first failure's reason is passed on; if commit fails without listing any, *error is
    // left as it was.
    if (error && !failures.isEmpty())
        *error = failures.first().reason;
    return false;
}

RewriteResult rewriteReadFile(const QString &serverRoot, const QString &path, const QByteArray &bytes,
                              FileStamp &stamp, QString *error, int waitMs)
{
    // The lock is held from the stamp check through the write, so no other writer can change the
    // file in between.
    RootLock lock;
    if (!serverRoot.isEmpty()) {
        lock = RootLock::acquire(serverRoot, error, waitMs);
        if (!lock.isHeld())
            return RewriteResult::Failed;
    }
    if (const QString changed = changedSinceRead(path, stamp); !changed.isEmpty()) {
        setReason(error, changed);
        return RewriteResult::ChangedElsewhere;
    }
    QString why;
    if (!writeFileAtomically(path, bytes, &why)) {
        setReason(error, TextFileError{path, why}.describe());
        return RewriteResult::Failed;
    }
    // Taken from the written bytes, so the next rewrite compares against this content.
    stamp = FileStamp::of(path, bytes);
    return RewriteResult::Written;
}

} // namespace selvin
