/*
 * Tests ReadScriptSection, which copies one [@name] section of a script file into a list and
 * returns whether the section ended before the file did. Each data row writes its bytes to the
 * same file in the shared temporary folder, then compares the return value and the list. The
 * expected lines show blanks trimmed, blank lines dropped, names matched without case, and the
 * section ending at a closing brace or the next section header. Other slots check a GBK file, that
 * lines are appended after what the list already holds, and that unreadable files leave the list
 * untouched.
 */
#include "common/scriptsection.h"
#include "support/filebytes.h"

#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::writeBytes;

class TestScriptSection : public QObject {
    Q_OBJECT

private slots:
    // Every slot writes into mDir, so an invalid folder stops the run here.
    void initTestCase() { QVERIFY(mDir.isValid()); }
    void readScriptSection_data();
    void readScriptSection();
    void readScriptSectionGbkFile();
    void readScriptSectionUnreadableFiles();

private:
    QTemporaryDir mDir;
};

void TestScriptSection::readScriptSection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("lines");

    const QByteArray script =
        "; trigger script\r\n"
        "[@StdModeFunc10]\r\n"
        "#IF\r\n"
        "#ACT\r\n"
        "GIVE ten 1\r\n"
        "  [@stdmodefunc1]  \r\n"
        "{\r\n"
        "  #IF  \r\n"
        "\r\n"
        "\t#ACT\r\n"
        "  GIVE one 1\r\n"
        "}\r\n"
        "after brace\r\n"
        "[@StdModeFunc2]\r\n"
        "#ACT\r\n"
        "[@Other]\r\n"
        "[@StdModeFunc3]\r\n"
        "#ACT\r\n"
        "GIVE three 1\r\n";
    // @StdModeFunc1 must not match [@StdModeFunc10]; the { line is not copied, the } line ends the
    // section, and the line after it is left out.
    QTest::newRow("stops at brace, not the longer name")
        << script << QStringLiteral("@StdModeFunc1") << true
        << QStringList{QStringLiteral("[@stdmodefunc1]"), QStringLiteral("#IF"), QStringLiteral("#ACT"),
                       QStringLiteral("GIVE one 1")};
    QTest::newRow("stops at the next section")
        << script << QStringLiteral("@StdModeFunc10") << true
        << QStringList{QStringLiteral("[@StdModeFunc10]"), QStringLiteral("#IF"), QStringLiteral("#ACT"),
                       QStringLiteral("GIVE ten 1")};
    QTest::newRow("stops at [@ of another name")
        << script << QStringLiteral("@StdModeFunc2") << true
        << QStringList{QStringLiteral("[@StdModeFunc2]"), QStringLiteral("#ACT")};
    // Lines are still copied when the file ends inside the section, but the result is false.
    QTest::newRow("end of file inside the section")
        << script << QStringLiteral("@StdModeFunc3") << false
        << QStringList{QStringLiteral("[@StdModeFunc3]"), QStringLiteral("#ACT"), QStringLiteral("GIVE three 1")};
    QTest::newRow("missing section") << script << QStringLiteral("@StdModeFunc4") << false << QStringList();
    // Line feeds alone split lines, and @a finds [@A].
    QTest::newRow("LF only, no final break")
        << QByteArray("[@A]\nx\n[@B]") << QStringLiteral("@a") << true
        << QStringList{QStringLiteral("[@A]"), QStringLiteral("x")};
    // The UTF-8 mark is dropped before the header is matched.
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[@A]\r\n\xE7\x89\xA9\xE5\x93\x81\r\n}\r\n") << QStringLiteral("@A") << true
        << QStringList{QStringLiteral("[@A]"), QStringLiteral("物品")};
}

void TestScriptSection::readScriptSection()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(bool, found);
    QFETCH(QStringList, lines);
    const QString path = mDir.filePath(QStringLiteral("QFunction-0.txt"));
    // Each row overwrites the same file, so no row sees an earlier row's bytes.
    writeBytes(path, content);
    QStringList list;
    QCOMPARE(ReadScriptSection(path, section, list), found);
    QCOMPARE(list, lines);
}

void TestScriptSection::readScriptSectionGbkFile()
{
    const QString path = mDir.filePath(QStringLiteral("gbk.txt"));
    // "[@StdModeFunc7]", "GIVE 物品 1" and a line holding an ideographic space only.
    writeBytes(path, "[@StdModeFunc7]\r\nGIVE \xCE\xEF\xC6\xB7 1\r\n\xA1\xA1\r\n[@StdModeFunc8]\r\n");
    // The list is not cleared; the section's lines follow the entry already there.
    QStringList list{QStringLiteral("kept")};
    QVERIFY(ReadScriptSection(path, QStringLiteral("@StdModeFunc7"), list));
    QCOMPARE(list, (QStringList{QStringLiteral("kept"), QStringLiteral("[@StdModeFunc7]"),
                                QStringLiteral("GIVE 物品 1"), QStringLiteral("　")}));
}

void TestScriptSection::readScriptSectionUnreadableFiles()
{
    const QStringList before{QStringLiteral("x")};
    QStringList list = before;
    QVERIFY(!ReadScriptSection(mDir.filePath(QStringLiteral("missing.txt")), QStringLiteral("@A"), list));
    QCOMPARE(list, before);

    // A cut-off GBK pair cannot be read back unchanged, so the file is refused as a whole.
    const QString broken = mDir.filePath(QStringLiteral("broken.txt"));
    writeBytes(broken, "[@A]\r\nx\r\n\xCE");
    // The list is left as it was when the file is refused.
    QVERIFY(!ReadScriptSection(broken, QStringLiteral("@A"), list));
    QCOMPARE(list, before);

    // A folder in place of a file is refused the same way.
    QVERIFY(!ReadScriptSection(mDir.path(), QStringLiteral("@A"), list)); // a folder
    QCOMPARE(list, before);
}

QTEST_GUILESS_MAIN(TestScriptSection)
#include "tst_scriptsection.moc"
