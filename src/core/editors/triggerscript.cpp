/*
 * Locates, reads and rewrites the "[@StdModeFunc<n>]" section of a script file for an item's
 * trigger number. TriggerNumber gives the number and TriggerHeader its header text, and every
 * search here compares against that header with ASCII letters folded. FindTriggerRange bounds a
 * section; UnseenTriggerLines and ReplaceTriggerRange both work on the range it returns.
 * TriggerNumberTaken checks the whole file for clashes with a header.
 */
#include "editors/triggerscript.h"

#include "common/scriptsection.h"
#include "common/texthelpers.h"

namespace selvin {
namespace {

const QString kHeaderStart = QStringLiteral("[@StdModeFunc");

// Whether the line holds the header anywhere, ASCII letters folded. Every header starts with
// "[@", so only those places are compared.
bool holdsHeader(QStringView line, const QString &header)
{
    // Hops from one "[@" to the next. The bound stops the loop once the rest of the line is
    // shorter than the header, so a tail like "x [@Std" ends the search without a compare.
    for (qsizetype at = line.indexOf(u"[@"); at >= 0 && at + header.size() <= line.size();
         at = line.indexOf(u"[@", at + 1)) {
        if (SameTextAscii(line.mid(at, header.size()), header))
            return true;
    }
    return false;
}

} // namespace

bool mentionsTriggerHeader(const QString &line)
{
    return holdsHeader(line, kHeaderStart);
}

namespace {

bool endsRange(const QString &line)
{
    return line.contains(u"[@") && line.contains(u']');
}

bool isBraceLine(const QString &trimmed)
{
    return trimmed == u"{" || trimmed == u"}";
}

} // namespace

int TriggerNumber(int aniCount, int reserved)
{
    // Example: AniCount 5 with Reserved 2 gives 5 + 2 * 256 = 517, while AniCount -3 stays -3
    // whatever Reserved holds.
    return aniCount < 0 ? aniCount : aniCount + reserved * 256;
}

QString TriggerHeader(int number)
{
    return kHeaderStart + QString::number(number) + u']';
}

bool isTriggerHeader(const QString &line, int number)
{
    return SameTextAscii(TrimBlanks(line), TriggerHeader(number));
}

bool isTriggerEditable(int stdMode, int aniCount)
{
    // The two kinds differ only in their lowest AniCount: 3 is accepted for StdMode 2 but rejected
    // for StdMode 31.
    return (stdMode == 2 && aniCount >= 1 && aniCount <= kHighestAniCount)
        || (stdMode == 31 && aniCount >= 4 && aniCount <= kHighestAniCount);
}

QStringList ReadTriggerSection(const QStringList &fileLines, int number)
{
    QStringList section;
    const QString header = TriggerHeader(number);
    // The mid call strips the bracket at each end, so number 517 passes "@StdModeFunc517" to
    // ReadScriptSection.
    ReadScriptSection(fileLines, header.mid(1, header.size() - 2), section);
    return section;
}

bool TriggerNumberTaken(const QStringList &fileLines, int number, const QString &firstLineAsRead)
{
    const QString header = TriggerHeader(number);
    int found = 0;
    QString only;
    for (const QString &line : fileLines) {
        if (!line.contains(u"[@"))
            continue; // most lines; spares trimming them
        const QString trimmed = TrimBlanks(line);
        // Headers inside comment lines are skipped. The header includes its closing "]", so
        // "[@StdModeFunc51]" does not count as holding the header of 5.
        if (trimmed.startsWith(u';') || !holdsHeader(trimmed, header))
            continue;
        if (++found > 1)
            return true;
        only = trimmed;
    }
    // No match means the number is free. A single match counts as taken only when its trimmed text
    // differs, ASCII letters folded, from the header line the editor read.
    return found == 1 && !SameTextAscii(only, firstLineAsRead);
}

TriggerRange FindTriggerRange(const QStringList &fileLines, int number)
{
    const QString header = TriggerHeader(number);
    const qsizetype count = fileLines.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The whole trimmed line must equal the header here, unlike the substring match in
        // TriggerNumberTaken.
        if (!fileLines.at(i).contains(u"[@") || !SameTextAscii(TrimBlanks(fileLines.at(i)), header))
            continue;
        qsizetype next = i + 1;
        // The scan starts after the header so that the header, which itself holds "[@" and "]",
        // does not end the range. With no later header, next becomes count.
        while (next < count && !endsRange(fileLines.at(next)))
            ++next;
        return {i, next};
    }
    // Equal bounds make found() false, and ReplaceTriggerRange then appends the pane after the
    // last line.
    return {count, count};
}

QStringList UnseenTriggerLines(const QStringList &fileLines, TriggerRange range, const QStringList &sectionAsRead)
{
    QStringList unseen;
    bool inSection = true; // the part the section as read was taken from
    for (qsizetype i = range.header + 1; i < range.next; ++i) {
        const QString trimmed = TrimBlanks(fileLines.at(i));
        // ReadTriggerSection stopped at this line, so from here on every line that is not empty or
        // a lone brace is unseen, even when the same text appears in the section.
        if (trimmed.startsWith(u'}') || trimmed.startsWith(u"[@"))
            inSection = false;
        if (trimmed.isEmpty() || isBraceLine(trimmed))
            continue;
        // A line starting with "{" but holding more, such as "{x", always counts as unseen. Other
        // lines are matched by trimmed text, so any copy in the section covers all repeats.
        if (!inSection || trimmed.startsWith(u'{') || !sectionAsRead.contains(trimmed))
            unseen.append(fileLines.at(i));
    }
    return unseen;
}

QStringList ReplaceTriggerRange(const QStringList &fileLines, TriggerRange range, const QStringList &paneLines)
{
    qsizetype end = fileLines.size();
    // Lines of blanks count as empty too. The loop never drops below range.next, so nothing inside
    // the range is cut.
    while (end > range.next && TrimBlanks(fileLines.at(end - 1)).isEmpty())
        --end;
    QStringList lines;
    lines.reserve(range.header + paneLines.size() + 1 + (end - range.next));
    // Before the header everything is kept, and the empty line appended after the pane keeps it
    // apart from the section that follows.
    lines.append(fileLines.mid(0, range.header));
    lines.append(paneLines);
    lines.append(QString());
    lines.append(fileLines.mid(range.next, end - range.next));
    return lines;
}

} // namespace selvin
