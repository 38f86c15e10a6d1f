#pragma once

#include <QString>
#include <QStringView>

namespace selvin {

// Full Unicode case folding (the C and F mappings of CaseFolding.txt, without the Turkic
// ones): "ß" and "ẞ" fold to "ss", "ﬁ" to "fi", "İ" to "i" + U+0307. QString::toCaseFolded
// folds one character to one character only and leaves those unchanged.
QString fullCaseFolded(QStringView text);

// True when folding leaves the text as it is, as with Chinese text; such text needs no
// folded copy before a comparison.
bool isCaseFoldInvariant(QStringView text);

} // namespace selvin
