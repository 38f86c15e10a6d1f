#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

// How far ListFileNames looks.
enum ListMode : int {
    ListRecursive = 0,  // the folder and every folder below it
    ListThisFolder = 1, // the folder itself only
    // any other value finds nothing
};

// Appends the bare names of the files in folder matching a Windows wildcard ("*.txt",
// "?" for one character, "*.*" for every file), letters compared without regard to case,
// in the order the file system returns them. Returns the list's size afterwards, entries
// that were there before included.
int ListFileNames(QStringList &list, const QString &folder, const QString &pattern, int mode);

// True when name matches a Windows wildcard pattern, without regard to letter case.
bool matchesWildcard(const QString &name, const QString &pattern);

} // namespace selvin
