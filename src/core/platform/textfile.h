#pragma once

#include "platform/filewriter.h" // writeFileAtomically, for the callers of save()

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace selvin {

class FileBatch;

// How a server text file is stored. Without a byte-order mark a file is in the legacy
// code page the servers run on (windows-936, "GBK").
enum class TextEncoding { Gbk, Utf8Bom, Utf16LeBom, Utf16BeBom };

enum class FinalLineBreak { Yes, No };

struct TextFileError {
    QString path;
    QString reason;
    QString describe() const; // "path：reason", for reports and the status bar
};

// A server text file as lines. Reading detects the mark, splits at CR LF, LF or CR and
// refuses content that would not come back byte for byte, NUL bytes outside UTF-16, and
// anything but a regular file of sane size (readRegularFile); writing uses CR LF and the
// encoding the file was read in, and replaces the file atomically.
class TextFile {
public:
    QStringList lines;
    TextEncoding encoding = TextEncoding::Gbk;
    bool endedWithLineBreak = false; // as read; informative only

    TextFile() = default;
    explicit TextFile(QStringList l, TextEncoding e = TextEncoding::Gbk)
        : lines(std::move(l)), encoding(e) {}

    // Decodes bytes; nullopt with a reason when the bytes do not survive a round trip.
    static std::optional<TextFile> decode(const QByteArray &bytes, QString *error = nullptr);
    static std::optional<TextFile> load(const QString &path, TextFileError *error = nullptr);
    // Decodes as well as the bytes allow: what does not decode becomes U+FFFD. For reading
    // only (finding include lines in a damaged file); never save the result over the file.
    static TextFile decodeLossy(const QByteArray &bytes);
    // As decode() and decodeLossy(), but the whole text with its line breaks, mark removed:
    // for readers that walk the lines themselves.
    static std::optional<QString> decodeToText(const QByteArray &bytes, QString *error = nullptr);
    static QString decodeToTextLossy(const QByteArray &bytes);

    // Encodes the lines, each followed by CR LF (the last one too unless told otherwise).
    // nullopt with a reason when a character has no form in the encoding.
    std::optional<QByteArray> encode(FinalLineBreak finalBreak = FinalLineBreak::Yes,
                                     QString *error = nullptr) const;
    [[nodiscard]] bool save(const QString &path, FinalLineBreak finalBreak = FinalLineBreak::Yes,
              TextFileError *error = nullptr) const;
    // As save(), but the file is replaced when the batch commits.
    [[nodiscard]] bool save(FileBatch &batch, const QString &path, FinalLineBreak finalBreak = FinalLineBreak::Yes,
              TextFileError *error = nullptr) const;

    // Text <-> bytes in one step each, for callers that handle whole texts.
    static std::optional<QString> decodeText(const QByteArray &bytes, TextEncoding encoding,
                                             QString *error = nullptr);
    static std::optional<QByteArray> encodeText(const QString &text, TextEncoding encoding,
                                                QString *error = nullptr);
    static TextEncoding detectEncoding(const QByteArray &bytes);
    static QStringList splitLines(const QString &text, bool *endedWithLineBreak = nullptr);
};

} // namespace selvin
