#include "platform/gbkcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <array>
#include <cstring>
#include <memory>

namespace selvin::gbk {
namespace {

#ifdef Q_OS_WIN
// Qt for Windows has no code page 936 of its own: the system's converter, with the flags that
// make it refuse instead of guess (no invalid bytes, no best-fit character, no default char).
constexpr UINT kCodePage = 936;

struct SystemConverters {
    bool isValid() const { return ::IsValidCodePage(kCodePage); }
    std::optional<QString> decode(QByteArrayView bytes) const
    {
        if (bytes.isEmpty())
            return QString();
        const int size = int(bytes.size());
        const int n = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (n <= 0)
            return std::nullopt;
        QString text(n, Qt::Uninitialized);
        if (::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                  reinterpret_cast<wchar_t *>(text.data()), n) != n)
            return std::nullopt;
        return text;
    }
    std::optional<QByteArray> encode(QStringView text) const
    {
        if (text.isEmpty())
            return QByteArray();
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        const int size = int(text.size());
        BOOL usedDefault = FALSE;
        const int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, nullptr, &usedDefault);
        if (n <= 0 || usedDefault)
            return std::nullopt;
        QByteArray bytes(n, Qt::Uninitialized);
        if (::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, size, bytes.data(), n, nullptr, &usedDefault) != n
            || usedDefault)
            return std::nullopt;
        return bytes;
    }
    // Without flags the system makes a bad pair one '?' and swallows its second byte even when
    // that is a character of its own. As ICU does on Linux: a fault shows as U+FFFD, a byte that
    // cannot follow a lead byte is read again by itself, and a lead byte cut off by the end is
    // left out.
    QString decodeLossy(QByteArrayView bytes) const
    {
        QString text;
        text.reserve(bytes.size());
        for (qsizetype i = 0; i < bytes.size();) {
            const uchar b = uchar(bytes[i]);
            qsizetype width = 1;
            if (::IsDBCSLeadByteEx(kCodePage, b)) {
                if (i + 1 == bytes.size())
                    break;
                const uchar t = uchar(bytes[i + 1]);
                width = t >= 0x40 && t <= 0xFE && t != 0x7F ? 2 : 1;
            }
            const std::optional<QString> one = b < 0x80 || width == 2 || !::IsDBCSLeadByteEx(kCodePage, b)
                ? decode(bytes.sliced(i, width))
                : std::nullopt;
            text += one && one->size() == 1 ? *one : QString(QChar::ReplacementCharacter);
            i += width;
        }
        return text;
    }
};
#else
constexpr QStringConverter::Flags kFlags = QStringConverter::Flag::Stateless;

// ICU's converter. A converter keeps its error until made anew, so one is reused only while it
// reports none: making one costs far more than a conversion, and the tables take 48,000 of them.
struct SystemConverters {
    bool isValid() const { return QStringDecoder("windows-936", kFlags).isValid(); }
    std::optional<QString> decode(QByteArrayView bytes) const
    {
        if (!mDecoder)
            mDecoder.emplace("windows-936", kFlags);
        QString text = mDecoder->decode(bytes);
        if (!mDecoder->isValid() || mDecoder->hasError()) {
            mDecoder.reset();
            return std::nullopt;
        }
        return text;
    }
    std::optional<QByteArray> encode(QStringView text) const
    {
        if (!mEncoder)
            mEncoder.emplace("windows-936", kFlags);
        QByteArray bytes = mEncoder->encode(text);
        if (!mEncoder->isValid() || mEncoder->hasError()) {
            mEncoder.reset();
            return std::nullopt;
        }
        return bytes;
    }
    QString decodeLossy(QByteArrayView bytes) const
    {
        QStringDecoder decoder("windows-936", kFlags);
        return decoder.isValid() ? decoder.decode(bytes) : QString();
    }

private:
    mutable std::optional<QStringDecoder> mDecoder;
    mutable std::optional<QStringEncoder> mEncoder;
};
#endif

// Byte FF alone: ICU reads it as U+F8F5, Windows' own converter refuses it. Refused on every
// platform, so that no file reads as one text here and another there.
constexpr uchar kDisputedByte = 0xFF;
constexpr char16_t kDisputedCharacter = 0xF8F5;

struct Tables {
    bool usable = false;
    std::array<char16_t, 256> singles{};   // bytes 0x80-0xFF that are a character alone; 0: none
    std::array<char16_t, 65536> pairs{};   // lead << 8 | trail; 0: not vouched for
    std::array<quint16, 65536> codes{};    // character -> one byte (< 0x100) or lead << 8 | trail; 0: none
};

// The character a byte sequence stands for when it is exactly one that comes back as the
// same bytes; 0 otherwise.
char16_t roundTrip(const SystemConverters &system, QByteArrayView bytes)
{
    const std::optional<QString> text = system.decode(bytes);
    if (!text || text->size() != 1 || text->at(0).isSurrogate() || text->at(0).isNull())
        return 0;
    const std::optional<QByteArray> back = system.encode(*text);
    return back && *back == bytes ? text->at(0).unicode() : 0;
}

bool asciiIsItself(const SystemConverters &system)
{
    QByteArray bytes(128, Qt::Uninitialized);
    for (int b = 1; b < 128; ++b)
        bytes[b] = char(b);
    bytes[0] = '\0';
    const std::optional<QString> text = system.decode(bytes);
    if (!text || text->size() != 128)
        return false;
    for (int b = 0; b < 128; ++b)
        if (text->at(b).unicode() != b)
            return false;
    return system.encode(*text) == bytes;
}

std::unique_ptr<Tables> buildTables()
{
    auto tables = std::make_unique<Tables>();
    const SystemConverters system;
    if (!system.isValid() || !asciiIsItself(system))
        return tables;
    for (int b = 0x80; b < kDisputedByte; ++b) {
        const char one = char(b);
        tables->singles[size_t(b)] = roundTrip(system, QByteArrayView(&one, 1));
        if (tables->singles[size_t(b)]) {
            tables->codes[tables->singles[size_t(b)]] = quint16(b);
            continue;
        }
        for (int t = 0x40; t <= 0xFE; ++t) {
            const char pair[2] = {char(b), char(t)};
            const char16_t c = roundTrip(system, QByteArrayView(pair, 2));
            tables->pairs[size_t(b << 8 | t)] = c;
            if (c)
                tables->codes[c] = quint16(b << 8 | t);
        }
    }
    tables->usable = true;
    return tables;
}

const Tables &tables()
{
    static const std::unique_ptr<Tables> built = buildTables();
    return *built;
}

} // namespace

std::optional<QString> decode(QByteArrayView bytes)
{
    const Tables &t = tables();
    if (!t.usable)
        return std::nullopt;
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *end = p + bytes.size();
    while (p < end) {
        // Most of a server file is ASCII: eight bytes at a time while they are.
        quint64 word = 0;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) {
            for (int i = 0; i < 8; ++i)
                out[i] = p[i];
            out += 8;
            p += 8;
        }
        if (p == end)
            break;
        const uchar b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
        } else if (const char16_t single = t.singles[b]) {
            *out++ = single;
            ++p;
        } else if (const char16_t c = p + 1 < end ? t.pairs[size_t(b << 8 | p[1])] : 0) {
            *out++ = c;
            p += 2;
        } else {
            return std::nullopt;
        }
    }
    text.truncate(out - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

bool available()
{
    return tables().usable;
}

std::optional<QString> decodeStrict(QByteArrayView bytes)
{
    if (std::optional<QString> text = decode(bytes))
        return text;
    if (bytes.contains(char(kDisputedByte)))
        return std::nullopt;
    // Some faults pass a converter silently (a cut-off pair), so only the same bytes back
    // prove a lossless read.
    const SystemConverters system;
    std::optional<QString> text = system.decode(bytes);
    if (!text || system.encode(*text) != bytes)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeStrict(QStringView text)
{
    if (std::optional<QByteArray> bytes = encode(text))
        return bytes;
    if (text.contains(QChar(kDisputedCharacter)))
        return std::nullopt;
    return SystemConverters().encode(text);
}

QString decodeLossy(QByteArrayView bytes)
{
    if (std::optional<QString> text = decode(bytes))
        return *text;
    return SystemConverters().decodeLossy(bytes);
}

std::optional<QByteArray> encode(QStringView text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    const char *end = encodeInto(bytes.data(), text);
    if (!end)
        return std::nullopt;
    bytes.truncate(end - bytes.constData());
    return bytes;
}

char *encodeInto(char *out, QStringView text)
{
    const Tables &t = tables();
    if (!t.usable)
        return nullptr;
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        quint64 word = 0;
        while (end - p >= 4 && (std::memcpy(&word, p, 8), (word & 0xFF80FF80FF80FF80ULL) == 0)) {
            for (int i = 0; i < 4; ++i)
                out[i] = char(p[i]);
            out += 4;
            p += 4;
        }
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        const quint16 code = t.codes[c];
        if (code == 0)
            return nullptr;
        if (code > 0xFF)
            *out++ = char(code >> 8);
        *out++ = char(code & 0xFF);
    }
    return out;
}

} // namespace selvin::gbk
