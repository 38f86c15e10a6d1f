#include "common/iniprofile.h"

#include "common/texthelpers.h"
#include "platform/filereading.h"
#include "platform/gbkcodec.h"

#include <QStringDecoder>

namespace selvin {
namespace {

QString stripQuotes(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

QString IniProfile::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    // A UTF-8 mark is taken too: files saved by today's editors carry it, and reading it as
    // the legacy code page would hide the first section.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(bytes.mid(3));
    if (!gbk::available())
        return QString::fromLatin1(bytes);
    return gbk::decodeLossy(bytes);
}

std::optional<QString> IniProfile::value(const QString &text, const QString &section, const QString &key)
{
    bool inSection = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QString line = TrimBlanks(text.mid(start, end - start));
        start = end + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first section of the name counts.
            if (inSection)
                return std::nullopt;
            qsizetype close = line.indexOf(u']');
            if (close < 0)
                close = line.size();
            const QString name = TrimBlanks(line.mid(1, close - 1));
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (TrimBlanks(line.left(eq)).compare(key, Qt::CaseInsensitive) == 0)
            return stripQuotes(TrimBlanks(line.mid(eq + 1)));
    }
    return std::nullopt;
}

std::optional<QString> IniProfile::valueFromBytes(const QByteArray &bytes, const QString &section,
                                                  const QString &key)
{
    return value(decode(bytes), section, key);
}

QString readProfileString(const QString &file, const QString &section, const QString &key, const QString &def)
{
    // A server's Config.ini may be anything on disk: never block on a FIFO or read a device.
    const std::optional<QByteArray> bytes = readRegularFile(file);
    if (!bytes)
        return def;
    return IniProfile::valueFromBytes(*bytes, section, key).value_or(def);
}

} // namespace selvin
