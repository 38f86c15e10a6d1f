/*
 * Tests selvin-cli resave-suits and list-suits against a GBK suits file with two suits, a comment
 * line and an Attribute line. Each row writes the same content to the server's suits file and to
 * custom.txt, then runs one command and checks the exit status and one expected text. It then
 * checks whether the server file's bytes changed, that the custom copy survives any failure, and
 * whether the SuitBack folder exists.
 */
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include "common/serverlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Builds the file: a comment, Count=2, suit [0] with three UseItems entries including NULL plus an
// Attribute line, and suit [1] with one entry; extra lands in section [1] before GBK encoding.
QByteArray suitsFile(const QString &extra = QString())
{
    return gbk(QStringLiteral("; 注释\r\n[SuiteItems]\r\nCount=2\r\n"
                              "[0]\r\nSuiteName=甲\r\nUseItems=衣A,NULL,勋章M,\r\nAttribute=1,2,\r\n"
                              "[1]\r\nSuiteName=乙\r\nUseItems=武B,\r\n")
               + extra);
}

} // namespace

// The suits commands of selvin-cli: exit status, printed text, the file and its backups.
class CliSuitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void suits_data();
    void suits();

private:
    QString mProgram;
};

void CliSuitsTest::initTestCase()
{
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliSuitsTest::suits_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QByteArray>("content"); // the server's suits file; empty: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");    // part of stdout or stderr
    // rewritten: whether the server file's bytes differ from content afterwards; backup: whether
    // the SuitBack folder exists.
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<bool>("backup");

    // list-suits prints index, name and the slots joined by commas, with NULL shown empty: 衣A,,勋章M
    // is 3 slots and 14 more commas make 17, as 武B plus 16 commas does for suit [1].
    const QString slotsOfFirst = QStringLiteral("0\t甲\t衣A,,勋章M") + QString(14, u',') + u'\n';
    QTest::newRow("resave") << QStringLiteral("resave-suits") << suitsFile() << 0 << QStringLiteral("保存完成！")
                            << true << true;
    // The comment line is not written back, and resave says so with a count of one line.
    QTest::newRow("resave tells what it drops") << QStringLiteral("resave-suits") << suitsFile() << 0
                                                << QStringLiteral("保存时不会写回：注释 1 行") << true << true;
    // With --file only custom.txt is saved, so the server file stays as written and no backup
    // folder appears.
    QTest::newRow("resave a custom file: no backup") << QStringLiteral("resave-suits --file CUSTOM") << suitsFile()
                                                     << 0 << QStringLiteral("保存完成！") << false << false;
    QTest::newRow("resave without a file") << QStringLiteral("resave-suits") << QByteArray() << 2
                                           << QStringLiteral("  套装文件不存在！加载失败！") << false << false;
    // ItemColor=999 in suit [1] counts as a bad value: resave refuses and names that suit.
    QTest::newRow("resave after a bad value")
        << QStringLiteral("resave-suits") << suitsFile(QStringLiteral("ItemColor=999\r\n")) << 2
        << QStringLiteral("套装表不完整，不保存：套装 [1]") << false << false;
    // A Hint value that the suits file cannot decode makes the table incomplete, so nothing is
    // saved.
    QTest::newRow("resave an undecodable file")
        << QStringLiteral("resave-suits") << suitsFile() + QByteArray("Hint=\x81\x20\r\n") << 2
        << QStringLiteral("套装表不完整，不保存：") << false << false;
    // No Count key in [SuiteItems]: the message shows Count as missing and names [0] as not
    // covered.
    const QByteArray noCount = gbk(QStringLiteral("[SuiteItems]\r\n[0]\r\nSuiteName=甲\r\nUseItems=衣A,\r\n"));
    QTest::newRow("resave a custom file whose Count is missing")
        << QStringLiteral("resave-suits --file CUSTOM") << noCount << 2
        << QStringLiteral("套装表不完整，不保存：[SuiteItems] 的 Count（缺失）没有包括套装段 [0]") << false << false;
    // Count=1 with two suit sections leaves [1] outside the count, which is refused.
    QTest::newRow("resave with Count below the suits")
        << QStringLiteral("resave-suits") << QByteArray(suitsFile()).replace("Count=2", "Count=1") << 2
        << QStringLiteral("没有包括套装段 [1]") << false << false;
    // --file without a path is a usage error.
    QTest::newRow("resave with a stray argument") << QStringLiteral("resave-suits --file") << suitsFile() << 2
                                                  << QStringLiteral("usage: selvin-cli") << false << false;
    QTest::newRow("list") << QStringLiteral("list-suits") << suitsFile() << 0 << slotsOfFirst << false << false;
    QTest::newRow("list a custom file") << QStringLiteral("list-suits --file CUSTOM") << suitsFile() << 0
                                        << QStringLiteral("1\t乙\t武B") + QString(16, u',') + u'\n' << false << false;
    QTest::newRow("list without a file") << QStringLiteral("list-suits") << QByteArray() << 2
                                         << QStringLiteral("套装文件不存在！加载失败！") << false << false;
    QTest::newRow("help resave") << QStringLiteral("help resave-suits") << suitsFile() << 0
                                 << QStringLiteral("resave-suits [--file PATH]") << false << false;
    QTest::newRow("help list") << QStringLiteral("help list-suits") << suitsFile() << 0
                               << QStringLiteral("list-suits [--file PATH]") << false << false;
}

void CliSuitsTest::suits()
{
    QFETCH(QString, args);
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(bool, rewritten);
    QFETCH(bool, backup);
    const test::CliServer server(std::nullopt);
    QVERIFY(server.isValid());
    const QString root = server.root();
    // ServerLayout supplies the server's suits file and backup folder paths for this root.
    const ServerLayout layout(root);
    const QString custom = root + QStringLiteral("/custom.txt");
    // The Envir folder exists even in rows that write no suits file.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Mir200/Envir")));
    // Empty content means neither the server file nor custom.txt is written.
    if (!content.isEmpty()) {
        QVERIFY(writeBytes(layout.suitsFile(), content));
        QVERIFY(writeBytes(custom, content));
    }
    QStringList list = args.split(u' ');
    // CUSTOM is replaced after splitting, so a space in the root path cannot break the argument.
    list.replaceInStrings(QStringLiteral("CUSTOM"), custom);
    const test::CliRun run = server.run(list);
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    QVERIFY2((run.out + run.err).contains(printed), qPrintable(run.out + run.err));
    if (!content.isEmpty()) {
        QCOMPARE(readBytes(layout.suitsFile()) != content, rewritten);
        // Any failure must leave the custom copy untouched.
        if (status != 0)
            QCOMPARE(readBytes(custom), content);
        // A successful resave of the custom file begins with the header, drops the comment line
        // and puts a blank line before [0].
        if (args.contains(QStringLiteral("resave-suits --file")) && status == 0)
            QVERIFY(readBytes(custom).startsWith(gbk(QStringLiteral("[SuiteItems]\r\nCount=2\r\n\r\n[0]\r\n"))));
    }
    // Only a resave of the server's own file creates the backup folder.
    QCOMPARE(QFileInfo::exists(layout.suitBackFolder()), backup);
}

QTEST_GUILESS_MAIN(CliSuitsTest)
#include "tst_cli_suits.moc"
