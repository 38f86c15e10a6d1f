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

// Appends the script section "[" + sectionName + "]" (header compared with ASCII letters
// folded): the header and the trimmed non-empty lines after it, leaving out lines that
// begin with "{", up to a line that begins with "}" or "[@". True when such an end line
// was reached. A section still open at the end of the file keeps the lines appended so far
// but gives false; a missing, unreadable or undecodable file gives false and leaves the list
// unchanged.
bool ReadScriptSection(const QString &file, const QString &sectionName, QStringList &list);

// The same on lines already read.
bool ReadScriptSection(const QStringList &lines, const QString &sectionName, QStringList &list);

} // namespace selvin
