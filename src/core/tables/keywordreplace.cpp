#include "tables/keywordreplace.h"

namespace selvin {

QStringList withoutBlankLines(const QStringList &lines) { return lines; }
QString keywordListsRefusal(const QStringList &, const QStringList &) { return {}; }
QList<KeywordPair> keywordPairs(const QStringList &, const QStringList &) { return {}; }
std::optional<QString> replaceKeyword(const QString &, const QList<KeywordPair> &) { return std::nullopt; }
KeywordRunResult RepItem(TableWork &, const QList<KeywordPair> &) { return {}; }
KeywordRunResult RepMon(TableWork &, const QList<KeywordPair> &, bool) { return {}; }
KeywordRunResult RunKeywordReplace(TableWork &, QStringList &, QStringList &, bool) { return {}; }

} // namespace selvin
