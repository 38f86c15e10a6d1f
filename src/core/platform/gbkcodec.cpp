#include "platform/gbkcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstring>
#include <memory>

namespace selvin::gbk {
namespace {

constexpr QStringConverter::Flags kFlags = QStringConverter::Flag::Stateless;

struct Tables {
    bool usable = false;
    std::array<char16_t, 256> singles{};   // bytes 0x80-0xFF that are a character alone; 0: none
    std::array<char16_t, 65536> pairs{};   // lead << 8 | trail; 0: not vouched for
    std::array<quint16, 65536> codes{};    // character -> one byte (< 0x100) or lead << 8 | trail; 0: none
};

// The converters, fresh after every failure: a converter keeps its error, and the bytes it
// could not finish, until it is made anew.
struct SystemConverters {
    QStringDecoder decoder{"windows-936", kFlags};
    QStringEncoder encoder{"windows-936", kFlags};
    void renew() { *this = SystemConverters(); }
};

// The character a byte sequence stands for when it is exactly one that comes back as the
// same bytes; 0 otherwise.
char16_t roundTrip(SystemConverters &system, QByteArrayView bytes)
{
    QChar text[16];
    const QChar *end = system.decoder.appendToBuffer(text, bytes);
    char back[16];
    const char *backEnd = back;
    if (!system.decoder.hasError() && end - text == 1 && !text[0].isSurrogate() && !text[0].isNull())
        backEnd = system.encoder.appendToBuffer(back, QStringView(text, 1));
    if (system.encoder.hasError() || QByteArrayView(back, backEnd - back) != bytes) {
        system.renew();
        return 0;
    }
    return text[0].unicode();
}

bool asciiIsItself(QStringDecoder &decoder, QStringEncoder &encoder)
{
    QByteArray bytes(128, Qt::Uninitialized);
    for (int b = 1; b < 128; ++b)
        bytes[b] = char(b);
    bytes[0] = '\0';
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.size() != 128)
        return false;
    for (int b = 0; b < 128; ++b)
        if (text.at(b).unicode() != b)
            return false;
    const QByteArray back = encoder.encode(text);
    return !encoder.hasError() && back == bytes;
}

std::unique_ptr<Tables> buildTables()
{
    auto tables = std::make_unique<Tables>();
    SystemConverters system;
    if (!system.decoder.isValid() || !system.encoder.isValid() || !asciiIsItself(system.decoder, system.encoder))
        return tables;
    system.renew();
    for (int b = 0x80; b <= 0xFF; ++b) {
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
