/*
 * Splits import lines into values, classifies lines as blank or header lines, picks the separator
 * of SQLite-layout text and gives the per-table DBC messages. Every function is stateless and
 * reads only its arguments.
 */
#include "transfer/importtext.h"

#include "transfer/dbclayout.h"

namespace selvin {
namespace {

// Codes 1 to 32 separate values; NUL is taken as one too, so no character can stall a line.
bool isBlank(QChar c)
{
    // DEL, non-breaking and other Unicode spaces count as value text.
    return c.unicode() <= 32;
}

} // namespace

QStringList splitImportValues(QStringView line, QChar separator)
{
    QStringList values;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlank(line[i]))
        ++i;
    while (i < n) {
        QString value;
        // Inside quotes, separators and blanks stay in the value: "a;""b" gives a;"b. An unclosed
        // quote takes the rest of the line.
        if (line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        value += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line[i++];
            }
        } else {
            const qsizetype start = i;
            // Unquoted values also end at a blank, so "a b" gives two values.
            while (i < n && line[i] != separator && !isBlank(line[i]))
                ++i;
            value = line.mid(start, i - start).toString();
        }
        values.append(value);
        while (i < n && isBlank(line[i]))
            ++i;
        if (i < n && line[i] == separator) {
            // The empty value is added only when the separator is the very last character: "a;"
            // gives a and an empty value, "a; " gives only a.
            if (i == n - 1)
                values.append(QString());
            ++i;
            while (i < n && isBlank(line[i]))
                ++i;
        }
    }
    return values;
}

QChar sqliteSeparatorOf(const QStringList &lines)
{
    constexpr qsizetype kLook = 29;
    qsizetype seen = 0;
    for (const QString &line : lines) {
        if (seen > 0)
            seen += 2; // the CR LF that joins the lines
        if (seen >= kLook)
            break;
        // Example: a first line of 20 characters, then "x,y". Here seen reaches 22, the second
        // line is cut to its first 7 characters, and its comma counts.
        if (QStringView(line).left(kLook - seen).contains(u','))
            return u',';
        seen += line.size();
    }
    return u';';
}

bool isHeaderLine(const QStringList &values)
{
    static const QLatin1String name("ClassID");
    for (const QString &value : values) {
        // A value merely containing the name, such as "[classid]", also makes a header.
        if (value.size() >= name.size() && value.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isBlankImportLine(QStringView line)
{
    for (const QChar c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

QString nullData(const QString &text)
{
    return text.isEmpty() ? nulText() : text;
}

QString dbcFormatMessage(GameTable table)
{
    static const QString item = QStringLiteral("您导入的文本非标准品DBC物品数据文本！");
    static const QString monster = QStringLiteral("您导入的文本非标准DBC怪物数据文本！");
    static const QString skill = QStringLiteral("您导入的文本非标准DBC技能数据文本！");
    return perTable(table, item, monster, skill);
}

QString dbcLineFailureMessage(GameTable table)
{
    static const QString item = QStringLiteral("物品BDE数据库导入错误");
    static const QString monster = QStringLiteral("怪物BDE数据库导入错误");
    static const QString skill = QStringLiteral("技能BDE数据库导入错误");
    return perTable(table, item, monster, skill);
}

} // namespace selvin
