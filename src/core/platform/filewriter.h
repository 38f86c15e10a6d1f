#pragma once

#include "platform/rootlock.h"

#include <QByteArray>
#include <QString>

namespace selvin {

class FileBatch;
struct FileStamp;

// Writes bytes atomically: the old file stays whole until the new one is complete and on
// disk; on failure the file is untouched, no temporary file stays and *error says why, with
// the system's own words. A file being rewritten keeps its mode, and its owner where the
// process may set it. Links are followed: the file a link names gets the new content.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same, as a run of the given batch (empty), e.g. one that keeps a record across a kill.
[[nodiscard]] bool writeFileAtomically(FileBatch &batch, const QString &path, const QByteArray &bytes, QString *error = nullptr);

enum class RewriteResult { Written, ChangedElsewhere, Failed };
// Rewrites a file read earlier (stamp taken then), under the RootLock of serverRoot (none
// when empty): only while the file is still what stamp saw. ChangedElsewhere when another
// program changed it, Failed when the lock or the write failed; *error says which file and
// why, and nothing is written. On success stamp becomes that of the bytes written.
// waitMs: how long another writer may keep the lock before the rewrite is refused.
RewriteResult rewriteReadFile(const QString &serverRoot, const QString &path, const QByteArray &bytes,
                              FileStamp &stamp, QString *error = nullptr, int waitMs = RootLock::kDefaultWaitMs);

} // namespace selvin
