#include "platform/textfile.h"
#include "support/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
};

void TextFileTest::readsEachEncodingAndLineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("endedWithBreak");

    const QStringList two = {QStringLiteral("骷髅"), QStringLiteral("1/100 金币")};
    QTest::newRow("gbk-crlf") << gbk(QStringLiteral("骷髅\r\n1/100 金币\r\n")) << int(TextEncoding::Gbk) << two << true;
    QTest::newRow("gbk-lf") << gbk(QStringLiteral("骷髅\n1/100 金币\n")) << int(TextEncoding::Gbk) << two << true;
    QTest::newRow("gbk-cr-no-final") << gbk(QStringLiteral("骷髅\r1/100 金币")) << int(TextEncoding::Gbk) << two << false;
    QTest::newRow("mixed-breaks-keep-empty-lines")
        << QByteArray("a\r\n\nb\r\rc") << int(TextEncoding::Gbk)
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString(), QStringLiteral("c")} << false;
    QTest::newRow("utf8-bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("骷髅\r\n1/100 金币\r\n").toUtf8()
                              << int(TextEncoding::Utf8Bom) << two << true;
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("骷髅\r\n1/100 金币")) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf16le-bom") << le << int(TextEncoding::Utf16LeBom) << two << false;
    QTest::newRow("utf16be-bom") << be << int(TextEncoding::Utf16BeBom) << two << false;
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
    QTest::newRow("gbk-euro-and-private-use") << QByteArray("\x80\xFF\r\n") << true;
    QTest::newRow("gbk-no-final") << gbk(QStringLiteral("第一行\r\n第二行")) << false;
    QTest::newRow("utf8-bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("裁决之杖\r\n😀\r\n").toUtf8() << true;
    QTest::newRow("utf8-double-bom-is-content") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n") << true;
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
    QVERIFY(file->save(path, finalBreak ? FinalLineBreak::Yes : FinalLineBreak::No, &error));
    QCOMPARE(readBytes(path), bytes);
}

void TextFileTest::refusesUndecodableAndLeavesFileUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("gbk-lead-byte-then-blank") << QByteArray("\x81\x20zz\r\n");
    QTest::newRow("gbk-cut-pair-at-end") << QByteArray("ab\x81");
    QTest::newRow("utf8-invalid-after-bom") << QByteArray("\xEF\xBB\xBF\xC3\x28\r\n");
    QTest::newRow("utf16le-lone-high-surrogate") << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6);
    QTest::newRow("utf16le-lone-low-surrogate") << QByteArray("\xFF\xFE\x00\xDC", 4);
    QTest::newRow("utf16le-odd-length") << QByteArray("\xFF\xFE\x41\x00\x42", 5);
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
    QCOMPARE(readBytes(path), bytes);
}

void TextFileTest::writesWithOrWithoutFinalBreak()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    TextFile file({QStringLiteral("甲"), QStringLiteral("乙")});
    QVERIFY(file.save(path));
    QCOMPARE(readBytes(path), gbk(QStringLiteral("甲\r\n乙\r\n")));
    QVERIFY(file.save(path, FinalLineBreak::No));
    QCOMPARE(readBytes(path), gbk(QStringLiteral("甲\r\n乙")));
    file.encoding = TextEncoding::Utf16LeBom;
    QVERIFY(file.save(path, FinalLineBreak::No));
    QCOMPARE(readBytes(path), QByteArray("\xFF\xFE\x32\x75\r\0\n\0\x59\x4E", 10));
}

void TextFileTest::refusesTextTheEncodingCannotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.txt"));
    writeBytes(path, QByteArray("old\r\n"));
    TextFile file({QStringLiteral("emoji 😀 has no GBK form")});
    TextFileError error;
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

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_textfile.moc"
