/*
 * Turns server text files into lines and back, refusing content that would not survive the round
 * trip. Reading detects the byte-order mark and strips it, then decodes the body strictly and
 * splits it into lines. GBK goes through gbkcodec; the marked Unicode encodings go through Qt
 * converters, followed by a re-encode comparison. Writing joins the lines with CR LF, encodes
 * strictly in the file's encoding and puts the mark back in front. Lossy variants exist only for
 * reading damaged files. Every failure carries a reason text, which load and save pair with the
 * path in a TextFileError.
 */
#include "platform/textfile.h"

#include "platform/filebatch.h"
#include "platform/filereading.h"
#include "platform/filewriter.h"
#include "platform/gbkcodec.h"
#include "platform/reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace selvin {
namespace {

// GBK has no mark and gives an empty array. Callers use the size of the result as the number of
// leading bytes to strip.
QByteArray byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::Utf16LeBom: return QByteArray("\xFF\xFE", 2);
    case TextEncoding::Utf16BeBom: return QByteArray("\xFE\xFF", 2);
    case TextEncoding::Gbk: break;
    }
    return {};
}

// The mark is stripped before decoding; a second mark after it is content and must stay.
constexpr QStringConverter::Flags kDecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The legacy code page has converters of its own (gbkcodec); these serve the marked encodings.
QStringConverter::Encoding unicodeEncoding(TextEncoding encoding)
{
    // Gbk falls through to UTF-8 here but never reaches these converters: decodeText, encodeText
    // and decodeToTextLossy all send GBK to gbkcodec first.
    switch (encoding) {
    case TextEncoding::Utf16LeBom: return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BeBom: return QStringConverter::Utf16BE;
    case TextEncoding::Utf8Bom:
    case TextEncoding::Gbk: break;
    }
    return QStringConverter::Utf8;
}

QStringDecoder makeDecoder(TextEncoding encoding)
{
    return QStringDecoder(unicodeEncoding(encoding), kDecoderFlags);
}

QStringEncoder makeEncoder(TextEncoding encoding)
{
    // No byte-order mark flag is set, so the encoder writes only the body; encode() prepends the
    // mark itself.
    return QStringEncoder(unicodeEncoding(encoding), QStringConverter::Flag::Stateless);
}

const QString kNoCodePage = QStringLiteral("系统不支持此文件的编码");
const QString kNotLossless = QStringLiteral("文件内容不是有效的文本编码，无法无损读写");
const QString kCannotWrite = QStringLiteral("文本含有此文件编码无法保存的字符");

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
}

// A high surrogate directly followed by a low one is a valid pair, and both are skipped. Any other
// surrogate is lone, including a high one at the very end or a low one on its own.
bool hasLoneSurrogate(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            return true;
        }
        if (c.isLowSurrogate())
            return true;
    }
    return false;
}

} // namespace

QString TextFileError::describe() const
{
    return QDir::toNativeSeparators(path) + QStringLiteral("：") + reason;
}

TextEncoding TextFile::detectEncoding(const QByteArray &bytes)
{
    // Empty input, and any input that starts with none of the three marks, counts as GBK.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LeBom;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BeBom;
    return TextEncoding::Gbk;
}

std::optional<QString> TextFile::decodeText(const QByteArray &bytes, TextEncoding encoding, QString *error)
{
    // Only UTF-16 holds NUL bytes in text; elsewhere they mean the file is no text at all
    // (UTF-16 without its mark, a binary file), which the code page would pass through.
    if (!isUtf16(encoding) && bytes.contains('\0')) {
        setReason(error, QStringLiteral("文件含有NUL字节，不是文本文件"));
        return std::nullopt;
    }
    if (encoding == TextEncoding::Gbk) {
        std::optional<QString> text = gbk::decodeStrict(bytes);
        // gbk::available() separates the two failures: no code page on this system, versus bytes
        // that are not valid in it.
        if (!text)
            setReason(error, gbk::available() ? kNotLossless : kNoCodePage);
        return text;
    }
    QStringDecoder decoder = makeDecoder(encoding);
    QString text = decoder.decode(bytes);
    // The converters pass some faults through silently (a cut-off GBK pair, a lone
    // surrogate), so the only proof of a lossless read is getting the same bytes back.
    bool lossless = !decoder.hasError();
    // UTF-16 needs an even byte count; a 5-byte body, for example, leaves half a code unit that
    // the decoder could swallow.
    if (lossless && isUtf16(encoding))
        lossless = !hasLoneSurrogate(text) && bytes.size() % 2 == 0;
    if (lossless) {
        QStringEncoder encoder = makeEncoder(encoding);
        const QByteArray back = encoder.encode(text);
        // The caller has already stripped the mark and the encoder writes none, so the two bodies
        // compare like for like.
        lossless = !encoder.hasError() && back == bytes;
    }
    if (!lossless) {
        setReason(error, kNotLossless);
        return std::nullopt;
    }
    return text;
}

std::optional<QByteArray> TextFile::encodeText(const QString &text, TextEncoding encoding, QString *error)
{
    // Lone surrogates are refused for UTF-16 before encoding, matching the check on the reading
    // side, so what is written can be read back.
    if (isUtf16(encoding) && hasLoneSurrogate(text)) {
        setReason(error, QStringLiteral("文本含有无法保存的字符"));
        return std::nullopt;
    }
    if (encoding == TextEncoding::Gbk) {
        std::optional<QByteArray> bytes = gbk::encodeStrict(text);
        if (!bytes)
            setReason(error, gbk::available() ? kCannotWrite : kNoCodePage);
        return bytes;
    }
    QStringEncoder encoder = makeEncoder(encoding);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        setReason(error, kCannotWrite);
        return std::nullopt;
    }
    return bytes;
}

QStringList TextFile::splitLines(const QString &text, bool *endedWithLineBreak)
{
    QStringList lines;
    lines.reserve(text.count(u'\n') + 1); // one allocation for the usual line ends
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool endedWithBreak = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break, while a lone CR or LF each ends a line, so "a\r\rb" gives
        // "a", "", "b".
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
        // Set at every break and true only when that break ends the text. "a\r\n" gives ["a"] and
        // true, "a\r\nb" gives ["a","b"] and false, and empty text gives no lines and false.
        endedWithBreak = start == n;
    }
    if (start < n)
        lines.append(text.mid(start));
    if (endedWithLineBreak)
        *endedWithLineBreak = endedWithBreak;
    return lines;
}

std::optional<QString> TextFile::decodeToText(const QByteArray &bytes, QString *error)
{
    const TextEncoding encoding = detectEncoding(bytes);
    return decodeText(bytes.mid(byteOrderMark(encoding).size()), encoding, error);
}

QString TextFile::decodeToTextLossy(const QByteArray &bytes)
{
    const TextEncoding encoding = detectEncoding(bytes);
    const QByteArray body = bytes.mid(byteOrderMark(encoding).size());
    if (encoding == TextEncoding::Gbk)
        return gbk::decodeLossy(body);
    QStringDecoder decoder = makeDecoder(encoding);
    return decoder.decode(body);
}

std::optional<TextFile> TextFile::decode(const QByteArray &bytes, QString *error)
{
    std::optional<QString> text = decodeToText(bytes, error);
    if (!text)
        return std::nullopt;
    TextFile file;
    // The encoding is detected again from the full bytes, so a later save writes the same mark and
    // encoding.
    file.encoding = detectEncoding(bytes);
    file.lines = splitLines(*text, &file.endedWithLineBreak);
    return file;
}

TextFile TextFile::decodeLossy(const QByteArray &bytes)
{
    TextFile file;
    file.encoding = detectEncoding(bytes);
    file.lines = splitLines(decodeToTextLossy(bytes), &file.endedWithLineBreak);
    return file;
}

std::optional<TextFile> TextFile::load(const QString &path, TextFileError *error)
{
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, &reason);
    // A read failure and a decode failure both leave their text in reason, which becomes the
    // TextFileError together with the path.
    std::optional<TextFile> file = bytes ? decode(*bytes, &reason) : std::nullopt;
    if (!file && error)
        *error = {path, reason};
    return file;
}

std::optional<QByteArray> TextFile::encode(FinalLineBreak finalBreak, QString *error) const
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines.at(i);
        // With no lines the body is empty, but a marked encoding still writes its mark.
        if (i + 1 < lines.size() || finalBreak == FinalLineBreak::Yes)
            text += QStringLiteral("\r\n");
    }
    std::optional<QByteArray> body = encodeText(text, encoding, error);
    if (!body)
        return std::nullopt;
    return byteOrderMark(encoding) + *body;
}

bool TextFile::save(const QString &path, FinalLineBreak finalBreak, TextFileError *error) const
{
    QString reason;
    std::optional<QByteArray> bytes = encode(finalBreak, &reason);
    // The whole text is encoded before the file is touched, so a character the encoding cannot
    // hold leaves the file as it was.
    if (bytes && writeFileAtomically(path, *bytes, &reason))
        return true;
    if (error)
        *error = {path, reason};
    return false;
}

bool TextFile::save(FileBatch &batch, const QString &path, FinalLineBreak finalBreak, TextFileError *error) const
{
    QString reason;
    std::optional<QByteArray> bytes = encode(finalBreak, &reason);
    // Only the bytes are handed to the batch here; the file on disk changes when the batch
    // commits.
    if (bytes && batch.write(path, *bytes, &reason))
        return true;
    if (error)
        *error = {path, reason};
    return false;
}

} // namespace selvin
