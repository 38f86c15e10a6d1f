/*
 * Tests looking up one key in one section of INI text, from raw bytes through
 * IniProfile::valueFromBytes and from a file through readProfileString. value_data feeds bytes in
 * GBK, UTF-16 with either byte-order mark and UTF-8 with a mark, then rows pinning the rules for
 * case, blanks, quotes, comments, duplicate keys and sections. value treats a null expected string
 * as not found and otherwise compares the text. readFromFile covers the file side: a GBK file, a
 * missing key or file falling back to the given default, and on Unix a FIFO.
 */
#include "common/iniprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace selvin;

namespace {

// Writes the FF FE mark, then each UTF-16 code unit low byte first: 'G' (0x0047) becomes 47 00.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Writes the FE FF mark, then each code unit high byte first: 'G' becomes 00 47.
QByteArray utf16be(const QString &text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

} // namespace

class TestIniProfile : public QObject {
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void readFromFile();
};

void TestIniProfile::value_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // null when not found

    const QString gameConf = QStringLiteral("GameConf");
    const QString gameName = QStringLiteral("GameName");
    const QString ceshifu = QStringLiteral("测试服");

    // No byte-order mark here; the row expects these bytes to read as the same name the UTF rows
    // spell out.
    QTest::newRow("GBK") << QByteArray("[GameConf]\r\nGameName=\xB2\xE2\xCA\xD4\xB7\xFE\r\n")
                         << gameConf << gameName << ceshifu;
    QTest::newRow("UTF-16 LE with mark")
        << utf16le(QStringLiteral("[GameConf]\r\nGameName=测试服\r\n")) << gameConf << gameName << ceshifu;
    QTest::newRow("UTF-16 BE with mark")
        << utf16be(QStringLiteral("[GameConf]\r\nGameName=测试服\r\n")) << gameConf << gameName << ceshifu;
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[GameConf]\nGameName=\xE6\xB5\x8B\xE8\xAF\x95\xE6\x9C\x8D\n")
        << gameConf << gameName << ceshifu;
    // Both the section and the key match without regard to case.
    QTest::newRow("names without regard to case")
        << QByteArray("[gameconf]\r\ngamename=x\r\n") << QStringLiteral("GAMECONF") << gameName
        << QStringLiteral("x");
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ GameConf ]  \r\n\tGameName  =  a b  \r\n") << gameConf << gameName
        << QStringLiteral("a b");
    // A matching pair of quotes of either kind is stripped and the blanks inside it kept.
    QTest::newRow("double quotes") << QByteArray("[GameConf]\nGameName=\" x \"\n") << gameConf << gameName
                                   << QStringLiteral(" x ");
    QTest::newRow("single quotes") << QByteArray("[GameConf]\nGameName='x'\n") << gameConf << gameName
                                   << QStringLiteral("x");
    QTest::newRow("mismatched quotes stay") << QByteArray("[GameConf]\nGameName=\"x'\n") << gameConf
                                            << gameName << QStringLiteral("\"x'");
    // Only the first = splits key from value.
    QTest::newRow("text after the first =") << QByteArray("[GameConf]\nGameName=a=b\n") << gameConf
                                            << gameName << QStringLiteral("a=b");
    // Found with empty text, which value tells apart from not found by the null check.
    QTest::newRow("empty value is found") << QByteArray("[GameConf]\nGameName=\n") << gameConf << gameName
                                          << QStringLiteral("");
    QTest::newRow("comment skipped") << QByteArray("[GameConf]\n;GameName=old\nGameName=new\n") << gameConf
                                     << gameName << QStringLiteral("new");
    QTest::newRow("first key wins") << QByteArray("[GameConf]\nGameName=1\nGAMENAME=2\n") << gameConf
                                    << gameName << QStringLiteral("1");
    // The first [GameConf] lacks GameName, and the later [GameConf] is not searched, so the result
    // is not found.
    QTest::newRow("first section wins")
        << QByteArray("[GameConf]\nOther=1\n[Server]\nGameName=s\n[GameConf]\nGameName=2\n") << gameConf
        << gameName << QString();
    // A key counts only under its own section header, and the key name must match in full, not as
    // a prefix.
    QTest::newRow("key of another section") << QByteArray("[Server]\nGameName=s\n[GameConf]\nPort=1\n")
                                            << gameConf << gameName << QString();
    QTest::newRow("key before any section") << QByteArray("GameName=s\n[GameConf]\n") << gameConf
                                            << gameName << QString();
    QTest::newRow("longer key name") << QByteArray("[GameConf]\nGameName2=x\n") << gameConf << gameName
                                     << QString();
    // Read-only: a broken byte elsewhere does not make the whole file unreadable.
    QTest::newRow("cut-off pair tolerated")
        << QByteArray("[GameConf]\r\nGameName=\xB2\xE2\r\nOther=\xB2") << gameConf << gameName
        << QStringLiteral("测");
    // No bytes at all give not found rather than an empty value.
    QTest::newRow("empty file") << QByteArray() << gameConf << gameName << QString();
}

void TestIniProfile::value()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const std::optional<QString> found = IniProfile::valueFromBytes(bytes, section, key);
    // has_value must agree with a non-null expected string, so an empty value that was found and a
    // missing key stay distinct.
    QCOMPARE(found.has_value(), !expected.isNull());
    if (found)
        QCOMPARE(*found, expected);
}

void TestIniProfile::readFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[GameConf]\r\nGameName=\xB2\xE2\xCA\xD4\xB7\xFE\r\n");
    f.close();

    const QString conf = QStringLiteral("GameConf");
    // No default is passed here, so the value must come from the file.
    QCOMPARE(readProfileString(path, conf, QStringLiteral("GameName")), QStringLiteral("测试服"));
    QCOMPARE(readProfileString(path, conf, QStringLiteral("Port"), QStringLiteral("7000")),
             QStringLiteral("7000"));
    // A file that does not exist gives the default.
    QCOMPARE(readProfileString(dir.filePath(QStringLiteral("none.ini")), conf, QStringLiteral("GameName"),
                               QStringLiteral("def")),
             QStringLiteral("def"));
#ifdef Q_OS_UNIX
    // A FIFO in place of the file gives the default instead of blocking the version search.
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    // mkfifo returns 0 on success; the FIFO has no writer, so reading it could wait forever.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(readProfileString(fifo, conf, QStringLiteral("GameName"), QStringLiteral("def")), QStringLiteral("def"));
#endif
}

QTEST_GUILESS_MAIN(TestIniProfile)
#include "tst_iniprofile.moc"
