#pragma once

#include "tables/tablework.h"

#include <QStringList>

#include <optional>

namespace selvin {

struct KeywordPair {
    QString keyword;
    QString replacement;
};

// The lines that hold something besides spaces and control characters, kept as typed.
QStringList withoutBlankLines(const QStringList &lines);

// Why two cleaned lists cannot be paired: "替换的数据为空！" when either is empty,
// "替换的数据数量不相等！" when their lengths differ; empty when they can.
QString keywordListsRefusal(const QStringList &keywords, const QStringList &replacements);

// Line i of each list forms pair i.
QList<KeywordPair> keywordPairs(const QStringList &keywords, const QStringList &replacements);

// The first pair whose keyword the name contains, letter case ignored (full Unicode case
// folding), applied to the name: every occurrence of the keyword in its exact letter case
// replaced, left to right. nullopt when no keyword is contained. The result may equal the
// name (contained only in another letter case): the row is still written back.
std::optional<QString> replaceKeyword(const QString &name, const QList<KeywordPair> &pairs);

struct KeywordRunResult : TableRunResult {
    // Drop files of renamed monsters that stayed where they were, one line each: the file and why.
    QStringList unmovedDropFiles;
};

// RepItem / RepMon: after a backup with the prefix "关键字_", every row of the view (its
// search text cleared; on the item view with a category filter in force, every row) whose
// Name contains a keyword gets its new name, all in one transaction. RepMon can then move
// each renamed monster's drop file to the new name (DropFilePath for both names, never over
// an existing file, never outside MonItems). Shows "替换完成！", then a message naming the
// drop files that could not be moved. The view's search text and category filter come back.
KeywordRunResult RepItem(TableWork &work, const QList<KeywordPair> &pairs);
KeywordRunResult RepMon(TableWork &work, const QList<KeywordPair> &pairs, bool moveDropFiles);

// The dialog's "开始替换": removes the blank lines from both lists (the caller shows the
// cleaned lists), refuses unpairable lists with their message and no backup, else runs
// RepItem (item view) or RepMon (monster view).
KeywordRunResult RunKeywordReplace(TableWork &work, QStringList &keywords, QStringList &replacements,
                                   bool moveDropFiles);

} // namespace selvin
