#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace selvin {

class RootLock;

struct MonsterRename {
    QString oldName;
    QString newName;
};

// Moves the drop file of each renamed monster to its new name (DropFilePath for both
// names). A monster without a drop file is skipped. A file is never moved over an existing
// one, nor to a name that cannot be a file name or that leads outside the server root; it
// then stays where it is and is listed as "old path  reason". A target freed by another
// monster of the run (a renamed to b while b becomes c) is tried again. Monsters that share
// an old name share its file: it is moved, or listed, once. The moves run under the server's
// RootLock, the one given (held by the caller) or one taken here; when another writer keeps
// it, every file stays and is listed with that reason.
QStringList moveDropFiles(const QString &serverRoot, const QList<MonsterRename> &renames,
                          const RootLock *held = nullptr);

// The message naming the drop files that stayed, one a line; empty when none did.
QString unmovedDropFilesMessage(const QStringList &unmoved);

} // namespace selvin
