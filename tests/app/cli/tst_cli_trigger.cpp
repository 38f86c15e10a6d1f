/*
 * Tests selvin-cli trigger-section and move-trigger against a GBK trigger script with CRLF endings
 * and two item rows. trigger-section prints one [@StdModeFuncN] section. move-trigger renumbers
 * item 1's section to a new AniCount, or replaces its text from a pane file, and writes the script
 * and the row. Each row checks the exit status, one printed text, the script bytes afterwards and
 * item 1's AniCount.
 */
#include "fixtures/gamedatabase.h"
#include "fixtures/cliserver.h"
#include "support/filebytes.h"

#include "common/serverlayout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbkCrlf;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Section 261 matches item 1's AniCount 5 as 256 + 5, and section 300 matches 44; the rows expect
// --to 6 to give 262 and --to 44 to collide with 300.
const QString kScript = QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 10\n\n[@StdModeFunc300]\n#ACT\n");

} // namespace

// The trigger commands of selvin-cli: exit status, printed text, the trigger file and the item row.
class CliTriggerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void trigger_data();
    void trigger();

private:
    QString mProgram;
};

void CliTriggerTest::initTestCase()
{
    mProgram = test::builtProgram(QStringLiteral("selvin-cli"));
    QVERIFY2(QFileInfo::exists(mProgram), qPrintable(mProgram));
}

void CliTriggerTest::trigger_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("setup");      // "plain", "no file", or "guarded" (AniCount refused)
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed");    // part of stdout or stderr
    QTest::addColumn<QByteArray>("after");   // the trigger file afterwards; empty: unchanged
    QTest::addColumn<QString>("aniCount");   // of item 1 afterwards

    // The script after moving item 1 to AniCount 6: only the header changes, from 261 to 256 + 6 =
    // 262.
    const QByteArray moved =
        gbkCrlf(QStringLiteral("[@StdModeFunc262]\n#IF\nCHECKLEVEL 10\n\n[@StdModeFunc300]\n#ACT\n"));
    const QString plain = QStringLiteral("plain");
    // Prints the section up to its blank line with LF endings, though the file uses CRLF.
    QTest::newRow("section") << QStringLiteral("trigger-section 261") << plain << 0
                             << QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 10\n") << QByteArray() << u"5"_qs;
    // No section 262 exists: status 1, not a usage error.
    QTest::newRow("section missing") << QStringLiteral("trigger-section 262") << plain << 1
                                     << QStringLiteral("no section [@StdModeFunc262]") << QByteArray() << u"5"_qs;
    // A missing script gives status 1 here but status 2 for move-trigger.
    QTest::newRow("section without a file") << QStringLiteral("trigger-section 261") << QStringLiteral("no file") << 1
                                            << QStringLiteral("文件不存在") << QByteArray() << u"5"_qs;
    // A number that is not numeric is a usage error.
    QTest::newRow("section of no number") << QStringLiteral("trigger-section x") << plain << 2
                                          << QStringLiteral("usage: selvin-cli") << QByteArray() << u"5"_qs;
    QTest::newRow("move") << QStringLiteral("move-trigger --item 1 --to 6") << plain << 0
                          << QStringLiteral("AniCount of item 1: 6") << moved << u"6"_qs;
    // --to 5 keeps the number while the UTF-8, LF pane replaces section 261's text: CHECKLEVEL 10
    // becomes 20, the file stays GBK with CRLF, and the blank line and section 300 remain.
    QTest::newRow("pane from a file") << QStringLiteral("move-trigger --item 1 --to 5 --pane PANE") << plain << 0
                                      << QStringLiteral("saved")
                                      << gbkCrlf(QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 20\n\n"
                                                               "[@StdModeFunc300]\n#ACT\n"))
                                      << u"5"_qs;
    // Same number and no pane: status 1 and nothing written.
    QTest::newRow("unchanged pane") << QStringLiteral("move-trigger --item 1 --to 5") << plain << 1
                                    << QStringLiteral("nothing to do") << QByteArray() << u"5"_qs;
    // Item 2 differs from item 1 in AniCount 0 and Reserved 0, and the command must find nothing
    // to do for it.
    QTest::newRow("item the editor does not open") << QStringLiteral("move-trigger --item 2 --to 6") << plain << 1
                                                   << QStringLiteral("nothing to do") << QByteArray() << u"5"_qs;
    // --to 44 would give section 300, which exists, so script and AniCount both stay.
    QTest::newRow("number taken") << QStringLiteral("move-trigger --item 1 --to 44") << plain << 2
                                  << QStringLiteral("提示：该[@StdModeFunc300]段已存在!") << QByteArray() << u"5"_qs;
    QTest::newRow("file missing") << QStringLiteral("move-trigger --item 1 --to 6") << QStringLiteral("no file") << 2
                                  << QStringLiteral("文件不存在") << QByteArray() << u"5"_qs;
    QTest::newRow("no such item") << QStringLiteral("move-trigger --item 9 --to 6") << plain << 2
                                  << QStringLiteral("no item with ClassID 9") << QByteArray() << u"5"_qs;
    // --to 256 is a usage error, while 6 and 44 are accepted.
    QTest::newRow("number out of range") << QStringLiteral("move-trigger --item 1 --to 256") << plain << 2
                                         << QStringLiteral("usage: selvin-cli") << QByteArray() << u"5"_qs;
    // The guard trigger makes the AniCount update fail, and the script must still equal its old
    // bytes afterwards.
    QTest::newRow("row refuses the number") << QStringLiteral("move-trigger --item 1 --to 6")
                                            << QStringLiteral("guarded") << 2 << QStringLiteral("QF文本未作修改")
                                            << QByteArray() << u"5"_qs;
    QTest::newRow("help section") << QStringLiteral("help trigger-section") << plain << 0
                                  << QStringLiteral("trigger-section NUMBER") << QByteArray() << u"5"_qs;
    QTest::newRow("help move") << QStringLiteral("help move-trigger") << plain << 0
                               << QStringLiteral("--to ANICOUNT [--pane FILE]") << QByteArray() << u"5"_qs;
}

void CliTriggerTest::trigger()
{
    QFETCH(QString, args);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(QByteArray, after);
    QFETCH(QString, aniCount);
    const test::CliServer server;
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString database = server.database();
    // Item 1 starts at AniCount 5 with Reserved 1, and item 2 at AniCount 0 with Reserved 0.
    QVERIFY(test::insertRows(database, QStringLiteral("item"),
                             {{{u"ClassID"_qs, u"1"_qs}, {u"Name"_qs, u"回城石"_qs}, {u"StdMode"_qs, u"2"_qs},
                               {u"AniCount"_qs, u"5"_qs}, {u"Reserved"_qs, u"1"_qs}},
                              {{u"ClassID"_qs, u"2"_qs}, {u"Name"_qs, u"木剑"_qs}, {u"StdMode"_qs, u"2"_qs},
                               {u"AniCount"_qs, u"0"_qs}, {u"Reserved"_qs, u"0"_qs}}}));
    // A SQLite trigger that aborts every UPDATE of AniCount on item, used only by the guarded row.
    if (setup == u"guarded")
        QVERIFY(!test::makeDatabase(database, QStringLiteral("CREATE TRIGGER guard BEFORE UPDATE OF AniCount ON item "
                                                             "BEGIN SELECT RAISE(ABORT, 'locked'); END;"))
                     .isEmpty());
    const QString file = ServerLayout(root).triggerScript();
    const QByteArray before = gbkCrlf(kScript);
    // "no file" rows leave the script absent.
    if (setup != u"no file")
        QVERIFY(writeBytes(file, before));
    const QString pane = root + QStringLiteral("/pane.txt");
    // Written in every row but used only where PANE appears in the arguments.
    QVERIFY(writeBytes(pane, QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 20\n").toUtf8()));
    QStringList arguments = args.split(u' ');
    arguments.replaceInStrings(QStringLiteral("PANE"), pane);

    const test::CliRun run = server.run(arguments);
    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    QVERIFY2((run.out + run.err).contains(printed), qPrintable(run.out + run.err));
    // A missing script must read back as "<missing>"; an empty after means the script must still
    // equal before.
    QCOMPARE(readBytes(file), setup == u"no file" ? QByteArray("<missing>") : after.isEmpty() ? before : after);
    // Exactly one row must come back, holding item 1's expected AniCount.
    QCOMPARE(test::selectAll(database, QStringLiteral("SELECT AniCount FROM item WHERE ClassID = 1")),
             QList<QStringList>{{aniCount}});
}

QTEST_GUILESS_MAIN(CliTriggerTest)
#include "tst_cli_trigger.moc"
