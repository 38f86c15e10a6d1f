#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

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
