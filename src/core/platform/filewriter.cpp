#include "platform/filewriter.h"

#include "platform/filebatch.h"
#include "platform/filereading.h"
#include "platform/reason.h"
#include "platform/rootlock.h"
#include "platform/textfile.h"

namespace selvin {

// A batch of one: the same staging, checks and flushes as every run; a single rename needs
// no journal.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason)
{
    FileBatch batch;
    return writeFileAtomically(batch, path, bytes, reason);
}

bool writeFileAtomically(FileBatch &batch, const QString &path, const QByteArray &bytes, QString *reason)
{
    if (!batch.write(path, bytes, reason))
        return false;
    QList<TextFileError> failures;
    if (batch.commit(&failures))
        return true;
    if (reason && !failures.isEmpty())
        *reason = failures.first().reason;
    return false;
}

RewriteResult rewriteReadFile(const QString &serverRoot, const QString &path, const QByteArray &bytes,
                              FileStamp &stamp, QString *reason, int waitMs)
{
    RootLock lock;
    if (!serverRoot.isEmpty()) {
        lock = RootLock::acquire(serverRoot, reason, waitMs);
        if (!lock.isHeld())
            return RewriteResult::Failed;
    }
    if (const QString changed = changedSinceRead(path, stamp); !changed.isEmpty()) {
        setReason(reason, changed);
        return RewriteResult::ChangedElsewhere;
    }
    QString why;
    if (!writeFileAtomically(path, bytes, &why)) {
        setReason(reason, TextFileError{path, why}.describe());
        return RewriteResult::Failed;
    }
    stamp = FileStamp::of(path, bytes);
    return RewriteResult::Written;
}

} // namespace selvin
