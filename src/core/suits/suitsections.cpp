#include "suits/suitsections.h"

#include "common/texthelpers.h"
#include "platform/gbkcodec.h"
#include "platform/textfile.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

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
    } else if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty() || t.size() > 16)
        return std::nullopt;
    // Accumulated by hand, for every cell of a large file: 16 digits always fit 64 bits
    // without a sign, so one check at the end finds what does not fit a qint64.
    quint64 value = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        unsigned digit = 16;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit >= unsigned(base))
            return std::nullopt;
        value = value * unsigned(base) + digit;
    }
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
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

void SuitSections::appendSection(const QString &name, QList<Entry> entries)
{
    Section &s = sectionFor(name);
    if (s.entries.isEmpty())
        s.entries = std::move(entries);
    else
        s.entries.append(entries);
}

SuitSections SuitSections::fromText(QStringView text, IniReadStats *stats)
{
    SuitSections result;
    IniReadStats counted;
    Section *current = nullptr;
    // A file repeats a handful of keys thousands of times: each spelling is kept once and shared.
    QVarLengthArray<QString, 16> keys;
    const auto keyText = [&keys](QStringView key) {
        for (const QString &known : keys)
            if (known == key)
                return known;
        QString added = key.toString();
        if (keys.size() < 16)
            keys.append(added);
        return added;
    };
    const qsizetype n = text.size();
    qsizetype nextLf = -2; // not looked for yet; -1: none left
    for (qsizetype start = 0; start < n;) {
        // The library's searches are much faster than a loop over characters; the next LF is
        // kept, so a file with CR line ends is still read in one pass.
        if (nextLf != -1 && nextLf < start)
            nextLf = text.indexOf(u'\n', start);
        const qsizetype lineEnd = nextLf < 0 ? n : nextLf;
        const qsizetype cr = text.sliced(start, lineEnd - start).indexOf(u'\r');
        const qsizetype stop = cr < 0 ? lineEnd : start + cr;
        const QStringView line = TrimBlanks(text.sliced(start, stop - start));
        start = stop + (stop + 1 < n && text[stop] == u'\r' && text[stop + 1] == u'\n' ? 2 : 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u';')) {
            ++counted.comments;
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            const qsizetype previous = current ? current->entries.size() : 0;
            current = &result.sectionFor(TrimBlanks(line.sliced(1, line.size() - 2)).toString());
            // Sections of a file are alike: room for as many entries as the one before spares
            // growing each list step by step.
            if (current->entries.isEmpty())
                current->entries.reserve(previous);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0) {
            ++counted.strayLines;
            continue;
        }
        current->entries.append(Entry{keyText(TrimBlanks(line.first(eq))), TrimBlanks(line.sliced(eq + 1)).toString()});
    }
    if (stats)
        *stats = counted;
    return result;
}

template <typename Put>
qsizetype SuitSections::forEachPiece(Put put) const
{
    qsizetype size = 0;
    const auto piece = [&](QStringView part) {
        size += part.size();
        put(part);
    };
    for (const Section &s : mSections) {
        piece(u"[");
        piece(s.name);
        piece(u"]\r\n");
        for (const Entry &e : s.entries) {
            piece(e.key);
            piece(u"=");
            piece(e.value);
            piece(u"\r\n");
        }
        piece(u"\r\n");
    }
    return size;
}

QString SuitSections::toText() const
{
    // Written into place: the text of a large file is millions of characters.
    QString text(forEachPiece([](QStringView) {}), Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(text.data());
    forEachPiece([&p](QStringView part) { p = std::copy(part.utf16(), part.utf16() + part.size(), p); });
    return text;
}

std::optional<QByteArray> SuitSections::toGbk(QString *error) const
{
    // Piece by piece into the bytes: the text in between would be twice their size.
    QByteArray bytes(forEachPiece([](QStringView) {}) * 2, Qt::Uninitialized);
    char *p = bytes.data();
    forEachPiece([&p](QStringView part) {
        if (p)
            p = gbk::encodeInto(p, part);
    });
    if (p) {
        bytes.truncate(p - bytes.constData());
        return bytes;
    }
    // A character the tables do not hold: the system converter decides, and says why.
    return TextFile::encodeText(toText(), TextEncoding::Gbk, error);
}

} // namespace selvin
