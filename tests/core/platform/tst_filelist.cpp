#include "platform/filelist.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::writeBytes;

namespace {


QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listFileNames_data();
    void listFileNames();
    void listFileNamesKeepsEarlierEntries();
    void wildcard_data();
    void wildcard();
    void readScriptSection_data();
    void readScriptSection();
    void readScriptSectionGbkFile();
    void readScriptSectionUnreadableFiles();

private:
    QTemporaryDir mDir;
};

void TestFiles::initTestCase()
{
    QVERIFY(mDir.isValid());
    const QString root = mDir.path() + QStringLiteral("/MonItems");
    writeBytes(root + QStringLiteral("/鸡.txt"), "1/2 x\r\n");
    writeBytes(root + QStringLiteral("/Deer.TXT"), "");
    writeBytes(root + QStringLiteral("/notes.ini"), "");
    writeBytes(root + QStringLiteral("/Sub/Boss.txt"), "");
    writeBytes(root + QStringLiteral("/Sub/Deeper/Old.txt"), "");
    QDir(root).mkpath(QStringLiteral("Folder.txt")); // a folder is never a match
}

void TestFiles::listFileNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");

    const QString txt = QStringLiteral("*.txt");
    QTest::newRow("recursive") << txt << 0
        << QStringList{QStringLiteral("Boss.txt"), QStringLiteral("Deer.TXT"), QStringLiteral("Old.txt"),
                       QStringLiteral("鸡.txt")};
    QTest::newRow("this folder") << txt << 1
        << QStringList{QStringLiteral("Deer.TXT"), QStringLiteral("鸡.txt")};
    QTest::newRow("other mode") << txt << 2 << QStringList();
    QTest::newRow("negative mode") << txt << -1 << QStringList();
    QTest::newRow("every file") << QStringLiteral("*.*") << 1
        << QStringList{QStringLiteral("Deer.TXT"), QStringLiteral("notes.ini"), QStringLiteral("鸡.txt")};
    QTest::newRow("question mark") << QStringLiteral("????.txt") << 0
        << QStringList{QStringLiteral("Boss.txt"), QStringLiteral("Deer.TXT")};
}

void TestFiles::listFileNames()
{
    QFETCH(QString, pattern);
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    QStringList list;
    const int count = ListFileNames(list, mDir.path() + QStringLiteral("/MonItems"), pattern, mode);
    QCOMPARE(count, names.size());
    QCOMPARE(sorted(list), names);
}

void TestFiles::listFileNamesKeepsEarlierEntries()
{
    QStringList list{QStringLiteral("before")};
    QCOMPARE(ListFileNames(list, mDir.path() + QStringLiteral("/MonItems"), QStringLiteral("*.txt"), 1), 3);
    QCOMPARE(list.first(), QStringLiteral("before"));
    QCOMPARE(ListFileNames(list, mDir.path() + QStringLiteral("/missing"), QStringLiteral("*.txt"), 0), 3);
    QCOMPARE(ListFileNames(list, mDir.path() + QStringLiteral("/MonItems"), QStringLiteral("*.txt"), 5), 3);
}

void TestFiles::wildcard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");

    QTest::newRow("star ext") << QStringLiteral("a.txt") << QStringLiteral("*.txt") << true;
    QTest::newRow("case") << QStringLiteral("A.TxT") << QStringLiteral("*.txt") << true;
    QTest::newRow("longer ext") << QStringLiteral("a.txtx") << QStringLiteral("*.txt") << false;
    QTest::newRow("backtracking") << QStringLiteral("a.txt.txt") << QStringLiteral("*.txt") << true;
    QTest::newRow("inner star") << QStringLiteral("mon_12.txt") << QStringLiteral("mon*2.txt") << true;
    QTest::newRow("question") << QStringLiteral("ab") << QStringLiteral("a?") << true;
    QTest::newRow("question needs one") << QStringLiteral("a") << QStringLiteral("a?") << false;
    QTest::newRow("brackets are literal") << QStringLiteral("[1].txt") << QStringLiteral("[1].txt") << true;
    QTest::newRow("brackets not a class") << QStringLiteral("1.txt") << QStringLiteral("[1].txt") << false;
    QTest::newRow("star dot star") << QStringLiteral("README") << QStringLiteral("*.*") << true;
}

void TestFiles::wildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(matchesWildcard(name, pattern), match);
}

void TestFiles::readScriptSection_data()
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
    QTest::newRow("end of file inside the section")
        << script << QStringLiteral("@StdModeFunc3") << false
        << QStringList{QStringLiteral("[@StdModeFunc3]"), QStringLiteral("#ACT"), QStringLiteral("GIVE three 1")};
    QTest::newRow("missing section") << script << QStringLiteral("@StdModeFunc4") << false << QStringList();
    QTest::newRow("LF only, no final break")
        << QByteArray("[@A]\nx\n[@B]") << QStringLiteral("@a") << true
        << QStringList{QStringLiteral("[@A]"), QStringLiteral("x")};
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[@A]\r\n\xE7\x89\xA9\xE5\x93\x81\r\n}\r\n") << QStringLiteral("@A") << true
        << QStringList{QStringLiteral("[@A]"), QStringLiteral("物品")};
}

void TestFiles::readScriptSection()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(bool, found);
    QFETCH(QStringList, lines);
    const QString path = mDir.filePath(QStringLiteral("QFunction-0.txt"));
    writeBytes(path, content);
    QStringList list;
    QCOMPARE(ReadScriptSection(path, section, list), found);
    QCOMPARE(list, lines);
}

void TestFiles::readScriptSectionGbkFile()
{
    const QString path = mDir.filePath(QStringLiteral("gbk.txt"));
    // "[@StdModeFunc7]", "GIVE 物品 1" and a line holding an ideographic space only.
    writeBytes(path, "[@StdModeFunc7]\r\nGIVE \xCE\xEF\xC6\xB7 1\r\n\xA1\xA1\r\n[@StdModeFunc8]\r\n");
    QStringList list{QStringLiteral("kept")};
    QVERIFY(ReadScriptSection(path, QStringLiteral("@StdModeFunc7"), list));
    QCOMPARE(list, (QStringList{QStringLiteral("kept"), QStringLiteral("[@StdModeFunc7]"),
                                QStringLiteral("GIVE 物品 1"), QStringLiteral("　")}));
}

void TestFiles::readScriptSectionUnreadableFiles()
{
    const QStringList before{QStringLiteral("x")};
    QStringList list = before;
    QVERIFY(!ReadScriptSection(mDir.filePath(QStringLiteral("missing.txt")), QStringLiteral("@A"), list));
    QCOMPARE(list, before);

    // A cut-off GBK pair cannot be read back unchanged, so the file is refused as a whole.
    const QString broken = mDir.filePath(QStringLiteral("broken.txt"));
    writeBytes(broken, "[@A]\r\nx\r\n\xCE");
    QVERIFY(!ReadScriptSection(broken, QStringLiteral("@A"), list));
    QCOMPARE(list, before);

    QVERIFY(!ReadScriptSection(mDir.path(), QStringLiteral("@A"), list)); // a folder
    QCOMPARE(list, before);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_filelist.moc"
