#pragma once

// The steps every file write is made of, shared by writeFileAtomically, FileBatch and the
// recovery of interrupted runs: a new file is staged beside its target, flushed, then renamed
// over it, and the folder is flushed last.

#include <QByteArray>
#include <QString>

namespace selvin::staging {

enum class Flush {
    Now,  // on disk before the temporary file is closed
    Later // left to the system until flushFile() waits for it
};

// "无法写入文件：" + detail, the one form of every write failure.
QString writeError(const QString &detail);

// The file a write of path replaces: links followed, absolute and clean.
QString resolvedTarget(const QString &path);

// "<name>.selvin-<tag>.tmp" beside target: never taken for a drop file (".txt"), and a
// leftover still says which run left it. The name part is cut to stay within NAME_MAX.
QString tempPathFor(const QString &target, const QString &tag);
// The run id in a temporary file name made by tempPathFor with tag "<id>-<n>"; empty when
// the name is not one (or an older form without an id).
QString runIdOfTemp(const QString &fileName);
// The wildcard that lists every temporary file of ours in a folder.
QString tempNameFilter();

// Refuses what a rename must not replace: a folder, a read-only file. Empty when fine.
QString refusalFor(const QString &target);

// Creates temp exclusively and writes all of bytes into it. An existing target passes on its
// mode and, where allowed, its owner and group. On failure the temporary file is removed.
bool stageFile(const QString &temp, const QString &target, const QByteArray &bytes, Flush flush, QString *error);
// Waits until the bytes of a staged file are on disk.
bool flushFile(const QString &path, QString *error);
// Replaces target by temp in one step: whoever opens target sees the old or the new file.
[[nodiscard]] bool replaceFile(const QString &temp, const QString &target, QString *error);
// Renames an entry within its folder as QFile::rename does: an existing destination is refused
// unless it is the entry itself under a spelling differing only in letter case. Such a rename a
// file system reports done while keeping the old spelling (Wine does) goes through
// caseStepPath(to) in two steps.
bool renameEntry(const QString &from, const QString &to, QString *error);
// Where a case-only rename passes between its two steps; not a drop file nor a temporary file
// of ours, so nothing sweeps it before a recovery finds it.
QString caseStepPath(const QString &to);
// Makes the renames into folder durable.
bool flushFolder(const QString &folder, QString *error);

} // namespace selvin::staging
