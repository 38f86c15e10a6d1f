/*
 * Tests TextFile, which turns a server text file's bytes into lines plus the encoding and
 * final-break state needed to write the same bytes back, together with the readRegularFile check
 * that load also applies and decodeUserText for files a user supplies. Decoding takes the encoding
 * from a byte-order mark, reads files without one as GBK, splits on CR LF, LF or lone CR, and
 * refuses bytes the chosen encoding cannot read. Raw bytes go through the support helpers, whose
 * gbk converts text into GBK bytes for expectations. Every refusal must leave the file on disk as
 * it was and give a non-empty reason.
 */
#include "platform/filereading.h"
#include "platform/textfile.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

class TextFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsEachEncodingAndLineEnd_data();
    void readsEachEncodingAndLineEnd();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void refusesUndecodableAndLeavesFileUntouched_data();
    void refusesUndecodableAndLeavesFileUntouched();
    void writesWithOrWithoutFinalBreak();
    void refusesTextTheEncodingCannotHold();
    void reportsMissingFile();
    void readsOnlyRegularFilesOfSaneSize_data();
    void readsOnlyRegularFilesOfSaneSize();
    void userFilesDecodeByMarkThenUtf8ThenGbk_data();
    void userFilesDecodeByMarkThenUtf8ThenGbk();
};

void TextFileTest::readsEachEncodingAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("endedWithBreak");

    const QStringList two = {QStringLiteral("骷髅"), QStringLiteral("1/100 金币")};
    // Every break style yields the same two lines; only the last row, ending without a break,
    // records false.
    QTest::newRow("gbk-crlf") << gbk(QStringLiteral("骷髅\r\n1/100 金币\r\n")) << int(TextEncoding::Gbk) << two << true;
    QTest::newRow("gbk-lf") << gbk(QStringLiteral("骷髅\n1/100 金币\n")) << int(TextEncoding::Gbk) << two << true;
    QTest::newRow("gbk-cr-no-final") << gbk(QStringLiteral("骷髅\r1/100 金币")) << int(TextEncoding::Gbk) << two << false;
    // CR LF counts as one break and a lone LF or CR as one each, so "a\r\n\nb\r\rc" gives a,
    // empty, b, empty, c.
    QTest::newRow("mixed-breaks-keep-empty-lines")
        << QByteArray("a\r\n\nb\r\rc") << int(TextEncoding::Gbk)
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString(), QStringLiteral("c")} << false;
    QTest::newRow("utf8-bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("骷髅\r\n1/100 金币\r\n").toUtf8()
                              << int(TextEncoding::Utf8Bom) << two << true;
    // UTF-16 bytes built by hand: for a code unit 0x1234, le appends 0x34 then 0x12 and be appends
    // 0x12 then 0x34; the text ends without a break, hence false.
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("骷髅\r\n1/100 金币")) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf16le-bom") << le << int(TextEncoding::Utf16LeBom) << two << false;
    QTest::newRow("utf16be-bom") << be << int(TextEncoding::Utf16BeBom) << two << false;
    // Empty input is still a file: GBK, no lines, no final break.
    QTest::newRow("empty") << QByteArray() << int(TextEncoding::Gbk) << QStringList() << false;
}

void TextFileTest::readsEachEncodingAndLineEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QStringList, lines);
    QFETCH(bool, endedWithBreak);
    QString reason;
    const std::optional<TextFile> file = TextFile::decode(bytes, &reason);
    QVERIFY2(file, qPrintable(reason));
    QCOMPARE(int(file->encoding), encoding);
    QCOMPARE(file->lines, lines);
    QCOMPARE(file->endedWithLineBreak, endedWithBreak);
}

void TextFileTest::roundTripIsByteExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("finalBreak");
    QTest::newRow("gbk") << gbk(QStringLiteral("#CALL [\\公共\\爆率.txt]\r\n1/2 屠龙\r\n")) << true;
    // A lone high byte that GBK reads on its own must be written back as that one byte.
    QTest::newRow("gbk-euro") << QByteArray("\x80\r\n") << true;
    QTest::newRow("gbk-no-final") << gbk(QStringLiteral("第一行\r\n第二行")) << false;
    QTest::newRow("utf8-bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("裁决之杖\r\n😀\r\n").toUtf8() << true;
    // Only the first mark sets the encoding; the second one's bytes are text and must be written
    // back as they were.
    QTest::newRow("utf8-double-bom-is-content") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n") << true;
    // A surrogate pair must survive decode and re-encode as the same four bytes.
    QTest::newRow("utf16le-surrogate-pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0", 10) << true;
}

void TextFileTest::roundTripIsByteExact()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, finalBreak);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeBytes(path, bytes);
    TextFileError error;
    std::optional<TextFile> file = TextFile::load(path, &error);
    QVERIFY2(file, qPrintable(error.describe()));
    // The saved file must equal the original byte for byte, the final break restored as the row
    // says.
    QVERIFY(file->save(path, finalBreak ? FinalLineBreak::Yes : FinalLineBreak::No, &error));
    QCOMPARE(readBytes(path), bytes);
}

void TextFileTest::refusesUndecodableAndLeavesFileUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A GBK lead byte followed by a blank, which cannot trail it, is refused.
    QTest::newRow("gbk-lead-byte-then-blank") << QByteArray("\x81\x20zz\r\n");
    QTest::newRow("gbk-cut-pair-at-end") << QByteArray("ab\x81");
    // Read as a private-use character by one system, refused by the other.
    QTest::newRow("gbk-lone-ff") << QByteArray("a\xFF\r\n");
    QTest::newRow("utf8-invalid-after-bom") << QByteArray("\xEF\xBB\xBF\xC3\x28\r\n");
    QTest::newRow("utf16le-lone-high-surrogate") << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6);
    QTest::newRow("utf16le-lone-low-surrogate") << QByteArray("\xFF\xFE\x00\xDC", 4);
    // UTF-16 needs an even byte count after the mark.
    QTest::newRow("utf16le-odd-length") << QByteArray("\xFF\xFE\x41\x00\x42", 5);
    // NUL bytes make no text outside UTF-16, though the code page would pass them through.
    QTest::newRow("utf16le-without-mark") << QByteArray("1\0/\0" "2\0\r\0\n\0", 10);
    QTest::newRow("gbk-with-nul") << QByteArray("1/2 a\0b\r\n", 10);
    QTest::newRow("utf8-bom-with-nul") << QByteArray("\xEF\xBB\xBFx\0\r\n", 7);
}

void TextFileTest::refusesUndecodableAndLeavesFileUntouched()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    writeBytes(path, bytes);
    TextFileError error;
    QVERIFY(!TextFile::load(path, &error));
    QCOMPARE(error.path, path);
    QVERIFY(!error.reason.isEmpty());
    // A refused load must leave the file's bytes unchanged.
    QCOMPARE(readBytes(path), bytes);
}

void TextFileTest::writesWithOrWithoutFinalBreak()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    // A TextFile built from lines alone saves as GBK with CR LF breaks and, by default, a final
    // break.
    TextFile file({QStringLiteral("甲"), QStringLiteral("乙")});
    QVERIFY(file.save(path));
    QCOMPARE(readBytes(path), gbk(QStringLiteral("甲\r\n乙\r\n")));
    QVERIFY(file.save(path, FinalLineBreak::No));
    QCOMPARE(readBytes(path), gbk(QStringLiteral("甲\r\n乙")));
    file.encoding = TextEncoding::Utf16LeBom;
    QVERIFY(file.save(path, FinalLineBreak::No));
    // Switching to UTF-16LE writes the FF FE mark, each character as two bytes low first, and the
    // break as 0D 00 0A 00.
    QCOMPARE(readBytes(path), QByteArray("\xFF\xFE\x32\x75\r\0\n\0\x59\x4E", 10));
}

void TextFileTest::refusesTextTheEncodingCannotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.txt"));
    writeBytes(path, QByteArray("old\r\n"));
    TextFile file({QStringLiteral("emoji 😀 has no GBK form")});
    TextFileError error;
    // A character GBK cannot hold makes save fail before anything is written, so the old content
    // stays.
    QVERIFY(!file.save(path, FinalLineBreak::Yes, &error));
    QVERIFY(!error.reason.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("old\r\n"));
}

void TextFileTest::reportsMissingFile()
{
    TextFileError error;
    QVERIFY(!TextFile::load(QStringLiteral("/nonexistent/x.txt"), &error));
    QCOMPARE(error.reason, QStringLiteral("文件不存在"));
}

// Each row makes the file at path; a FIFO must be refused at once, not block the reader.
void TextFileTest::readsOnlyRegularFilesOfSaneSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: read
    QTest::newRow("regular") << QStringLiteral("regular") << QString();
    QTest::newRow("at-the-limit") << QStringLiteral("at-limit") << QString();
    QTest::newRow("over-the-limit") << QStringLiteral("over-limit") << QStringLiteral("文件超过64 MB，不予读取");
    QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("不是普通文件，不予读取");
    QTest::newRow("link-to-dev-zero") << QStringLiteral("dev-zero") << QStringLiteral("不是普通文件，不予读取");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("不是普通文件，不予读取");
}

void TextFileTest::readsOnlyRegularFilesOfSaneSize()
{
#ifdef Q_OS_WIN
    QSKIP("FIFOs and /dev/zero are POSIX");
#else
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    if (kind == u"fifo") {
        // Opening a FIFO for reading would block until a writer appears, so the refusal must come
        // from the file type alone.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == u"dev-zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(writeBytes(path, "1/2 x\r\n"));
        // Sparse: the size is what counts, not the disk it takes.
        if (kind != u"regular")
            QVERIFY(QFile(path).resize(kMaxServerFileSize + (kind == u"over-limit" ? 1 : 0)));
    }
    QString why;
    const std::optional<QByteArray> bytes = readRegularFile(path, &why);
    QCOMPARE(why, reason);
    // A refusal returns no bytes; at the limit every byte is returned.
    QCOMPARE(bytes.has_value(), reason.isEmpty());
    if (kind == u"at-limit")
        QCOMPARE(bytes->size(), kMaxServerFileSize);
    TextFileError error;
    const std::optional<TextFile> file = TextFile::load(path, &error);
    // load must refuse with the same reason; the resized files are mostly zero bytes, which
    // decoding refuses as the NUL rows above show, so their load is not expected to succeed.
    if (reason.isEmpty() && kind == u"regular")
        QVERIFY(file);
    else if (!reason.isEmpty())
        QCOMPARE(error.reason, reason);
#endif
}

void TextFileTest::userFilesDecodeByMarkThenUtf8ThenGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // null: refused
    const QString names = QStringLiteral("骷髅王\r\n新怪");
    // Without a mark, bytes that are valid UTF-8 read as UTF-8 and others fall back to GBK, giving
    // the same names either way.
    QTest::newRow("utf8-without-mark") << names.toUtf8() << names;
    QTest::newRow("gbk") << gbk(names) << names;
    QTest::newRow("utf8-mark") << QByteArray("\xEF\xBB\xBF") + names.toUtf8() << names;
    // Valid UTF-8 by chance, but the mark says otherwise.
    QTest::newRow("utf16le-mark") << QByteArray("\xFF\xFE\x41\x00\x0A\x00", 6) << QStringLiteral("A\n");
    QTest::newRow("ascii") << QByteArray("a b\n") << QStringLiteral("a b\n");
    // Without a mark, the side the NUL bytes fall on tells UTF-16 and its byte order.
    QTest::newRow("utf16le-without-mark") << QByteArray("\xB7\x9A\xC5\x9A\x0A\x00" "A\0", 8) << QStringLiteral("骷髅\nA");
    QTest::newRow("utf16be-without-mark") << QByteArray("\x9A\xB7\x00\x0A", 4) << QStringLiteral("骷\n");
    // NUL bytes on both sides, or an odd length, fit no UTF-16 byte order and are refused.
    QTest::newRow("nul-on-both-sides") << QByteArray("A\0\0B", 4) << QString();
    QTest::newRow("nul-with-odd-length") << QByteArray("A\0B", 3) << QString();
    // NUL inside GBK text makes no text and is refused.
    QTest::newRow("nul-in-gbk-text") << QByteArray("\xB9\xA5\0", 3) << QString();
    QTest::newRow("utf16-with-lone-surrogate") << QByteArray("\x01\xD8" "A\0", 4) << QString();
    // Bytes invalid both as UTF-8 and as GBK are refused.
    QTest::newRow("neither-utf8-nor-gbk") << QByteArray("\x81\x20") << QString();
}

void TextFileTest::userFilesDecodeByMarkThenUtf8ThenGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString reason;
    const std::optional<QString> decoded = decodeUserText(bytes, &reason);
    // A null expected text marks a row that must be refused, and every refusal must carry a
    // reason.
    QCOMPARE(decoded.has_value(), !text.isNull());
    if (decoded)
        QCOMPARE(*decoded, text);
    else
        QVERIFY(!reason.isEmpty());
}

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_textfile.moc"
