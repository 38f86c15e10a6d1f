/*
 * Tests the bulk drop file operations on a temporary server root. CreateEmptyDropFiles makes an
 * empty file in Mir200/Envir/MonItems for each monster name. DeleteOrphanDropFiles moves the files
 * that no monster uses or includes into a MonItemsBack folder named from the clock. BulkAddDrops
 * writes given content to each listed monster's file in append, overwrite or new mode. Each
 * operation speaks through a ScriptedPrompter, opens an error report through a RecordingShell and
 * returns a BulkResult with counts, the report path and anything it could not write. The tests
 * cover name mapping, encodings, links and FIFOs, and a run killed part-way that
 * recoverInterruptedRuns finishes at the next start.
 */
#include "droprates/bulkdrops.h"
#include "support/childprocess.h"
#include "support/filebytes.h"

#include "platform/textfile.h"

#include "platform/clock.h"
#include "platform/runjournal.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
#ifdef Q_OS_UNIX
using selvin::test::runInChild;
using selvin::test::stopChildNow;
#endif
using selvin::test::snapshot;
using selvin::test::writeBytes;
using selvin::test::RecordingShell;
using selvin::test::ScriptedPrompter;

namespace {




// A server root in a temporary folder; MonItems is made only when asked, so that the
// operations' own folder handling shows.
struct Server {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString reports() const { return dir.filePath(QStringLiteral("reports")); }
    QString monItems(const QString &name = QString()) const
    {
        const QString folder = dir.filePath(QStringLiteral("Mir200/Envir/MonItems"));
        return name.isEmpty() ? folder : folder + u'/' + name;
    }
    // Only the reports folder is made up front.
    Server() { QDir().mkpath(reports()); }
};

// The content uses CRLF and a tab; kContentGbk is the same text as GBK bytes, what new and
// overwritten files must hold.
const QString kContent = QStringLiteral("1/10 金币\r\n1/20\t银币\r\n");
const QByteArray kContentGbk = gbk(QStringLiteral("1/10 金币\r\n1/20\t银币\r\n"));

} // namespace

class BulkDropsTest : public QObject {
    Q_OBJECT
private slots:
    void createSkipsExemptAndBlankNames();
    void createTwiceCreatesNothingTheSecondTime();
    void createReportsNamesThatCannotBeFiles();

    void deleteMovesOnlyOrphans();
    void deleteNamesTheFilesThatStay_data();
    void deleteNamesTheFilesThatStay();
    void deleteWithoutDatabaseTouchesNothing();
    void deleteWithoutMonItemsReportsZero();

    void contentLinesSplit_data();
    void contentLinesSplit();
    void bulkAddCountsEveryLineOfTheNameList();
    void bulkAddModes_data();
    void bulkAddModes();
    void bulkAddAppendTwiceAppendsTwice();
    void bulkAddFailures_data();
    void bulkAddFailures();
    void bulkAddWritesOnlyWhatTheEncodingHolds();
    void bulkAddStopsBeforeWriting();
    void bulkAddWithoutItsRecordDoesNotStart();

    void createSaysWhyAFileCannotBeMade_data();
    void createSaysWhyAFileCannotBeMade();
    void deleteMakesTheBackupFolderOnlyWhenAFileMoves();
    void deleteReadsNoSpecialFile();
    void bulkAddLeavesLinksOutAndSpecialFiles_data();
    void bulkAddLeavesLinksOutAndSpecialFiles();
    void unwrittenReportIsHandedBack();

    void bulkAddStoppedHalfWayEndsWholeAtNextStart_data();
    void bulkAddStoppedHalfWayEndsWholeAtNextStart();
    void bulkAddReportsAFileThatCouldNotBeReplaced();
};

void BulkDropsTest::createSkipsExemptAndBlankNames()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    QList<std::pair<int, int>> progress;
    const QStringList names = {QStringLiteral("maindoor"), QStringLiteral("MAINDOOR"), QStringLiteral("卫士"),
                               QStringLiteral("城门"),     QStringLiteral("LeftWall"), QStringLiteral(" \t"),
                               QString(),                  QStringLiteral("骷髅"),     QStringLiteral("A\\B")};
    // Of nine names only 骷髅 and A\B give files, A\B as A-B.txt; the whitespace-only and empty
    // names are skipped, and maindoor in either case, 卫士, 城门 and LeftWall are exempt.
    const BulkResult result = CreateEmptyDropFiles(names, server.root(), server.reports(), prompter, shell,
                                                   [&](int done, int total) { progress.append({done, total}); });

    QVERIFY(result.ran);
    QCOMPARE(result.done, 2);
    QCOMPARE(result.failures, 0);
    // One completion message naming two files; with no failures no report opens.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("创建完成！本次共生成2个空爆率文件")});
    QVERIFY(shell.calls().isEmpty());
    QStringList files = QDir(server.monItems()).entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, (QStringList{QStringLiteral("A-B.txt"), QStringLiteral("骷髅.txt")}));
    // Created files are empty.
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅.txt"))), QByteArray());
    // The progress callback runs once per name, skipped names included, and its last call is (9,
    // 9).
    QCOMPARE(progress.size(), names.size());
    QCOMPARE(progress.last(), std::make_pair(int(names.size()), int(names.size())));
}

void BulkDropsTest::createTwiceCreatesNothingTheSecondTime()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    // A file written with another letter case on a Windows tree is the same file.
    writeBytes(server.monItems(QStringLiteral("Skeleton.TXT")), "1/5 x\r\n");
    const QStringList names = {QStringLiteral("骷髅"), QStringLiteral("skeleton"), QStringLiteral("骷髅王")};

    // Skeleton.TXT already covers skeleton, so the first run creates only 骷髅 and 骷髅王.
    QCOMPARE(CreateEmptyDropFiles(names, server.root(), server.reports(), prompter, shell).done, 2);
    // A file written since the first run is neither overwritten nor counted by the second, which
    // creates none.
    writeBytes(server.monItems(QStringLiteral("骷髅.txt")), "typed since\r\n");
    QCOMPARE(CreateEmptyDropFiles(names, server.root(), server.reports(), prompter, shell).done, 0);

    QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("创建完成！本次共生成2个空爆率文件"),
                                            QStringLiteral("创建完成！本次共生成0个空爆率文件")}));
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅.txt"))), QByteArray("typed since\r\n"));
    QCOMPARE(readBytes(server.monItems(QStringLiteral("Skeleton.TXT"))), QByteArray("1/5 x\r\n"));
    // Listed, not asked: a case-insensitive file system finds Skeleton.TXT under this name too.
    QVERIFY(!QDir(server.monItems()).entryList(QDir::Files).contains(QStringLiteral("skeleton.txt")));
}

void BulkDropsTest::createReportsNamesThatCannotBeFiles()
{
#ifdef Q_OS_WIN
    QSKIP("the length a name may have and the system's words for it differ on Windows");
#endif
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QString tooLong(300, u'长'); // longer than any file system takes
    const QStringList names = {QStringLiteral("a/b"), QStringLiteral("骷髅"), tooLong, QStringLiteral("..")};
    const BulkResult result = CreateEmptyDropFiles(names, server.root(), server.reports(), prompter, shell);

    QCOMPARE(result.done, 2); // 骷髅 and "..", which becomes the harmless file "...txt"
    QCOMPARE(result.failures, 2);
    const QString report = QDir::toNativeSeparators(server.reports() + QStringLiteral("/创建错误.txt"));
    // The report path comes back with native separators.
    QCOMPARE(result.reportPath, report);
    // The fixed text, then why: our own word for a refused name, the system's for the rest.
    QCOMPARE(readBytes(report),
             gbk(QStringLiteral("怪物名字：a/b  创建失败！名字为空或该包含无法创建字符  原因：名称不能用作文件名\r\n"
                                "怪物名字：") + tooLong + QStringLiteral("  创建失败！名字为空或该包含无法创建字符  原因：")
                 + qt_error_string(ENAMETOOLONG) + QStringLiteral("\r\n")));
    // With failures the report opens once in the text editor, after the message.
    QCOMPARE(shell.calls(), (QList<RecordingShell::Call>{{RecordingShell::Verb::TextEditor, report}}));
    // The message comes first, then the report opens.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("创建完成！本次共生成2个空爆率文件")});
    // The refused name a/b left no folder a behind.
    QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/Mir200/Envir/MonItems/a")));
}

void BulkDropsTest::deleteMovesOnlyOrphans()
{
    Server server;
    ScriptedPrompter prompter;
    const QByteArray orphanBytes = gbk(QStringLiteral("1/100 屠龙\r\n#CALL [\\孤儿二.txt]\r\n"));
    // References with "/" or ".." that stay inside the root protect what they name.
    writeBytes(server.monItems(QStringLiteral("A-B.txt")),
               gbk(QStringLiteral("1/2 a\r\n#CALL [..\\MonItems\\护一.txt]\r\n#CALL [sub/../护二.txt]\r\n")));
    writeBytes(server.monItems(QStringLiteral("护一.txt")), "1/8 h\r\n");
    writeBytes(server.monItems(QStringLiteral("护二.txt")), "1/9 i\r\n");
    // 骷髅.TXT is kept for monster 骷髅 despite the extension's case; its lower-case #call names
    // common.TXT, which finds Common.txt, whose include keeps deep.txt, so includes are followed
    // through chains and in any letter case.
    writeBytes(server.monItems(QStringLiteral("骷髅.TXT")), gbk(QStringLiteral("#call [\\common.TXT]\r\n")));
    writeBytes(server.monItems(QStringLiteral("Common.txt")), "#CALL [deep.txt]\r\n1/3 c\r\n");
    writeBytes(server.monItems(QStringLiteral("deep.txt")), "1/4 d\r\n");
    // A file in a subfolder is neither counted nor moved.
    writeBytes(server.monItems(QStringLiteral("sub/stray.txt")), "1/5 e\r\n");
    // Only .txt files, with the extension in any case, are candidates; notes.dat stays.
    writeBytes(server.monItems(QStringLiteral("notes.dat")), "not a drop file");
    writeBytes(server.monItems(QStringLiteral("孤儿.txt")), orphanBytes);
    writeBytes(server.monItems(QStringLiteral("孤儿二.txt")), "1/6 f\r\n"); // named only by an orphan
    // An empty file no monster names, with an upper-case name and mixed-case extension, is an
    // orphan.
    writeBytes(server.monItems(QStringLiteral("OLD.Txt")), "");
    // A kept file that does not decode cleanly still protects what it includes.
    writeBytes(server.monItems(QStringLiteral("orc.txt")), QByteArray("1/2 \x81\x20\r\n#CALL [damaged.txt]\r\n"));
    writeBytes(server.monItems(QStringLiteral("damaged.txt")), "1/7 g\r\n");

    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    // A\B maps to A-B.txt, 骷髅 to 骷髅.TXT and Orc to orc.txt; the monster without a file changes
    // nothing.
    const QStringList monsters = {QStringLiteral("A\\B"), QStringLiteral("骷髅"), QStringLiteral("没有文件的怪"),
                                  QStringLiteral("Orc")};
    const BulkResult result = DeleteOrphanDropFiles(monsters, server.root(), clock, prompter);

    QVERIFY(result.ran);
    // Three files move: OLD.Txt, 孤儿.txt and 孤儿二.txt, which only the moved orphan includes.
    QCOMPARE(result.done, 3);
    QCOMPARE(result.failures, 0);
    // The backup folder's name is built from the fixed clock's time.
    const QString back = server.root() + QStringLiteral("/Mir200/Envir/MonItemsBack/删除_2025年02月03日09时08分07秒");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("删除完成！共计删除3个无怪爆率文件！！\r\n已移至：")
                                           + QDir::toNativeSeparators(back)});
    QStringList left = QDir(server.monItems()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("A-B.txt"), QStringLiteral("Common.txt"), QStringLiteral("damaged.txt"),
                                QStringLiteral("deep.txt"), QStringLiteral("notes.dat"), QStringLiteral("orc.txt"),
                                QStringLiteral("护一.txt"), QStringLiteral("护二.txt"), QStringLiteral("骷髅.TXT")}));
    QVERIFY(QFileInfo::exists(server.monItems(QStringLiteral("sub/stray.txt"))));

    QStringList moved = QDir(back).entryList(QDir::Files);
    moved.sort();
    QCOMPARE(moved, (QStringList{QStringLiteral("OLD.Txt"), QStringLiteral("孤儿.txt"), QStringLiteral("孤儿二.txt")}));
    // Moved files keep their bytes.
    QCOMPARE(readBytes(back + QStringLiteral("/孤儿.txt")), orphanBytes);
    QCOMPARE(readBytes(back + QStringLiteral("/孤儿二.txt")), QByteArray("1/6 f\r\n"));
}

void BulkDropsTest::deleteNamesTheFilesThatStay_data()
{
    QTest::addColumn<int>("orphans");
    QTest::newRow("one") << 1;
    // 23 is more than the message lists, so the cut-off after 20 is checked too.
    QTest::newRow("more than are listed") << 23;
}

void BulkDropsTest::deleteNamesTheFilesThatStay()
{
    QFETCH(int, orphans);
    Server server;
    ScriptedPrompter prompter;
    writeBytes(server.monItems(QStringLiteral("骷髅.txt")), "1/2 a\r\n");
    for (int i = 0; i < orphans; ++i)
        writeBytes(server.monItems(QStringLiteral("孤儿%1.txt").arg(i)), "1/3 b\r\n");
    // A file where the backup folder should be: nothing can be moved into it.
    writeBytes(server.root() + QStringLiteral("/Mir200/Envir/MonItemsBack"), "in the way");
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));

    const BulkResult result = DeleteOrphanDropFiles(QStringList{QStringLiteral("骷髅")}, server.root(), clock, prompter);

    // No file can move, so each orphan counts as a failure and stays where it was.
    QCOMPARE(result.done, 0);
    QCOMPARE(result.failures, orphans);
    for (int i = 0; i < orphans; ++i)
        QCOMPARE(readBytes(server.monItems(QStringLiteral("孤儿%1.txt").arg(i))), QByteArray("1/3 b\r\n"));
    const QStringList texts = prompter.texts();
    // Two messages: the summary with zero, then the list of files that stayed.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0), QStringLiteral("删除完成！共计删除0个无怪爆率文件！！"));
    const QStringList lines = texts.at(1).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(), QStringLiteral("以下%1个文件无法移入备份目录，已保留原处：").arg(orphans));
    // At most 20 files are listed, each as path, two spaces, then the reason.
    const QStringList listed = lines.mid(1, 20);
    QCOMPARE(listed.size(), std::min(orphans, 20));
    for (const QString &line : listed) {
        // Each file with the reason it stayed.
        const QString path = line.section(QStringLiteral("  "), 0, 0);
        QVERIFY2(line.section(QStringLiteral("  "), 1).startsWith(QStringLiteral("无法创建备份目录 ")), qPrintable(line));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        // Each listed path is the file's full path in MonItems.
        QCOMPARE(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), QDir::toNativeSeparators(server.monItems()));
    }
    // The header, the listed lines and, past 20, one closing … line: 1 + 20 + 1 = 22 lines for 23
    // orphans, 1 + 1 = 2 for one.
    QCOMPARE(lines.size(), 1 + listed.size() + (orphans > 20 ? 1 : 0));
    if (orphans > 20)
        QCOMPARE(lines.last(), QStringLiteral("…"));
}

void BulkDropsTest::deleteWithoutDatabaseTouchesNothing()
{
    Server server;
    ScriptedPrompter prompter;
    writeBytes(server.monItems(QStringLiteral("孤儿.txt")), "1/2 a\r\n");
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));

    // nullopt means no monster list at all, unlike an empty list: nothing runs, nothing moves and
    // no backup folder is made.
    const BulkResult result = DeleteOrphanDropFiles(std::nullopt, server.root(), clock, prompter);

    QVERIFY(!result.ran);
    QCOMPARE(result.done, 0);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("数据库未打开，未删除任何爆率文件")});
    QCOMPARE(readBytes(server.monItems(QStringLiteral("孤儿.txt"))), QByteArray("1/2 a\r\n"));
    QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/Mir200/Envir/MonItemsBack")));
}

void BulkDropsTest::deleteWithoutMonItemsReportsZero()
{
    Server server;
    ScriptedPrompter prompter;
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));
    // An empty list with no MonItems folder still runs, reports zero and does not create the
    // folder.
    const BulkResult result = DeleteOrphanDropFiles(QStringList{}, server.root(), clock, prompter);
    QVERIFY(result.ran);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("删除完成！共计删除0个无怪爆率文件！！")});
    QVERIFY(!QFileInfo::exists(server.monItems()));
}

void BulkDropsTest::contentLinesSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("no final break") << QStringLiteral("a\r\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("final break adds nothing") << QStringLiteral("a\nb\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // CRLF, LF and a lone CR each end a line, and a final break adds no empty line: "a\r\r\nb\n\n"
    // splits as a / "" / b / "".
    QTest::newRow("blank lines count") << QStringLiteral("a\r\r\nb\n\n") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()};
    QTest::newRow("only a break") << QStringLiteral("\n") << QStringList{QString()};
}

void BulkDropsTest::contentLinesSplit()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(contentLines(text), lines);
}

void BulkDropsTest::bulkAddCountsEveryLineOfTheNameList()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    writeBytes(server.monItems(QStringLiteral("骷髅王.txt")), "old\r\n");

    // Three lines, one blank: total is 3 and only 骷髅 is written, since the blank line is skipped
    // and New mode leaves the existing 骷髅王.txt.
    const BulkResult result = BulkAddDrops(QStringLiteral("骷髅\r\n\r\n骷髅王"), kContent, BulkAddMode::New,
                                           server.root(), server.reports(), prompter, shell);

    QVERIFY(result.ran);
    QCOMPARE(result.total, 3);
    QCOMPARE(result.done, 1);
    // Skipped names are not failures here, so no report opens; the closing message still shows 3 -
    // 1 = 2 as its failure count.
    QCOMPARE(result.failures, 0);
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅.txt"))), kContentGbk);
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅王.txt"))), QByteArray("old\r\n"));
    // Exactly two prompts: the OK/Cancel question first, then the summary.
    QCOMPARE(prompter.shown().size(), 2);
    const ScriptedPrompter::Shown &question = prompter.shown().first();
    QCOMPARE(question.kind, ScriptedPrompter::Shown::Kind::OkCancel);
    QCOMPARE(question.text, QStringLiteral("当前即将执行！新增操作，是否继续执行?"));
    QCOMPARE(question.caption, QStringLiteral("提示"));
    QCOMPARE(question.icon, Prompter::Icon::Question);
    QCOMPARE(prompter.texts().last(), QStringLiteral("完成！修改总数:3 修改成功数:1 失败数：2"));
    QVERIFY(shell.calls().isEmpty());
}

// The root refuses the run's record: nothing is written and the reason is shown, not one
// failure per name.
void BulkDropsTest::bulkAddWithoutItsRecordDoesNotStart()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    writeBytes(server.monItems(QStringLiteral("骷髅王.txt")), "old\r\n");
    // A file stands where the run folder for this root would go, so the run's record cannot be
    // made.
    writeBytes(runFolderOf(server.root()), "");

    const BulkResult result = BulkAddDrops(QStringLiteral("骷髅\r\n骷髅王"), kContent, BulkAddMode::Overwrite,
                                           server.root(), server.reports(), prompter, shell);

    QVERIFY(!result.ran);
    // The question is still shown; the second prompt gives the reason nothing was done.
    QCOMPARE(prompter.shown().size(), 2);
    QVERIFY2(prompter.texts().last().startsWith(QStringLiteral("无法建立写入记录，未做任何修改：")),
             qPrintable(prompter.texts().last()));
    QVERIFY(!QFileInfo::exists(server.monItems(QStringLiteral("骷髅.txt"))));
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅王.txt"))), QByteArray("old\r\n"));
    QVERIFY(shell.calls().isEmpty());
}

void BulkDropsTest::bulkAddModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("written");

    const QByteArray missing("<missing>");
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    const int append = int(BulkAddMode::Append);
    const int overwrite = int(BulkAddMode::Overwrite);
    const int fresh = int(BulkAddMode::New);
    // Appending to a GBK file without a final break first adds CRLF, then the content.
    QTest::newRow("append to a file without final break")
        << append << QStringLiteral("追加") << gbk(QStringLiteral("1/5 屠龙")) << gbk(QStringLiteral("1/5 屠龙\r\n")) + kContentGbk << 1;
    // A UTF-8 file keeps its BOM and encoding; its LF line becomes CRLF and the content is added
    // as UTF-8.
    QTest::newRow("append keeps UTF-8 with its mark")
        << append << QStringLiteral("追加") << utf8Bom + QByteArray("1/5 x\n")
        << utf8Bom + QString(QStringLiteral("1/5 x\r\n") + kContent).toUtf8() << 1;
    QTest::newRow("append to an empty file") << append << QStringLiteral("追加") << QByteArray() << kContentGbk << 1;
    QTest::newRow("append creates a missing file") << append << QStringLiteral("追加") << missing << kContentGbk << 1;
    // Overwrite writes GBK and drops the old BOM.
    QTest::newRow("overwrite drops the old encoding")
        << overwrite << QStringLiteral("覆盖") << utf8Bom + QByteArray("1/5 x\r\n") << kContentGbk << 1;
    QTest::newRow("overwrite creates") << overwrite << QStringLiteral("覆盖") << missing << kContentGbk << 1;
    // New mode leaves an existing file byte for byte and counts 0.
    QTest::newRow("new skips an existing file") << fresh << QStringLiteral("新增") << QByteArray("1/5 x") << QByteArray("1/5 x") << 0;
    QTest::newRow("new creates") << fresh << QStringLiteral("新增") << missing << kContentGbk << 1;
}

void BulkDropsTest::bulkAddModes()
{
    QFETCH(int, mode);
    QFETCH(QString, word);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, written);
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QString file = server.monItems(QStringLiteral("A-B.txt"));
    // The "<missing>" marker means no file is written beforehand.
    if (before != "<missing>")
        writeBytes(file, before);

    // "A\\B\n" is one name with a final break, so the total is 1 and the message's failure count
    // is 1 - written.
    const BulkResult result = BulkAddDrops(QStringLiteral("A\\B\n"), kContent, BulkAddMode(mode), server.root(),
                                           server.reports(), prompter, shell);

    QCOMPARE(result.done, written);
    QCOMPARE(readBytes(file), after);
    QCOMPARE(prompter.texts(),
             (QStringList{QStringLiteral("当前即将执行！") + word + QStringLiteral("操作，是否继续执行?"),
                          QStringLiteral("完成！修改总数:1 修改成功数:%1 失败数：%2").arg(written).arg(1 - written)}));
}

void BulkDropsTest::bulkAddAppendTwiceAppendsTwice()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    // The first run creates the file and the second appends again: the content appears twice, each
    // time ending in CRLF.
    for (int run = 0; run < 2; ++run)
        BulkAddDrops(QStringLiteral("骷髅"), QStringLiteral("1/10 金币"), BulkAddMode::Append, server.root(),
                     server.reports(), prompter, shell);
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅.txt"))), gbk(QStringLiteral("1/10 金币\r\n1/10 金币\r\n")));
}

void BulkDropsTest::bulkAddFailures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("brokenFails"); // appending must read the broken file; the others do not
    QTest::addColumn<int>("written");
    QTest::newRow("append") << int(BulkAddMode::Append) << QStringLiteral("追加") << true << 0;
    QTest::newRow("overwrite") << int(BulkAddMode::Overwrite) << QStringLiteral("覆盖") << false << 1;
    QTest::newRow("new") << int(BulkAddMode::New) << QStringLiteral("新增") << false << 0;
}

void BulkDropsTest::bulkAddFailures()
{
    QFETCH(int, mode);
    QFETCH(QString, word);
    QFETCH(bool, brokenFails);
    QFETCH(int, written);
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QByteArray broken("1/2 \x81\x20\r\n", 8); // no GBK text: appending would have to guess
    writeBytes(server.monItems(QStringLiteral("坏.txt")), broken);

    // "a/b" would lead out of MonItems.
    const BulkResult result = BulkAddDrops(QStringLiteral("a/b\n坏"), kContent, BulkAddMode(mode), server.root(),
                                           server.reports(), prompter, shell);

    // Only the append lines name the file, glued to the text as the report has always had it.
    const bool append = BulkAddMode(mode) == BulkAddMode::Append;
    // monItems ends with the native separator, so appending "a/b.txt" gives the path exactly as
    // the report writes it.
    const QString monItems = QDir::toNativeSeparators(server.monItems()) + QDir::separator();
    QStringList expected = {word + QStringLiteral("数据：a/b   失败！！") + (append ? monItems + QStringLiteral("a/b.txt") : QString())
                            + QStringLiteral("  原因：名称不能用作文件名")};
    // Only append reads 坏.txt, so only append fails on it; overwrite replaces it (written 1), and
    // new skips it without a failure (written 0).
    if (brokenFails)
        expected << word + QStringLiteral("数据：坏   失败！！") + monItems
                + QStringLiteral("坏.txt  原因：文件内容不是有效的文本编码，无法无损读写");

    QCOMPARE(result.failures, expected.size());
    QCOMPARE(result.done, written);
    const QString report = QDir::toNativeSeparators(server.reports() + QStringLiteral("/批量添加爆率错误.txt"));
    QCOMPARE(result.reportPath, report);
    QCOMPARE(readBytes(report), gbk(expected.join(QStringLiteral("\r\n"))));
    QCOMPARE(shell.calls(), (QList<RecordingShell::Call>{{RecordingShell::Verb::TextEditor, report}}));
    // 坏.txt holds the new content only when overwrite wrote it.
    QCOMPARE(readBytes(server.monItems(QStringLiteral("坏.txt"))), written ? kContentGbk : broken);
    QVERIFY(!QFileInfo::exists(server.monItems(QStringLiteral("a"))));
    // The total is 2, and the message's failure count is 2 - written.
    QCOMPARE(prompter.texts().last(), QStringLiteral("完成！修改总数:2 修改成功数:%1 失败数：%2").arg(written).arg(2 - written));
}

void BulkDropsTest::bulkAddWritesOnlyWhatTheEncodingHolds()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    writeBytes(server.monItems(QStringLiteral("甲.txt")), utf8Bom + "1/5 x\r\n");

    // The UTF-8 file takes the emoji; a new file is GBK, which has no form for it.
    const BulkResult result = BulkAddDrops(QStringLiteral("甲\n乙"), QStringLiteral("1/9 😀"), BulkAddMode::Append,
                                           server.root(), server.reports(), prompter, shell);

    QCOMPARE(result.done, 1);
    QCOMPARE(readBytes(server.monItems(QStringLiteral("甲.txt"))), utf8Bom + QStringLiteral("1/5 x\r\n1/9 😀\r\n").toUtf8());
    // 乙 would be a new GBK file, which cannot hold the emoji, so nothing is created and the report
    // gives the reason.
    QVERIFY(!QFileInfo::exists(server.monItems(QStringLiteral("乙.txt"))));
    QCOMPARE(readBytes(result.reportPath),
             gbk(QStringLiteral("追加数据：乙   失败！！") + QDir::toNativeSeparators(server.monItems(QStringLiteral("乙.txt")))
                 + QStringLiteral("  原因：文本含有此文件编码无法保存的字符")));
}

void BulkDropsTest::bulkAddStopsBeforeWriting()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;

    // Names made only of spaces and tabs count as empty: the run stops before asking anything.
    BulkResult result = BulkAddDrops(QStringLiteral(" \r\n\t\r\n"), kContent, BulkAddMode::Overwrite, server.root(),
                                     server.reports(), prompter, shell);
    QVERIFY(!result.ran);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("怪物名字为空")});

    prompter.clear();
    // Answering no to the question stops the run before MonItems is even created.
    prompter.queueAnswers({false});
    result = BulkAddDrops(QStringLiteral("骷髅"), kContent, BulkAddMode::Overwrite, server.root(), server.reports(),
                          prompter, shell);
    QVERIFY(!result.ran);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("当前即将执行！覆盖操作，是否继续执行?")});
    QVERIFY(!QFileInfo::exists(server.monItems()));
    QVERIFY(shell.calls().isEmpty());
}

// Creation fails below a MonItems that cannot hold files; the report keeps the fixed text
// and adds why.
void BulkDropsTest::createSaysWhyAFileCannotBeMade_data()
{
    QTest::addColumn<bool>("linkOut"); // MonItems is a link out of the root, else a plain file
    QTest::addColumn<QString>("reason");
    // A plain file at MonItems gives the system's ENOTDIR text; a link out of the root gives the
    // program's own reason.
    QTest::newRow("MonItems is a file") << false << qt_error_string(ENOTDIR);
    QTest::newRow("MonItems links outside") << true << QStringLiteral("路径通向服务器目录之外");
}

void BulkDropsTest::createSaysWhyAFileCannotBeMade()
{
#ifdef Q_OS_WIN
    QSKIP("links are POSIX here");
#else
    QFETCH(bool, linkOut);
    QFETCH(QString, reason);
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    QTemporaryDir out;
    // Envir is made so the link or the file can be placed where MonItems goes.
    QDir().mkpath(QFileInfo(server.monItems()).path());
    if (linkOut)
        QVERIFY(QFile::link(out.path(), server.monItems()));
    else
        QVERIFY(writeBytes(server.monItems(), "in the way"));

    const BulkResult result = CreateEmptyDropFiles({QStringLiteral("骷髅")}, server.root(), server.reports(), prompter, shell);

    QCOMPARE(result.done, 0);
    QCOMPARE(readBytes(result.reportPath),
             gbk(QStringLiteral("怪物名字：骷髅  创建失败！名字为空或该包含无法创建字符  原因：") + reason
                 + QStringLiteral("\r\n")));
    // Nothing was written through the link into the outside folder.
    QVERIFY(QDir(out.path()).isEmpty());
#endif
}

// The one orphan goes before it can be moved, so no file moves: no folder stays behind.
void BulkDropsTest::deleteMakesTheBackupFolderOnlyWhenAFileMoves()
{
    Server server;
    ScriptedPrompter prompter;
    writeBytes(server.monItems(QStringLiteral("孤儿.txt")), "1/2 a\r\n");
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));

    // Removing the orphan in the progress callback makes its move fail: one failure, nothing done.
    const BulkResult result =
        DeleteOrphanDropFiles(QStringList{}, server.root(), clock, prompter,
                              [&](int, int) { QFile::remove(server.monItems(QStringLiteral("孤儿.txt"))); });

    QCOMPARE(result.done, 0);
    QCOMPARE(result.failures, 1);
    QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/Mir200/Envir/MonItemsBack")));
    QCOMPARE(prompter.texts().first(), QStringLiteral("删除完成！共计删除0个无怪爆率文件！！"));
}

// A FIFO named like a kept drop file is not read (it would block), nor a kept file that links
// out of the root; both are named.
void BulkDropsTest::deleteReadsNoSpecialFile()
{
#ifdef Q_OS_WIN
    QSKIP("FIFOs are POSIX");
#else
    Server server;
    ScriptedPrompter prompter;
    QTemporaryDir out;
    writeBytes(server.monItems(QStringLiteral("孤儿.txt")), "1/2 a\r\n");
    const QString fifo = server.monItems(QStringLiteral("骷髅.txt"));
    // mkfifo returns 0 on success; the FIFO has the name 骷髅's drop file would have, so it counts
    // as a kept file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString linked = server.monItems(QStringLiteral("鸡.txt"));
    QVERIFY(writeBytes(out.filePath(QStringLiteral("x.txt")), "#CALL [孤儿.txt]\r\n"));
    // 鸡.txt links to an outside file that includes 孤儿.txt; the link is not read, so 孤儿.txt is not
    // protected and it moves.
    QVERIFY(QFile::link(out.filePath(QStringLiteral("x.txt")), linked));
    const FixedClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7)));

    const BulkResult result = DeleteOrphanDropFiles(QStringList{QStringLiteral("骷髅"), QStringLiteral("鸡")},
                                                    server.root(), clock, prompter);

    QCOMPARE(result.done, 1);
    QCOMPARE(prompter.texts().size(), 2);
    QStringList named = prompter.texts().at(1).split(QStringLiteral("\r\n"));
    // The second message lists the kept files that could not be read; the rest are sorted before
    // comparing.
    QCOMPARE(named.takeFirst(), QStringLiteral("以下2个爆率文件无法读取，其包含的文件可能未受保护："));
    named.sort();
    QCOMPARE(named, (QStringList{QDir::toNativeSeparators(fifo) + QStringLiteral("  不是普通文件，不予读取"),
                                 QDir::toNativeSeparators(linked) + QStringLiteral("  路径通向服务器目录之外")}));
#endif
}

void BulkDropsTest::bulkAddLeavesLinksOutAndSpecialFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");
    const QString outside = QStringLiteral("路径通向服务器目录之外");
    QTest::newRow("append through a link out") << QStringLiteral("link-out") << int(BulkAddMode::Append) << outside;
    QTest::newRow("overwrite through a link out") << QStringLiteral("link-out") << int(BulkAddMode::Overwrite) << outside;
    QTest::newRow("overwrite a FIFO") << QStringLiteral("fifo") << int(BulkAddMode::Overwrite) << QStringLiteral("不是普通文件");
    // The UTF-16 case writes bytes with NULs between the characters and no mark, which append must
    // refuse as text.
    QTest::newRow("append to UTF-16 without mark") << QStringLiteral("utf16") << int(BulkAddMode::Append)
                                                   << QStringLiteral("文件含有NUL字节，不是文本文件");
}

void BulkDropsTest::bulkAddLeavesLinksOutAndSpecialFiles()
{
#ifdef Q_OS_WIN
    QSKIP("links and FIFOs are POSIX here");
#else
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(QString, reason);
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    QTemporaryDir out;
    const QString file = server.monItems(QStringLiteral("骷髅.txt"));
    const QByteArray old("1\0/\0" "2\0", 6);
    const QString outsideFile = out.filePath(QStringLiteral("x.txt"));
    QVERIFY(writeBytes(outsideFile, old));
    QDir().mkpath(server.monItems());
    // link-out makes 骷髅.txt a link to the outside file, fifo puts a FIFO in its place, and utf16
    // writes the bytes directly.
    if (kind == u"link-out")
        QVERIFY(QFile::link(outsideFile, file));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    else
        QVERIFY(writeBytes(file, old));

    const BulkResult result = BulkAddDrops(QStringLiteral("骷髅"), kContent, BulkAddMode(mode), server.root(),
                                           server.reports(), prompter, shell);

    QCOMPARE(result.done, 0);
    // The file outside the root is never changed.
    QCOMPARE(readBytes(outsideFile), old);
    if (kind == u"utf16")
        QCOMPARE(readBytes(file), old);
    else
        QVERIFY(!QFileInfo(file).isFile() || QFileInfo(file).isSymLink());
    // The report is GBK and must end with the reason.
    const std::optional<QString> report = TextFile::decodeText(readBytes(result.reportPath), TextEncoding::Gbk);
    QVERIFY(report);
    QVERIFY2(report->endsWith(QStringLiteral("  原因：") + reason), qPrintable(*report));
#endif
}

// A report that cannot be written comes back whole, for the caller to show another way.
void BulkDropsTest::unwrittenReportIsHandedBack()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QString blocked = server.reports() + QStringLiteral("/批量添加爆率错误.txt");
    // A folder at the report's path makes the report unwritable.
    QVERIFY(QDir().mkpath(blocked)); // a folder where the report should go

    const BulkResult result = BulkAddDrops(QStringLiteral("a/b"), kContent, BulkAddMode::Overwrite, server.root(),
                                           server.reports(), prompter, shell);

    // With no report written there is no path and no editor call; the error text and the unwritten
    // lines go back to the caller instead.
    QVERIFY(result.reportPath.isEmpty());
    QVERIFY(!result.reportError.isEmpty());
    QCOMPARE(result.unwrittenReport,
             QStringList{QStringLiteral("覆盖数据：a/b   失败！！  原因：名称不能用作文件名")});
    QVERIFY(shell.calls().isEmpty());
}

namespace {

// Drop files in two encodings, a name listed twice and one without a file: an append run
// over them changes four files.
const QString kRunNames = QStringLiteral("骷髅\n骷髅王\n新怪\n骷髅\nA\\B");
// The four files are 骷髅, 骷髅王, 新怪 (created) and A-B; 骷髅 is listed twice, so a full run writes five
// names.
constexpr int kRunFiles = 4;

void makeRunServer(const Server &server)
{
    // 骷髅.txt is GBK without a final break, and 骷髅王.txt is UTF-8 with a BOM.
    writeBytes(server.monItems(QStringLiteral("骷髅.txt")), gbk(QStringLiteral("1/5 屠龙")));
    writeBytes(server.monItems(QStringLiteral("骷髅王.txt")), "\xEF\xBB\xBF" + QStringLiteral("1/7 裁决\r\n").toUtf8());
    writeBytes(server.monItems(QStringLiteral("A-B.txt")), "1/9 x\r\n");
}

// The drop files of a snapshot, without the run's temporary files and journal.
QMap<QString, QByteArray> dropFilesOf(QMap<QString, QByteArray> files)
{
    // Only entries whose name ends in .txt are kept.
    files.removeIf([](const auto &file) { return !file.key().endsWith(QStringLiteral(".txt")); });
    return files;
}

// replacing is called during the commit, with the number of files renamed so far first.
BulkResult appendRun(const Server &server, const ProgressFn &progress = {},
                     const FileBatch::CommitProgress &replacing = {})
{
    ScriptedPrompter prompter;
    RecordingShell shell;
    return BulkAddDrops(kRunNames, kContent, BulkAddMode::Append, server.root(), server.reports(), prompter, shell,
                        progress, replacing);
}

} // namespace

void BulkDropsTest::bulkAddStoppedHalfWayEndsWholeAtNextStart_data()
{
    QTest::addColumn<int>("stopAfterRenames"); // -1: stopped once every file is staged
    QTest::newRow("files staged, no journal") << -1;
    QTest::newRow("journal, no rename") << 0;
    QTest::newRow("journal, some renames") << 2;
}

// A run killed half-way leaves its files as a run that never started or as one that ran to
// its end, once the next start has finished it; never some files appended and some not,
// which a second run would append to again.
void BulkDropsTest::bulkAddStoppedHalfWayEndsWholeAtNextStart()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QFETCH(int, stopAfterRenames);
    // happened tells whether the run got as far as its journal; -1 stops it before that.
    const bool happened = stopAfterRenames >= 0;
    Server uninterrupted;
    makeRunServer(uninterrupted);
    // The reference run on its own root writes five names, 骷髅 twice.
    QCOMPARE(appendRun(uninterrupted).done, 5);
    QCOMPARE(readBytes(uninterrupted.monItems(QStringLiteral("骷髅.txt"))),
             gbk(QStringLiteral("1/5 屠龙\r\n")) + kContentGbk + kContentGbk); // listed twice, appended twice
    const QMap<QString, QByteArray> after = snapshot(uninterrupted.root());
    Server server;
    makeRunServer(server);
    const QMap<QString, QByteArray> before = snapshot(server.root());

    // The run is done in a child that stops itself at the chosen point; a child that passed every
    // stop would return 4, which differs from the 0 checked below.
    const int status = runInChild([&] {
        appendRun(
            server,
            [&](int done, int total) {
                // With -1, stop as soon as progress shows every name done, before any commit.
                if (done == total && !happened)
                    stopChildNow();
            },
            [&](qsizetype renamed, qsizetype) {
                // Otherwise stop once the commit has renamed that many files: 0 before the first
                // rename, 2 half-way.
                if (renamed == stopAfterRenames)
                    stopChildNow();
            });
        return 4;
    });
    QCOMPARE(status, 0);
    const QMap<QString, QByteArray> stopped = snapshot(server.root());
    // Before any rename the drop files are as they were; only the staged files and journal differ.
    if (stopAfterRenames <= 0)
        QCOMPARE(dropFilesOf(stopped), dropFilesOf(before));
    QVERIFY(stopped != before && stopped != after); // the run's traces are there

    const RecoveryResult recovery = recoverInterruptedRuns(server.root());
    QVERIFY2(recovery.failures.isEmpty(), qPrintable(recovery.summary()));
    // Recovery replaces the files not yet renamed: 4 - 0 = 4 or 4 - 2 = 2; with no journal it
    // replaces none and clears the run's traces, so the root equals before.
    QCOMPARE(recovery.filesReplaced, happened ? kRunFiles - stopAfterRenames : 0);
    QCOMPARE(snapshot(server.root()), happened ? after : before);

    // Run again after a run that did not happen, it gives what one run gives.
    if (!happened) {
        // A second run on the recovered root matches the reference run, so nothing was appended
        // twice.
        appendRun(server);
        QCOMPARE(snapshot(server.root()), after);
    }
#endif
}

// A file that turned into a folder after the run staged it cannot be replaced: every name
// that counted it fails with the system's reason, the others are written.
void BulkDropsTest::bulkAddReportsAFileThatCouldNotBeReplaced()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    const QString file = server.monItems(QStringLiteral("骷髅.txt"));
    writeBytes(file, "1/5 x\r\n");
    writeBytes(server.monItems(QStringLiteral("骷髅王.txt")), "1/6 y\r\n");

    const BulkResult result = BulkAddDrops(
        QStringLiteral("骷髅\n骷髅王\n骷髅"), QStringLiteral("1/9 z"), BulkAddMode::Append, server.root(),
        server.reports(), prompter, shell, [&](int done, int total) {
            // 骷髅 is listed twice; once every name is staged, its file is replaced by a folder of
            // the same name.
            if (done == total) {
                QFile::remove(file);
                QDir().mkdir(file);
            }
        });

    // Only 骷髅王 is written, and both 骷髅 entries fail.
    QCOMPARE(result.done, 1);
    QCOMPARE(readBytes(server.monItems(QStringLiteral("骷髅王.txt"))), QByteArray("1/6 y\r\n1/9 z\r\n"));
    QVERIFY(QFileInfo(file).isDir());
    const QString line = QStringLiteral("追加数据：骷髅   失败！！") + QDir::toNativeSeparators(file)
        + QStringLiteral("  原因：无法写入文件：");
#ifdef Q_OS_WIN
    // The system's own words for a folder in the file's place.
    const QStringList lines = TextFile::decodeToTextLossy(readBytes(result.reportPath)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 2);
    for (const QString &written : lines)
        QVERIFY2(written.startsWith(line) && written.size() > line.size(), qPrintable(written));
#else
    // Two lines ending in the system's EISDIR text, joined by CRLF, with no break after the last.
    QCOMPARE(readBytes(result.reportPath), gbk(line + qt_error_string(EISDIR) + QStringLiteral("\r\n") + line + qt_error_string(EISDIR)));
#endif
    // Total 3, one written, two failed.
    QCOMPARE(prompter.texts().last(), QStringLiteral("完成！修改总数:3 修改成功数:1 失败数：2"));
}

QTEST_GUILESS_MAIN(BulkDropsTest)
#include "tst_bulkdrops.moc"
