#pragma once

#include <QString>

namespace selvin {

enum class BackupKind {
    Failed,
    Linked, // a second name of the same file: valid once the source is replaced
    Copied,
};

// Keeps the content source has now under target, a name not yet taken. Where the file system
// allows it and source has no other name, target becomes a second name of the same file: the
// atomic rewrite of source that follows replaces source's name only, so target is then the
// old content's only name, and no bytes were read or written. Otherwise the bytes are copied
// like every file write. Failed leaves error set (the file that failed and why) and target
// absent.
//
// A Linked backup is not a copy until source is replaced: when that rewrite fails, remove
// target, or an edit of source in place would change it too.
[[nodiscard]] BackupKind backupFile(const QString &source, const QString &target, QString *error);

} // namespace selvin
