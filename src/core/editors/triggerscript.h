#pragma once

#include <QString>
#include <QStringList>

namespace selvin {

// The highest AniCount an item holds: the editor's number box and the command line stop there.
inline constexpr int kHighestAniCount = 255;

// The section an item runs: AniCount + Reserved * 256; a negative AniCount is used as it is.
int TriggerNumber(int aniCount, int reserved);
// "[@StdModeFunc" + n + "]".
QString TriggerHeader(int number);
// True when the line holds "[@StdModeFunc" anywhere (ASCII letters folded).
bool mentionsTriggerHeader(const QString &line);
// True when the line, trimmed, is that header (ASCII letters folded).
bool isTriggerHeader(const QString &line, int number);
// The editor works only on StdMode 2 with AniCount 1-255 and StdMode 31 with 4-255.
bool isTriggerEditable(int stdMode, int aniCount);

// The section as the editor shows it: header and trimmed body lines, braces and empty lines
// left out, up to the first line beginning with "}" or "[@". Empty when the header is missing.
QStringList ReadTriggerSection(const QStringList &fileLines, int number);

// A second section of that number, or one whose header line differs from firstLineAsRead, is
// already in the file. Comment lines (";") and empty lines do not count.
bool TriggerNumberTaken(const QStringList &fileLines, int number, const QString &firstLineAsRead);

// Where the section of a number lies when the editor replaces it: from its header up to the
// next line holding both "[@" and "]", or the end. Without the header both are the line count.
struct TriggerRange {
    qsizetype header = 0;
    qsizetype next = 0;
    bool found() const { return next > header; }
};
TriggerRange FindTriggerRange(const QStringList &fileLines, int number);

// Lines of a range that the section as read did not show and that are more than a brace or
// an empty line: a rewrite of the range would drop them unseen.
QStringList UnseenTriggerLines(const QStringList &fileLines, TriggerRange range, const QStringList &sectionAsRead);

// The file with the range replaced by the pane's lines and one empty line; empty lines at the
// end of what follows the range are dropped. Without a range the pane goes after the last line.
QStringList ReplaceTriggerRange(const QStringList &fileLines, TriggerRange range, const QStringList &paneLines);

} // namespace selvin
