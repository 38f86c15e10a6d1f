#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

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

// moveDropFiles in two halves, so that a run can record the moves before it makes them.
struct DropFileMove {
    qsizetype order; // place of its monster in the run
    QString from;
    QString to;
};
struct DropMovePlan {
    QList<DropFileMove> moves; // in the order they are to be made
    QList<std::pair<qsizetype, QString>> stayed; // files that cannot move, with their line
};
// Decides every move from one listing of MonItems: a folder of thousands of files is not
// searched again for each name.
DropMovePlan planDropFileMoves(const QString &serverRoot, const QList<MonsterRename> &renames);
// Makes the planned moves in order (afterEach(i) after move i); the lines of the files that
// stayed, those of the plan included, in the order of their monsters. Plan and moves belong
// under one hold of the server's RootLock.
QStringList makeDropFileMoves(DropMovePlan plan, const std::function<void(qsizetype)> &afterEach = {});

// The message naming the drop files that stayed, one a line; empty when none did.
QString unmovedDropFilesMessage(const QStringList &unmoved);

} // namespace selvin
