// The legacy code page as one shared file of byte strings and the text each reads as, or "----"
// when it must be refused: every platform's converter (ICU on Linux, the system's code page 936
// on Windows) must agree with it.
//
// The file, tests/data/gbk-corpus.txt, was made once on Linux:
//   SELVIN_WRITE_GBK_CORPUS=tests/data/gbk-corpus.txt build/bin/test_core_platform_tst_gbkcorpus
// Lines: "single" then, for each byte 80..FF alone, four hex digits of its character or "----";
// "lead XX" then the same for XX followed by each second byte 40..FE; "refuse HEX" a whole byte
// string that is refused; "unwritable XXXX" a character no byte string stands for.
#include "platform/textfile.h"

#include <QFile>
#include <QTest>

using namespace selvin;

namespace {

const QString kCorpus = QStringLiteral(SELVIN_TEST_DATA "/gbk-corpus.txt");
constexpr char kRefused[] = "----";

QByteArray code(std::optional<QString> text)
{
    // Between ASCII neighbours, so that a sequence that swallows one shows.
    if (!text || text->size() != 3)
        return kRefused;
    return QByteArray::number(text->at(1).unicode(), 16).rightJustified(4, '0');
}

QByteArray readAsOne(QByteArray bytes)
{
    return code(TextFile::decodeText("a" + bytes + "b", TextEncoding::Gbk));
}

QList<QByteArray> refusedStrings()
{
    return {"\x81", "a\x81", "\x81\x0a", "\x81\x7f", "\x81\xff", "\xff", "\xff\xff", "\x81\x30", "\xa1"};
}

// Latin letters beyond ASCII, Korean, a lone surrogate and the replacement character.
QList<char16_t> unwritableSample()
{
    return {0x0080, 0x00FF, 0x0100, 0x20AD, 0xAC00, 0xFF5F, 0xFFFD, 0xD800};
}

QByteArray makeCorpus()
{
    QByteArray out;
    out += "single";
    for (int b = 0x80; b <= 0xFF; ++b)
        out += ' ' + readAsOne(QByteArray(1, char(b)));
    out += '\n';
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        out += "lead " + QByteArray::number(lead, 16);
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            out += ' ' + readAsOne(QByteArray(pair, 2));
        }
        out += '\n';
    }
    for (const QByteArray &bytes : refusedStrings())
        if (!TextFile::decodeText(bytes, TextEncoding::Gbk))
            out += "refuse " + bytes.toHex() + '\n';
    for (char16_t u : unwritableSample())
        if (!TextFile::encodeText(QString(QChar(u)), TextEncoding::Gbk))
            out += "unwritable " + QByteArray::number(u, 16).rightJustified(4, '0') + '\n';
    return out;
}

} // namespace

class GbkCorpusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyLineReadsAndWritesAsTheCorpusSays();

private:
    QList<QByteArray> mLines;
};

void GbkCorpusTest::initTestCase()
{
    const QString target = qEnvironmentVariable("SELVIN_WRITE_GBK_CORPUS");
    if (!target.isEmpty()) {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(makeCorpus());
    }
    QFile in(kCorpus);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(kCorpus));
    mLines = in.readAll().split('\n');
    QVERIFY(mLines.size() > 128);
}

void GbkCorpusTest::everyLineReadsAndWritesAsTheCorpusSays()
{
    int characters = 0;
    QStringList differences;
    auto check = [&](const QByteArray &bytes, const QByteArray &expected) {
        const QByteArray read = readAsOne(bytes);
        if (read != expected) {
            differences += QStringLiteral("%1: %2, corpus %3")
                               .arg(QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(read), QString::fromLatin1(expected));
            return;
        }
        if (expected == kRefused)
            return;
        ++characters;
        const QString text(QChar(char16_t(expected.toUInt(nullptr, 16))));
        if (TextFile::encodeText(text, TextEncoding::Gbk) != std::optional<QByteArray>(bytes))
            differences += QStringLiteral("U+%1 does not write as %2")
                               .arg(QString::fromLatin1(expected), QString::fromLatin1(bytes.toHex(' ')));
    };
    for (const QByteArray &line : std::as_const(mLines)) {
        const QList<QByteArray> words = line.split(' ');
        if (words.first() == "single") {
            for (int b = 0x80; b <= 0xFF; ++b)
                check(QByteArray(1, char(b)), words.value(b - 0x80 + 1));
        } else if (words.first() == "lead") {
            const char lead = char(words.value(1).toUInt(nullptr, 16));
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {lead, char(trail)};
                check(QByteArray(pair, 2), words.value(trail - 0x40 + 2));
            }
        } else if (words.first() == "refuse") {
            const QByteArray bytes = QByteArray::fromHex(words.value(1));
            if (TextFile::decodeText(bytes, TextEncoding::Gbk))
                differences += QStringLiteral("%1 is read").arg(QString::fromLatin1(words.value(1)));
        } else if (words.first() == "unwritable") {
            const QString text(QChar(char16_t(words.value(1).toUInt(nullptr, 16))));
            if (TextFile::encodeText(text, TextEncoding::Gbk))
                differences += QStringLiteral("U+%1 is written").arg(QString::fromLatin1(words.value(1)));
        }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 20).join(u'\n')
                                               + QStringLiteral("\n(%1 in all)").arg(differences.size())));
    QVERIFY2(characters > 21000, qPrintable(QString::number(characters)));
}

QTEST_APPLESS_MAIN(GbkCorpusTest)
#include "tst_gbkcorpus.moc"
