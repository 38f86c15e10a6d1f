#pragma once

#include <QSet>
#include <QString>

namespace selvin {

// Castle gates, castle walls and guards: monsters that bulk drop-file operations leave alone.
// Held upper-cased; see isDropExempt.
const QSet<QString> &DropExemptNames();

// Upper-cases ASCII letters only (a-z), leaving every other character as it is, so that
// Chinese names and other scripts compare exactly.
QString upperAscii(const QString &text);

// True when the monster name, upper-cased by upperAscii, is one of DropExemptNames.
bool isDropExempt(const QString &monsterName);

} // namespace selvin
