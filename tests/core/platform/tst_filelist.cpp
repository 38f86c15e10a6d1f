/*
 * Tests ListFileNames and matchesWildcard against a tree built once in initTestCase. ListFileNames
 * appends bare file names that match a pattern. Mode 0 descends into subfolders, mode 1 stays in
 * the given folder, and any other mode adds nothing. Its return value is the list's total size,
 * earlier entries included. matchesWildcard ignores letter case and knows only * and ?. Brackets
 * are literal, and *.* also matches a name with no dot.
 */
#include "platform/filelist.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::writeBytes;

namespace {


// Sorting a copy lets results be compared without depending on listing order.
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

private:
    // Shared by every test function; initTestCase fills it once.
    QTemporaryDir mDir;
};

void TestFiles::initTestCase()
{
    QVERIFY(mDir.isValid());
    const QString root = mDir.path() + QStringLiteral("/MonItems");
    writeBytes(root + QStringLiteral("/鸡.txt"), "1/2 x\r\n");
    // An upper-case extension must still match *.txt.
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
    // Mode 0 also finds Old.txt, two folder levels down.
    QTest::newRow("recursive") << txt << 0
        << QStringList{QStringLiteral("Boss.txt"), QStringLiteral("Deer.TXT"), QStringLiteral("Old.txt"),
                       QStringLiteral("鸡.txt")};
    QTest::newRow("this folder") << txt << 1
        << QStringList{QStringLiteral("Deer.TXT"), QStringLiteral("鸡.txt")};
    // Modes other than 0 and 1 find nothing at all.
    QTest::newRow("other mode") << txt << 2 << QStringList();
    QTest::newRow("negative mode") << txt << -1 << QStringList();
    QTest::newRow("every file") << QStringLiteral("*.*") << 1
        << QStringList{QStringLiteral("Deer.TXT"), QStringLiteral("notes.ini"), QStringLiteral("鸡.txt")};
    // Each ? takes exactly one character. Boss and Deer match, while Old is too short and 鸡 is a
    // single character.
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
    // The 3 is the earlier entry plus the two direct matches, so the count is the list's size, not
    // the number added.
    QCOMPARE(ListFileNames(list, mDir.path() + QStringLiteral("/MonItems"), QStringLiteral("*.txt"), 1), 3);
    QCOMPARE(list.first(), QStringLiteral("before"));
    // A missing folder adds nothing, and the count stays 3.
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
    // The star must backtrack, because the first .txt is not the end of the name.
    QTest::newRow("backtracking") << QStringLiteral("a.txt.txt") << QStringLiteral("*.txt") << true;
    QTest::newRow("inner star") << QStringLiteral("mon_12.txt") << QStringLiteral("mon*2.txt") << true;
    QTest::newRow("question") << QStringLiteral("ab") << QStringLiteral("a?") << true;
    QTest::newRow("question needs one") << QStringLiteral("a") << QStringLiteral("a?") << false;
    QTest::newRow("brackets are literal") << QStringLiteral("[1].txt") << QStringLiteral("[1].txt") << true;
    QTest::newRow("brackets not a class") << QStringLiteral("1.txt") << QStringLiteral("[1].txt") << false;
    // *.* also accepts a name with no dot at all.
    QTest::newRow("star dot star") << QStringLiteral("README") << QStringLiteral("*.*") << true;
}

void TestFiles::wildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(matchesWildcard(name, pattern), match);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_filelist.moc"
