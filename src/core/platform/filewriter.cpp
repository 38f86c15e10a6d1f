#include "platform/filewriter.h"

#include "platform/filebatch.h"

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

} // namespace selvin
