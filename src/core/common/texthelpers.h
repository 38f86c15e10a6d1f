#pragma once

#include <QString>

namespace selvin {

// Cuts the first token off a line. Separators in front of it are skipped; the rest starts
// right after the one separator that ended the token, so further separators stay in it.
// Empty, all-separator and overlong (20479 characters or more) texts give two empty texts.
struct TokenSplit {
    QString token;
    QString rest;
};
TokenSplit NextToken(const QString &text, const QString &separators);

// NextToken on views: the parts point into text, so a loop over many lines copies nothing.
struct TokenSpan {
    QStringView token;
    QStringView rest;
};
TokenSpan NextToken(QStringView text, QStringView separators);

// The text between the first `open` and the first `close` after it, and what follows that
// `close`. Without a `close` the inner text is empty and the rest keeps `open` + the tail.
struct BetweenSplit {
    QString inner;
    QString rest;
};
BetweenSplit ExtractBetween(const QString &text, QChar open, QChar close);

// True when n >= 1, both texts have n characters and those compare equal with only the
// ASCII letters folded (server keywords such as "#CALL" are ASCII; other text stays exact).
bool SameTextPrefix(const QString &a, const QString &b, int n);

// Whole texts compared with only the ASCII letters folded.
bool SameTextAscii(QStringView a, QStringView b);

// Removes the characters up to U+0020 (blanks and control characters) at both ends.
// Unlike QString::trimmed() it keeps U+3000 and other Unicode spaces, which are content
// in the Chinese server files.
QString TrimBlanks(const QString &text);
QStringView TrimBlanks(QStringView text);

// low == high gives low; below low gives low, above high gives high.
int ClampInt(int value, int low, int high);

// low == high gives high; otherwise clamped on the unrounded value, then rounded half to
// even. NaN gives low.
int ClampRound(double value, int low, int high);

QString ZeroIfEmpty(const QString &text);
QString DefaultIfEmpty(const QString &text, const QString &def);

} // namespace selvin
