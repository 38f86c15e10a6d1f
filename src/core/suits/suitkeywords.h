#pragma once

#include <QStringList>

namespace selvin {

class Prompter;
class SuitEdits;

struct SuitReplaceResult {
    bool refused = false; // the lists could not be paired or hold a separator; nothing changed
    int changedCells = 0;
    // Slot results longer than a slot takes: left as they were, one line each.
    QStringList tooLong;
};

// The separator of the suits file a text holds ("“,”", "“|”" or "换行"), empty when none: a
// replacement holding one would split an item slot in two and shift the later slots.
QString suitSeparatorIn(const QString &text);

// 开始替换 over the suits: removes the blank lines from both lists (the caller shows the
// cleaned lists), refuses unpairable lists, and replacements holding a separator, with their
// message; else replaces in 套装名称, the 17 slots and 套装注释 of every row the category
// filter lets through (the search text lifted for the run): per cell the first keyword it
// contains, letter case ignored, has its exact-case occurrences replaced. Ends with "替换完成！".
SuitReplaceResult ReplaceSuitKeywords(SuitEdits &edits, QStringList &keywords, QStringList &replacements,
                                      Prompter &prompter);

} // namespace selvin
