/*
 * Runs selvin-cli replace-suits on a fresh server per data row. The suits file holds one suit,
 * 赤月套, the keyword list is GBK and the replacement list UTF-8. Each row checks the exit status and
 * printed texts, then the suits file bytes and the SuitBack backups. A successful replacement must
 * rewrite both the suit name and the item name that contain the keyword, and a refusal must leave
 * the file byte for byte as written.
 */
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {
// Starts with a slash so it can be appended straight to the root.
const QString kSuitsFile = QStringLiteral("/Mir200/Envir/SuiteItemsList.txt");
} // namespace

// selvin-cli replace-suits: exit statuses, printed texts and the suits file afterwards.
class CliReplaceSuitsTest : public QObject {
    Q_OBJECT
private slots:
    void replaceSuits_data()
    {
        QTest::addColumn<QString>("args"); // ROOT stands for the server root
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("printed");
        // replaced: the file must show 天魔 where 赤月 was; otherwise it must equal the original
        // bytes.
        QTest::addColumn<bool>("replaced");
        // backup: whether exactly one file appears under Mir200/Envir/SuitBack.
        QTest::addColumn<bool>("backup");
        const QString lists = QStringLiteral("replace-suits --keywords ROOT/k.txt --replacements ROOT/r.txt");
        QTest::newRow("server file, backed up")
            << lists << 0 << QStringList{QStringLiteral("替换完成！"), QStringLiteral("保存完成！")} << true << true;
        // Passing --file with the root still rewrites the server's suits file, as the replaced
        // column shows, but leaves no backup.
        QTest::newRow("custom file, no backup")
            << lists + QStringLiteral(" --file ROOT") << 0 << QStringList{QStringLiteral("保存完成！")} << true << false;
        QTest::newRow("counts differ")
            << QStringLiteral("replace-suits --keywords ROOT/k.txt --replacements ROOT/two.txt") << 2
            << QStringList{QStringLiteral("替换的数据数量不相等！")} << false << false;
        // A replacement containing the comma that separates UseItems entries is refused, and the
        // message quotes both.
        QTest::newRow("separator in a replacement")
            << QStringLiteral("replace-suits --keywords ROOT/k.txt --replacements ROOT/comma.txt") << 2
            << QStringList{QStringLiteral("替换为“天,魔”含有分隔符“,”")} << false << false;
        // --file names a path that does not exist under the root.
        QTest::newRow("no suits file") << lists + QStringLiteral(" --file ROOT/none") << 2
                                       << QStringList{QStringLiteral("  套装文件不存在！加载失败！")} << false << false;
        QTest::newRow("no replacements") << QStringLiteral("replace-suits --keywords ROOT/k.txt") << 2
                                         << QStringList{QStringLiteral("usage: selvin-cli [--root DIR] replace-suits")}
                                         << false << false;
        QTest::newRow("help") << QStringLiteral("help replace-suits") << 0
                              << QStringList{QStringLiteral("--keywords FILE --replacements FILE [--file PATH]")}
                              << false << false;
    }
    void replaceSuits()
    {
        QFETCH(QString, args);
        QFETCH(int, status);
        QFETCH(QStringList, printed);
        QFETCH(bool, replaced);
        QFETCH(bool, backup);
        const test::CliServer server(std::nullopt);
        QVERIFY(server.isValid());
        const QString root = server.root();
        // Both the suit name 赤月套 and the item 赤月头盔 contain the keyword 赤月, while NULL and the
        // empty last entry do not.
        const QByteArray original = gbk(QStringLiteral("[SuiteItems]\r\nCount=1\r\n[0]\r\nSuiteName=赤月套\r\n"
                                                       "UseItems=赤月头盔,NULL,\r\nAttribute=1,\r\n"));
        QVERIFY(writeBytes(root + kSuitsFile, original));
        QVERIFY(writeBytes(root + QStringLiteral("/k.txt"), gbk(QStringLiteral("赤月\r\n"))));
        // One keyword against one replacement; two.txt and comma.txt below give a count mismatch
        // and a separator.
        QVERIFY(writeBytes(root + QStringLiteral("/r.txt"), QStringLiteral("天魔\n").toUtf8()));
        QVERIFY(writeBytes(root + QStringLiteral("/two.txt"), "a\r\nb\r\n"));
        QVERIFY(writeBytes(root + QStringLiteral("/comma.txt"), QStringLiteral("天,魔\n").toUtf8()));

        const test::CliRun run =
            server.run(args.replace(QStringLiteral("ROOT"), root).split(u' '));
        QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
        for (const QString &text : printed)
            QVERIFY2((run.out + run.err).contains(text), qPrintable(run.out + run.err));
        const QByteArray after = readBytes(root + kSuitsFile);
        if (replaced) {
            // 赤月套 becomes 天魔套 and 赤月头盔 becomes 天魔头盔, so the keyword is replaced inside longer
            // names; the checks compare GBK bytes.
            QVERIFY(after.contains(gbk(QStringLiteral("SuiteName=天魔套\r\n"))));
            QVERIFY(after.contains(gbk(QStringLiteral("UseItems=天魔头盔,NULL,"))));
        } else {
            QCOMPARE(after, original);
        }
        const QStringList backups = QDir(root + QStringLiteral("/Mir200/Envir/SuitBack")).entryList(QDir::Files);
        QCOMPARE(backups.size(), backup ? 1 : 0);
        if (backup)
            QCOMPARE(readBytes(root + QStringLiteral("/Mir200/Envir/SuitBack/") + backups.first()), original);
    }
};

QTEST_GUILESS_MAIN(CliReplaceSuitsTest)
#include "tst_cli_replacesuits.moc"
