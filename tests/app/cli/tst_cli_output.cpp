/*
 * Checks what each command writes to each stream. Standard output must equal the expected text
 * exactly, while standard error need only contain the given piece. Each row gets a fresh CliServer
 * seeded with two monsters, three drop files in the monster items folder, and a GBK suits file
 * that opens with a comment line. The root also gets keyword, replacement and empty text files,
 * and ROOT in the arguments becomes the root path.
 */
#include "common/serverlayout.h"
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::writeBytes;

// What a script reads: standard output carries a command's result alone, while the questions
// it answered, the load's warnings and the files that failed go to standard error.
class CliOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resultAloneOnStandardOutput_data();
    void resultAloneOnStandardOutput();

private:
    QString mProgram;
};

void CliOutputTest::initTestCase()
{
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    // Stops the whole class at once when the program has not been built.
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliOutputTest::resultAloneOnStandardOutput_data()
{
    QTest::addColumn<QString>("args"); // ROOT stands for the server root
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // part of standard error

    // The comment line at the top of the suits file raises a load warning on standard error, while
    // standard output holds only the two sets, one tab-separated line each.
    QTest::newRow("list-suits with a warning of its load")
        << QStringLiteral("list-suits") << 0
        << QStringLiteral("0\t甲\t衣A") + QString(16, u',') + QStringLiteral("\n1\t乙\t武B") + QString(16, u',') + u'\n'
        << QStringLiteral("保存时不会写回：注释 1 行");
    // The question and the answer given to it are echoed on standard error, leaving standard
    // output with just the result lines.
    QTest::newRow("adjust-rates answers its question")
        << QStringLiteral("adjust-rates --op mul --value 2 --monster 骷髅") << 0
        << QStringLiteral("调整爆率完成!\n已修改 1 个文件，0 个文件失败。\n")
        << QStringLiteral("是否开始调整当前选择的怪物爆率？ → 确定");
    // The keyword 蜘蛛 is replaced by 蜘蛛王. Moving 蜘蛛.txt to 蜘蛛王.txt meets the file seeded for 蜘蛛王,
    // so the status is 1 and the clash is reported on standard error only.
    QTest::newRow("replace-names with a drop file that stays")
        << QStringLiteral("replace-names --table monster --move-drop-files --keywords ROOT/k.txt --replacements ROOT/r.txt")
        << 1 << QStringLiteral("替换完成！\n") << QStringLiteral("蜘蛛.txt  目标文件已存在");
    // The two seeded monsters give nothing for choice 1, so the run ends with status 1 and empty
    // standard output.
    QTest::newRow("duplicates when there are none")
        << QStringLiteral("duplicates --table monster --choice 1") << 1 << QString() << QStringLiteral("暂无重复数据！");
    // Both lists come from the empty file, so the command refuses with status 2 and writes its
    // message only on standard error.
    QTest::newRow("a refusal told as a plain message")
        << QStringLiteral("replace-names --table monster --keywords ROOT/empty.txt --replacements ROOT/empty.txt") << 2
        << QString() << QStringLiteral("替换的数据为空！");
    // Multiplying by 0 is refused before any file is touched, with status 2.
    QTest::newRow("adjust-rates refused for a zero value")
        << QStringLiteral("adjust-rates --op mul --value 0 --monster 骷髅") << 2 << QString()
        << QStringLiteral("调整爆率为0，无法进行调整");
}

void CliOutputTest::resultAloneOnStandardOutput()
{
    QFETCH(QString, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const test::CliServer server;
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString database = server.database();
    QVERIFY(test::insertRows(database, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("200000")}, {QStringLiteral("Name"), QStringLiteral("骷髅")}},
                              {{QStringLiteral("ClassID"), QStringLiteral("200001")}, {QStringLiteral("Name"), QStringLiteral("蜘蛛")}}}));
    const ServerLayout layout(root);
    QVERIFY(writeBytes(layout.monItemsFolder() + QStringLiteral("/骷髅.txt"), "1/5 a\r\n"));
    QVERIFY(writeBytes(layout.monItemsFolder() + QStringLiteral("/蜘蛛.txt"), "1/5 b\r\n"));
    // This file already exists, so the drop-file move in the replace-names row has a target in its
    // way.
    QVERIFY(writeBytes(layout.monItemsFolder() + QStringLiteral("/蜘蛛王.txt"), "1/5 c\r\n"));
    // GBK-encoded, with a comment line before the section, so loading the file produces the
    // warning checked above.
    QVERIFY(writeBytes(layout.suitsFile(), gbk(QStringLiteral("; 注释\r\n[SuiteItems]\r\nCount=2\r\n"
                                                              "[0]\r\nSuiteName=甲\r\nUseItems=衣A,\r\n"
                                                              "[1]\r\nSuiteName=乙\r\nUseItems=武B,\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/k.txt"), QByteArray("蜘蛛\n")));
    QVERIFY(writeBytes(root + QStringLiteral("/r.txt"), QByteArray("蜘蛛王\n")));
    QVERIFY(writeBytes(root + QStringLiteral("/empty.txt"), QByteArray()));

    // ROOT is replaced before splitting on single spaces, so each argument in the table is one
    // word.
    const test::CliRun run = server.run(args.replace(QStringLiteral("ROOT"), root).split(u' '));
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    // Exact comparison: any warning or question that leaks onto standard output fails the row.
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliOutputTest)
#include "tst_cli_output.moc"
