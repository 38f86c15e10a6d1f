#include "platform/gbkcodec.h"
#include "platform/textfile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace selvin;

namespace {

#ifdef Q_OS_WIN
// The system's code page 936, strict, called here directly.
std::optional<QString> rawDecode(const QByteArray &bytes)
{
    wchar_t out[512];
    const int n = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), out, 512);
    if (n <= 0)
        return bytes.isEmpty() ? std::optional<QString>(QString()) : std::nullopt;
    return QString::fromWCharArray(out, n);
}

std::optional<QByteArray> systemEncode(const QString &text)
{
    if (text.contains(QChar(0xF8F5)))
        return std::nullopt;
    if (text.isEmpty())
        return QByteArray();
    char out[1024];
    BOOL usedDefault = FALSE;
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int n = ::WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), out, 1024, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    return QByteArray(out, n);
}
#else
constexpr QStringConverter::Flags kStateless = QStringConverter::Flag::Stateless;

std::optional<QString> rawDecode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-936", kStateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> systemEncode(const QString &text)
{
    if (text.contains(QChar(0xF8F5)))
        return std::nullopt;
    QStringEncoder encoder("windows-936", kStateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}
#endif

// The system converter alone, as text files were read before the tables: the text when the
// bytes decode without error and come back unchanged. Byte FF alone, which the systems do not
// agree on, is refused.
std::optional<QString> systemDecode(const QByteArray &bytes)
{
    if (bytes.contains('\xFF'))
        return std::nullopt;
    const std::optional<QString> text = rawDecode(bytes);
    if (!text || systemEncode(*text) != bytes)
        return std::nullopt;
    return *text;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

class GbkCodecTest : public QObject {
    Q_OBJECT
private slots:
    void everyDoubleByteCodeReadsAsTheSystemReadsIt();
    void everyCharacterWritesAsTheSystemWritesIt();
    void asciiRunsAroundOtherCharacters();
    void faultsShowAsReplacementCharacters_data();
    void faultsShowAsReplacementCharacters();
};

// Each two-byte sequence with a high first byte, between ASCII neighbours: the same text or
// the same refusal as the system converter, and the same bytes back.
void GbkCodecTest::everyDoubleByteCodeReadsAsTheSystemReadsIt()
{
    QByteArray allValid;
    QString allValidText;
    int vouched = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x01; trail <= 0xFF; ++trail) {
            const char twoBytes[2] = {char(lead), char(trail)};
            const QByteArray pair(twoBytes, 2);
            const QByteArray bytes = "a" + pair + "b";
            const std::optional<QString> expected = systemDecode(bytes);
            const std::optional<QString> read = TextFile::decodeText(bytes, TextEncoding::Gbk);
            if (read != expected)
                QFAIL(qPrintable(QStringLiteral("%1 reads differently").arg(hex(pair))));
            if (const std::optional<QString> fast = gbk::decode(bytes)) {
                ++vouched;
                QVERIFY2(fast == expected, qPrintable(hex(pair)));
            }
            if (!expected)
                continue;
            QVERIFY2(TextFile::encodeText(*expected, TextEncoding::Gbk) == bytes, qPrintable(hex(pair)));
            if (lead == 0x80 || lead == 0xFF || expected->size() != 3)
                continue; // not one character of two bytes
            allValid += pair;
            allValidText += expected->mid(1, expected->size() - 2);
        }
    }
    // Nearly all of the code page goes through the tables, or they would gain nothing.
    QVERIFY2(vouched > 20000, qPrintable(QString::number(vouched)));

    QCOMPARE(TextFile::decodeText(allValid, TextEncoding::Gbk), std::optional<QString>(allValidText));
    QCOMPARE(TextFile::encodeText(allValidText, TextEncoding::Gbk), std::optional<QByteArray>(allValid));
    // A pair cut off at the end of a long text is still refused.
    QVERIFY(!TextFile::decodeText(allValid + "\x81", TextEncoding::Gbk));
}

void GbkCodecTest::everyCharacterWritesAsTheSystemWritesIt()
{
    for (char32_t u = 1; u <= 0x10FFFF; u = u < 0xFFFF ? u + 1 : u + 0x1FF) {
        const QString text = QString::fromUcs4(&u, 1);
        const std::optional<QByteArray> expected = systemEncode(text);
        if (const std::optional<QByteArray> fast = gbk::encode(text))
            QVERIFY2(fast == expected, qPrintable(QStringLiteral("U+%1: %2, system %3")
                                                      .arg(QString::number(uint(u), 16), hex(*fast),
                                                           expected ? hex(*expected) : QStringLiteral("refused"))));
        if (TextFile::encodeText(text, TextEncoding::Gbk) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1 writes differently").arg(uint(u), 4, 16, QLatin1Char('0'))));
    }
}

// Long ASCII runs go through in blocks: characters of two bytes at every offset around them,
// and a bad byte after a run, still convert exactly as the system converter does.
void GbkCodecTest::asciiRunsAroundOtherCharacters()
{
    QByteArray ascii;
    for (int b = 1; b < 0x80; ++b)
        ascii += char(b);
    QCOMPARE(gbk::decode(ascii), systemDecode(ascii));
    QCOMPARE(gbk::encode(QString::fromLatin1(ascii)), std::optional<QByteArray>(ascii));

    const QString wide = QStringLiteral("€套装\uE4C6");
    for (int before = 0; before < 10; ++before) {
        for (int after = 0; after < 10; ++after) {
            const QString text = QString::fromLatin1(ascii.left(before)) + wide + QString::fromLatin1(ascii.right(after));
            const std::optional<QByteArray> bytes = systemEncode(text);
            QVERIFY(bytes);
            QCOMPARE(gbk::encode(text), bytes);
            QCOMPARE(gbk::decode(*bytes), std::optional<QString>(text));
            const QByteArray bad = ascii.left(before + 8) + "\x81 " + ascii.right(after);
            QVERIFY(!systemDecode(bad));
            QVERIFY(!TextFile::decodeText(bad, TextEncoding::Gbk));
        }
    }
}

// The same on both systems: a fault shows as U+FFFD, a byte that cannot end a pair is read again
// by itself (no character next to a fault is lost), a pair cut off by the end is left out.
void GbkCodecTest::faultsShowAsReplacementCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("lead byte before a space") << QByteArray("1/2 \x81\x20\r\n") << QStringLiteral("1/2 \uFFFD \r\n");
    QTest::newRow("lead byte before a pair") << QByteArray("\x81\x0A\xCC\xD7") << QStringLiteral("\uFFFD\n套");
    QTest::newRow("lead byte at the end") << QByteArray("\xCC\xD7\x81") << QStringLiteral("套");
    QTest::newRow("euro sign before a fault") << QByteArray("\x80\x81\x7F") << QStringLiteral("€\uFFFD\x7F");
}

void GbkCodecTest::faultsShowAsReplacementCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(gbk::decodeLossy(bytes), text);
}

QTEST_APPLESS_MAIN(GbkCodecTest)
#include "tst_gbkcodec.moc"
