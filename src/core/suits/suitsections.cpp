#include "suits/suitsections.h"

#include "common/texthelpers.h"

namespace selvin {

namespace {

QString fold(const QString &name)
{
    return name.toCaseFolded();
}

int findEntry(const QList<SuitSections::Entry> &entries, const QString &key)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

std::optional<qint64> parseWholeNumber(QStringView text)
{
    bool negative = false;
    QStringView t = text;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hex = base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

void SuitSections::clear()
{
    mSections.clear();
    mIndex.clear();
}

const SuitSections::Section *SuitSections::find(const QString &name) const
{
    const auto it = mIndex.constFind(fold(name));
    return it == mIndex.constEnd() ? nullptr : &mSections.at(*it);
}

std::optional<QString> SuitSections::value(const QString &section, const QString &key) const
{
    const Section *s = find(section);
    if (!s)
        return std::nullopt;
    const int at = findEntry(s->entries, key);
    if (at < 0)
        return std::nullopt;
    return s->entries.at(at).value;
}

QString SuitSections::readString(const QString &section, const QString &key, const QString &fallback) const
{
    return value(section, key).value_or(fallback);
}

qint64 SuitSections::readInteger(const QString &section, const QString &key, qint64 fallback) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return fallback;
    return parseWholeNumber(*text).value_or(fallback);
}

SuitSections::Section &SuitSections::sectionFor(const QString &name)
{
    const QString folded = fold(name);
    const auto it = mIndex.constFind(folded);
    if (it != mIndex.constEnd())
        return mSections[*it];
    mIndex.insert(folded, int(mSections.size()));
    mSections.append(Section{name, {}});
    return mSections.last();
}

void SuitSections::write(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionFor(section);
    const int at = findEntry(s.entries, key);
    if (at >= 0)
        s.entries[at].value = value;
    else
        s.entries.append(Entry{key, value});
}

void SuitSections::append(const QString &section, const QString &key, const QString &value)
{
    sectionFor(section).entries.append(Entry{key, value});
}

SuitSections SuitSections::fromLines(const QStringList &lines, IniReadStats *stats)
{
    SuitSections result;
    IniReadStats counted;
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u';')) {
            ++counted.comments;
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &result.sectionFor(TrimBlanks(line.mid(1, line.size() - 2)));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0) {
            ++counted.strayLines;
            continue;
        }
        current->entries.append(Entry{TrimBlanks(line.left(eq)), TrimBlanks(line.mid(eq + 1))});
    }
    if (stats)
        *stats = counted;
    return result;
}

QStringList SuitSections::toLines() const
{
    QStringList lines;
    for (const Section &s : mSections) {
        lines.reserve(lines.size() + s.entries.size() + 2);
        lines << u'[' + s.name + u']';
        for (const Entry &e : s.entries)
            lines << e.key + u'=' + e.value;
        lines << QString();
    }
    return lines;
}

} // namespace selvin
