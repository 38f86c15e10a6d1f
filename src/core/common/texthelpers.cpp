/*
 * Small text utilities shared by the parsers. They cover token cutting on views, text between two
 * marks, ASCII-only case folding, trimming of characters up to U+0020, and clamping with
 * half-to-even rounding. The QString overloads wrap the view overloads and copy only their
 * results, so each rule lives in one place.
 */
#include "common/texthelpers.h"

#include <cmath>

namespace selvin {
namespace {

// Lines this long are refused as a whole rather than cut somewhere arbitrary.
constexpr qsizetype kMaxTokenText = 20479;

inline bool isSeparator(QChar c, const QChar *seps, qsizetype count)
{
    // Tests c against each separator in turn; with an empty separator set no character separates,
    // so the whole text is one token.
    for (qsizetype i = 0; i < count; ++i) {
        if (seps[i] == c)
            return true;
    }
    return false;
}

inline char16_t asciiUpper(char16_t c)
{
    // Folds only a-z; every other code unit, full-width Latin letters included, compares exactly.
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

TokenSplit NextToken(const QString &text, const QString &separators)
{
    const TokenSpan span = NextToken(QStringView(text), QStringView(separators));
    // Both views are turned into owned strings; an empty view gives an empty QString.
    return {span.token.toString(), span.rest.toString()};
}

TokenSpan NextToken(QStringView text, QStringView separators)
{
    const qsizetype n = text.size();
    // Refuses before scanning, so an overlong line gives two empty views rather than a token cut
    // short.
    if (n == 0 || n >= kMaxTokenText)
        return {};
    const QChar *s = text.data();
    const QChar *seps = separators.data();
    const qsizetype sepCount = separators.size();

    qsizetype start = 0;
    while (start < n && isSeparator(s[start], seps, sepCount))
        ++start;
    if (start == n)
        return {};
    qsizetype end = start;
    while (end < n && !isSeparator(s[end], seps, sepCount))
        ++end;

    TokenSpan result;
    result.token = text.mid(start, end - start);
    // end + 1 skips the one separator that ended the token. For example, "a,,b" with "," gives
    // token "a" and rest ",b". When the token runs to the end, or its separator is the last
    // character, rest stays empty.
    if (end + 1 < n)
        result.rest = text.mid(end + 1);
    return result;
}

BetweenSplit ExtractBetween(const QString &text, QChar open, QChar close)
{
    // A single character gives an empty inner with the text kept as rest when it is the open mark,
    // and two empties otherwise.
    if (text.size() == 1) {
        if (text.at(0) == open)
            return {QString(), text};
        return {};
    }
    const qsizetype at = text.indexOf(open);
    if (at < 0)
        return {};
    const qsizetype closeAt = text.indexOf(close, at + 1);
    // Example: "a(b" with "(" and ")" gives inner "" and rest "(b"; "a(b)c" gives inner "b" and
    // rest "c".
    if (closeAt < 0)
        return {QString(), text.mid(at)};
    return {text.mid(at + 1, closeAt - at - 1), text.mid(closeAt + 1)};
}

bool SameTextPrefix(const QString &a, const QString &b, int n)
{
    // Texts shorter than n never match, even when the shorter one is a case-folded prefix of the
    // other.
    if (n < 1 || a.size() < n || b.size() < n)
        return false;
    return SameTextAscii(QStringView(a).left(n), QStringView(b).left(n));
}

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiUpper(a[i].unicode()) != asciiUpper(b[i].unicode()))
            return false;
    }
    return true;
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Treats the threshold 0x20 as blank, which covers space, tab, CR, LF and the other C0
    // controls.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

QString TrimBlanks(const QString &text)
{
    const QStringView trimmed = TrimBlanks(QStringView(text));
    // Returns the original when nothing was trimmed, so the common case shares the string instead
    // of building a copy.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

int ClampInt(int value, int low, int high)
{
    if (low == high)
        return low;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

int ClampRound(double value, int low, int high)
{
    // Equal bounds answer high here while ClampInt answers low; both are the same number.
    if (low == high)
        return high;
    // NaN compares false with both bounds, so without this test it would pass them and reach the
    // rounding step.
    if (std::isnan(value))
        return low;
    if (value < low)
        return low;
    if (value > high)
        return high;
    // Explicit half-to-even: independent of the floating-point rounding mode. The value is
    // inside [low, high] here, so the conversion cannot overflow.
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    double rounded = floorValue;
    // Example: 2.5 has floor 2, which is even, so it stays 2. 3.5 has floor 3, which is odd, so it
    // becomes 4. -2.5 has floor -3, which is odd, so it becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floorValue, 2.0) != 0.0))
        rounded = floorValue + 1.0;
    return static_cast<int>(rounded);
}

QString ZeroIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString DefaultIfEmpty(const QString &text, const QString &def)
{
    return text.isEmpty() ? def : text;
}

} // namespace selvin
