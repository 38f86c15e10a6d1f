/*
 * Tests TriggerEditor, which shows one [@StdModeFuncN] section of the server's trigger script for
 * an item and rewrites that section. For StdMode 2, N is AniCount + Reserved × 256. The call order
 * is open, then optionally spinChanged, then modify ("修改") with a prompter, which prepares the new
 * file, then save ("保存") or saveWithItemRow, which writes it. canSave is true only between a
 * Prepared modify and the next save or spin move. The tests cover conflicts, hidden lines,
 * encodings, links, locks, and a child process stopped mid-move whose run recoverInterruptedRuns
 * must finish or undo.
 */
#include "support/childprocess.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include "common/serverlayout.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "editors/triggereditor.h"
#include "fixtures/gamedatabase.h"
#include "platform/crossrun.h"
#include "platform/runjournal.h"
#include "platform/rootlock.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbkCrlf;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Holds sections 261 (5 + 1 × 256) and 300 (44 + 1 × 256), a comment line above them and a blank
// line between them.
const QByteArray kTwoSections = gbkCrlf(QStringLiteral("; 触发\n[@StdModeFunc261]\n#IF\nCHECKLEVEL 10\n\n"
                                                      "[@StdModeFunc300]\n#ACT\nGIVE 金条 1\n"));

// The statuses are kept as ints so they fit the int column of the data table and compare with
// int(result.status).
constexpr int Unchanged = int(TriggerModifyStatus::Unchanged);
constexpr int Stopped = int(TriggerModifyStatus::Stopped);
constexpr int Failed = int(TriggerModifyStatus::Failed);
constexpr int Conflict = int(TriggerModifyStatus::Conflict);
constexpr int Declined = int(TriggerModifyStatus::Declined);
constexpr int Prepared = int(TriggerModifyStatus::Prepared);

} // namespace

class TriggerEditorTest : public QObject {
    Q_OBJECT
private slots:
    void openingConditions_data();
    void openingConditions();
    void modifyAndSave_data();
    void modifyAndSave();
    void spinRewritesTheFirstHeaderLine();
    void saveWritesOnlyWhatModifyRead();
    void linkOutOfTheRootIsNotFollowed();
    void refusedItemNamesTheNumberInTheFile();
    void killedMoveEndsWholeAtNextStart_data();
    void killedMoveEndsWholeAtNextStart();
    void lockedItemLeavesTheFileAsItWas();
    void openTriggerFile();
};

namespace {

const QByteArray kMovedSections = gbkCrlf(QStringLiteral("; 触发\n[@StdModeFunc262]\n#IF\nCHECKLEVEL 10\n\n"
                                                        "[@StdModeFunc300]\n#ACT\nGIVE 金条 1\n"));

// A server with one item on section 261 (AniCount 5, Reserved 1) and the trigger file.
struct MoveServer {
    // Removing this directory removes the whole server, so each test starts from a fresh root.
    QTemporaryDir dir;
    QString database;
    QString file;

    // Builds the server root, inserts one item (StdMode 2, AniCount 5, Reserved 1, so section 261)
    // and writes kTwoSections; returns false if any step fails.
    bool make()
    {
        database = test::makeServerRoot(dir.path());
        file = ServerLayout(dir.path()).triggerScript();
        return !database.isEmpty()
            && test::insertRows(database, QStringLiteral("item"),
                                {{{QStringLiteral("ClassID"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("回城石")},
                                  {QStringLiteral("StdMode"), QStringLiteral("2")}, {QStringLiteral("AniCount"), QStringLiteral("5")},
                                  {QStringLiteral("Reserved"), QStringLiteral("1")}}})
            && writeBytes(file, kTwoSections);
    }
    // Opens the editor on the item, moves the section to 262 and saves with the row.
    TriggerSaveResult move()
    {
        // Any failure before the save returns an empty result, which the callers' status checks
        // then reject.
        SqliteConnection db;
        RowSet items;
        if (!db.open(database) || !items.openTable(db, QStringLiteral("item")))
            return {};
        TriggerEditor editor;
        editor.setTriggerFile(file, dir.path());
        test::ScriptedPrompter prompter;
        // The item fields are name, StdMode, AniCount and Reserved, matching the row inserted in
        // make.
        if (!editor.open({QStringLiteral("回城石"), 2, 5, 1}))
            return {};
        // Moving the spin to 6 turns the pane's header into 262 (6 + 256). modify needs no answer
        // from the prompter because the pane shows the whole section.
        const QString pane = editor.spinChanged(editor.sectionText(), 6);
        if (editor.modify(pane, 6, prompter).status != TriggerModifyStatus::Prepared)
            return {};
        // Saves both the file and row 0 of the item table, which is the cross-step run that the
        // kill test stops partway.
        return saveWithItemRow(editor, items, 0);
    }
    QString aniCount() const
    {
        // Reads AniCount from the first row, which is the only row make inserts.
        return test::selectAll(database, QStringLiteral("SELECT AniCount FROM item")).value(0).value(0);
    }
    QStringList leftovers() const
    {
        // Hidden *.tmp files are included too, so a half-finished replace left in the script's
        // folder is counted.
        return QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

void TriggerEditorTest::killedMoveEndsWholeAtNextStart_data()
{
    // The CrossStep at which the child is stopped: Recorded means the run was noted but the row
    // was not written, Committed means the row was written, and FileDone means the file was
    // replaced.
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("summary");
    QTest::newRow("recorded, row not written")
        << int(CrossStep::Recorded) << false << QStringLiteral("上次中断的触发号修改未保存到数据库，已整体撤销");
    QTest::newRow("row written, file not replaced")
        << int(CrossStep::Committed) << true << QStringLiteral("上次中断的触发号修改已完成：数据库的修改已保存，补做文件1个");
    QTest::newRow("file replaced, record left")
        << int(CrossStep::FileDone) << true << QStringLiteral("上次中断的触发号修改已完成：数据库的修改已保存");
}

void TriggerEditorTest::killedMoveEndsWholeAtNextStart()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QFETCH(int, step);
    QFETCH(bool, finished);
    QFETCH(QString, summary);
    MoveServer server;
    QVERIFY(server.make());
    // The observer is installed inside the child, so only the child's move is stopped at the
    // chosen step, and the parent's recovery below runs without it.
    QCOMPARE(test::runInChild([&] {
                 setCrossRunObserver([&](CrossStep reached, qsizetype) {
                     if (int(reached) == step)
                         test::stopChildNow();
                 });
                 server.move();
                 return 4;
             }),
             0);

    // Acts as the next start: the recovery over the same root has to finish or undo the move as a
    // whole, so the file and AniCount are either both moved (262 and 6) or both as before (261 and
    // 5).
    const RecoveryResult result = recoverInterruptedRuns(server.dir.path());
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    QCOMPARE(result.summary(), summary);
    QCOMPARE(readBytes(server.file), finished ? kMovedSections : kTwoSections);
    QCOMPARE(server.aniCount(), finished ? QStringLiteral("6") : QStringLiteral("5"));
    QCOMPARE(server.leftovers(), QStringList());
    // No run record may remain in the run folder, whichever way the move ended.
    QVERIFY(test::noRunLeft(runFolderOf(server.dir.path())));
#endif
}

// Another program holds the database's write lock: the row is refused and the file stays.
void TriggerEditorTest::lockedItemLeavesTheFileAsItWas()
{
    MoveServer server;
    QVERIFY(server.make());
    SqliteConnection other;
    QVERIFY(other.open(server.database));
    // BEGIN IMMEDIATE takes SQLite's write lock on this connection, so the item row cannot be
    // written while it is held.
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const TriggerSaveResult result = server.move();
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));

    QCOMPARE(result.status, TriggerSaveStatus::ItemRefused);
    // The message has to say that the script text was left unmodified.
    QVERIFY2(result.message.endsWith(QStringLiteral("QF文本未作修改。")), qPrintable(result.message));
    QCOMPARE(readBytes(server.file), kTwoSections);
    QCOMPARE(server.aniCount(), QStringLiteral("5"));
    QCOMPARE(server.leftovers(), QStringList());
    QVERIFY(test::noRunLeft(runFolderOf(server.dir.path())));

    // After ROLLBACK releases the lock, the same move succeeds, so nothing left behind by the
    // refusal blocks a retry.
    QCOMPARE(server.move().status, TriggerSaveStatus::Saved);
    QCOMPARE(readBytes(server.file), kMovedSections);
    QCOMPARE(server.aniCount(), QStringLiteral("6"));
}

void TriggerEditorTest::openingConditions_data()
{
    QTest::addColumn<int>("stdMode");
    QTest::addColumn<int>("aniCount");
    QTest::addColumn<bool>("opens");
    // StdMode 2 opens only for AniCount 1 to 255, StdMode 31 only from 4 upward, and other kinds
    // not at all.
    QTest::newRow("2 with 0") << 2 << 0 << false;
    QTest::newRow("2 with 1") << 2 << 1 << true;
    QTest::newRow("2 with 255") << 2 << 255 << true;
    QTest::newRow("2 with 256") << 2 << 256 << false;
    QTest::newRow("31 with 3") << 31 << 3 << false;
    QTest::newRow("31 with 4") << 31 << 4 << true;
    QTest::newRow("other kind") << 5 << 10 << false;
}

void TriggerEditorTest::openingConditions()
{
    QFETCH(int, stdMode);
    QFETCH(int, aniCount);
    QFETCH(bool, opens);
    // The path does not exist, so the result of open depends only on the item and not on the file.
    TriggerEditor editor(QStringLiteral("/nonexistent/QFunction-0.txt"));
    QCOMPARE(editor.open({QStringLiteral("物品"), stdMode, aniCount, 0}), opens);
}

// One opening, an optional spin move, a pane, "修改" and, when prepared, "保存".
void TriggerEditorTest::modifyAndSave_data()
{
    QTest::addColumn<QByteArray>("file");   // "<missing>": no file
    QTest::addColumn<int>("aniCount");
    QTest::addColumn<int>("reserved");
    QTest::addColumn<QString>("shown");     // the pane at opening
    QTest::addColumn<int>("spin");
    QTest::addColumn<QString>("pane");      // empty: the pane as the spin move left it
    QTest::addColumn<bool>("answer");       // to the question about unseen lines
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("after");  // the file after "保存"; empty: unchanged

    // AniCount 5 and Reserved 1 show section 261; spin 6 renames it to 262, and the rest of the
    // file keeps its bytes.
    QTest::newRow("5 + 1 x 256 moves to 262")
        << kTwoSections << 5 << 1 << QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 10") << 6 << QString() << true
        << Prepared << QString()
        << gbkCrlf(QStringLiteral("; 触发\n[@StdModeFunc262]\n#IF\nCHECKLEVEL 10\n\n"
                                 "[@StdModeFunc300]\n#ACT\nGIVE 金条 1\n"));
    QTest::newRow("unchanged pane") << kTwoSections << 5 << 1 << QStringLiteral("[@StdModeFunc261]\n#IF\nCHECKLEVEL 10")
                                    << 5 << QString() << true << Unchanged << QString() << QByteArray();
    // A pane that differs only in letter case counts as unchanged, so nothing is prepared.
    QTest::newRow("unchanged but for letter case")
        << kTwoSections << 5 << 1 << QString() << 5 << QStringLiteral("[@stdmodefunc261]\n#if\nCHECKLEVEL 10") << true
        << Unchanged << QString() << QByteArray();
    // Spin 44 with Reserved 1 gives 300, which the second section already holds, so the label
    // names [@StdModeFunc300].
    QTest::newRow("number held by another section")
        << kTwoSections << 5 << 1 << QString() << 44 << QString() << true << Conflict
        << QStringLiteral("提示：该[@StdModeFunc300]段已存在!") << QByteArray();
    // The file has 12 twice, in different letter case; both count as headers, so moving 10 to 12
    // conflicts.
    QTest::newRow("two sections of one number")
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n[@StdModeFunc12]\nB\n[@stdmodefunc12]\nC\n")) << 10 << 0
        << QString() << 12 << QString() << true << Conflict << QStringLiteral("提示：该[@StdModeFunc12]段已存在!")
        << QByteArray();
    // Even keeping its own number conflicts when the file holds two sections for that number.
    QTest::newRow("two sections of its own number")
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n[@StdModeFunc10]\nB\n")) << 10 << 0 << QString() << 10
        << QStringLiteral("[@StdModeFunc10]\nA2") << true << Conflict << QStringLiteral("提示：该[@StdModeFunc10]段已存在!")
        << QByteArray();
    // A header behind ';' is a comment, so 12 is free; the written section is followed by one
    // blank line.
    QTest::newRow("commented header is no conflict")
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n[@StdModeFunc11]\n;[@StdModeFunc12]\n")) << 10 << 0 << QString()
        << 12 << QString() << true << Prepared << QString()
        << gbkCrlf(QStringLiteral("[@StdModeFunc12]\nA\n\n[@StdModeFunc11]\n;[@StdModeFunc12]\n"));
    // Blank and whitespace-only lines at the end of the file are dropped, and a single blank line
    // follows the rewritten section.
    QTest::newRow("body edited in place, trailing empty lines gone")
        << gbkCrlf(QStringLiteral("; top\n[@StdModeFunc10]\nA\nB\n[@StdModeFunc11]\nC\n\n  \n")) << 10 << 0
        << QStringLiteral("[@StdModeFunc10]\nA\nB") << 10 << QStringLiteral("[@StdModeFunc10]\nA\nB2") << true
        << Prepared << QString() << gbkCrlf(QStringLiteral("; top\n[@StdModeFunc10]\nA\nB2\n\n[@StdModeFunc11]\nC\n"));
    // Braces around the body are left out of the pane and are not written back.
    QTest::newRow("braces shown and written without")
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\n{\n  A\n}\n[@StdModeFunc11]\n")) << 10 << 0
        << QStringLiteral("[@StdModeFunc10]\nA") << 10 << QStringLiteral("[@StdModeFunc10]\nA2") << true << Prepared
        << QString() << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA2\n\n[@StdModeFunc11]\n"));
    // When no section for the number exists, the pane shows only the header, and the saved section
    // goes at the end with a blank line after it.
    QTest::newRow("missing section appended at the end")
        << gbkCrlf(QStringLiteral("[@StdModeFunc11]\nC\n\n")) << 10 << 0 << QStringLiteral("[@StdModeFunc10]") << 10
        << QStringLiteral("[@StdModeFunc10]\nNEW") << true << Prepared << QString()
        << gbkCrlf(QStringLiteral("[@StdModeFunc11]\nC\n\n[@StdModeFunc10]\nNEW\n\n"));
    // Blank lines before the header are trimmed, but a blank line inside the body is kept.
    QTest::newRow("empty lines above the header trimmed")
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n")) << 10 << 0 << QString() << 10
        << QStringLiteral("\n  \n[@StdModeFunc10]\n\nA2") << true << Prepared << QString()
        << gbkCrlf(QStringLiteral("[@StdModeFunc10]\n\nA2\n\n"));
    // A pane whose first line is not a header stops without asking anything and leaves the file as
    // it is.
    QTest::newRow("first line no header") << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n")) << 10 << 0 << QString()
                                          << 10 << QStringLiteral("; note\n[@StdModeFunc10]\nA2") << true << Stopped
                                          << QString() << QByteArray();
    QTest::newRow("header without a number") << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n")) << 10 << 0 << QString()
                                             << 10 << QStringLiteral("[@StdModeFuncX]\nA2") << true << Stopped
                                             << QString() << QByteArray();

    // Lines of the replaced range that the pane never showed.
    const QByteArray hidden =
        gbkCrlf(QStringLiteral("[@StdModeFunc10]\n{\nA\n}\n; 旧注释\nOLD\n\n[@StdModeFunc11]\nC\n"));
    // On No the status is Declined and the label lists the unseen lines; on Yes they are dropped
    // from the file.
    QTest::newRow("unseen lines kept on No") << hidden << 10 << 0 << QStringLiteral("[@StdModeFunc10]\nA") << 10
                                             << QStringLiteral("[@StdModeFunc10]\nA2") << false << Declined
                                             << QStringLiteral("; 旧注释\nOLD") << QByteArray();
    QTest::newRow("unseen lines dropped on Yes") << hidden << 10 << 0 << QString() << 10
                                                 << QStringLiteral("[@StdModeFunc10]\nA2") << true << Prepared
                                                 << QStringLiteral("; 旧注释\nOLD")
                                                 << gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA2\n\n[@StdModeFunc11]\nC\n"));

    // The file keeps its encoding.
    const QByteArray mark("\xEF\xBB\xBF");
    // A file with a UTF-8 byte order mark and CRLF line endings is written back with both.
    QTest::newRow("UTF-8 with mark") << mark + QStringLiteral("[@StdModeFunc10]\r\n甲\r\n").toUtf8() << 10 << 0
                                     << QStringLiteral("[@StdModeFunc10]\n甲") << 10
                                     << QStringLiteral("[@StdModeFunc10]\n乙") << true << Prepared << QString()
                                     << mark + QStringLiteral("[@StdModeFunc10]\r\n乙\r\n\r\n").toUtf8();
    // A character GBK cannot encode fails the modify, with an error and no file change.
    QTest::newRow("pane text GBK cannot hold") << gbkCrlf(QStringLiteral("[@StdModeFunc10]\n甲\n")) << 10 << 0
                                               << QString() << 10 << QStringLiteral("[@StdModeFunc10]\n😀") << true
                                               << Failed << QString() << QByteArray();
    // The bytes do not decode without loss, so open reports an error and modify fails instead of
    // rewriting the file.
    QTest::newRow("file not decodable without loss")
        << QByteArray("[@StdModeFunc10]\r\nA\x81\x20\r\n") << 10 << 0 << QString() << 10
        << QStringLiteral("[@StdModeFunc10]\nB") << true << Failed << QString() << QByteArray();
    // For a missing file, open still succeeds but reports an error and shows the bare header;
    // modify then fails.
    QTest::newRow("file missing") << QByteArray("<missing>") << 10 << 0 << QStringLiteral("[@StdModeFunc10]") << 10
                                  << QStringLiteral("[@StdModeFunc10]\nB") << true << Failed << QString() << QByteArray();
}

void TriggerEditorTest::modifyAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(int, aniCount);
    QFETCH(int, reserved);
    QFETCH(QString, shown);
    QFETCH(int, spin);
    QFETCH(QString, pane);
    QFETCH(bool, answer);
    QFETCH(int, status);
    QFETCH(QString, label);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QFunction-0.txt"));
    if (file != "<missing>")
        QVERIFY(writeBytes(path, file));
    TriggerEditor editor(path);
    QString error;
    QVERIFY(editor.open({QStringLiteral("回城石"), 2, aniCount, reserved}, &error));
    // The error is empty exactly when the file exists and TextFile::decode accepts its bytes.
    QCOMPARE(error.isEmpty(), file != "<missing>" && TextFile::decode(file).has_value());
    if (!shown.isEmpty())
        QCOMPARE(editor.sectionText(), shown);
    QVERIFY(!editor.canSave());
    // An empty pane column means the test uses the text that spinChanged produced from the opened
    // section.
    if (pane.isEmpty())
        pane = editor.spinChanged(editor.sectionText(), spin);

    test::ScriptedPrompter prompter;
    prompter.queueAnswers({answer});
    QString labelShown;
    const TriggerModifyResult result =
        editor.modify(pane, spin, prompter, [&](const QString &text) { labelShown = text; });
    QCOMPARE(int(result.status), status);
    QVERIFY2(result.label.contains(label), qPrintable(result.label));
    QCOMPARE(result.error.isEmpty(), status != Failed);
    // The prompter is used once only when the user is asked about unseen lines (Declined) or when
    // the label callback fired; otherwise it is not used at all.
    QCOMPARE(prompter.shown().size(), status == Declined || !labelShown.isEmpty() ? 1 : 0);
    if (!labelShown.isEmpty())
        QVERIFY2(labelShown.contains(label) && prompter.texts().value(0).contains(label.split(u'\n').last()),
                 qPrintable(prompter.texts().value(0)));
    QCOMPARE(editor.canSave(), status == Prepared);

    // save is called even when nothing was prepared; it must then return NotPrepared and leave the
    // bytes as they were.
    const TriggerSaveResult saved = editor.save();
    QCOMPARE(saved.status, status == Prepared ? TriggerSaveStatus::Saved : TriggerSaveStatus::NotPrepared);
    QCOMPARE(readBytes(path), after.isEmpty() ? file : after);
    // A saved result reports the spin value as the item's new AniCount.
    if (status == Prepared)
        QCOMPARE(saved.aniCount, spin);
    // Whatever the outcome, a save uses up the preparation.
    QVERIFY(!editor.canSave());
}

void TriggerEditorTest::spinRewritesTheFirstHeaderLine()
{
    TriggerEditor editor(QStringLiteral("/nonexistent/QFunction-0.txt"));
    QVERIFY(editor.open({QString(), 2, 5, 1}));
    // Only the first header line is replaced, whatever its letter case, indentation or trailing
    // comment; it becomes 262 (6 + 256 with Reserved 1), and the leading comment and the later
    // header stay.
    QCOMPARE(editor.spinChanged(QStringLiteral("; x\n  [@stdmodefunc261] ;old\n[@StdModeFunc9]"), 6),
             QStringLiteral("; x\n[@StdModeFunc262]\n[@StdModeFunc9]"));
    QCOMPARE(editor.paneNumber(), 262);
    // Text without a header comes back unchanged, and paneNumber keeps its previous value of 262.
    QCOMPARE(editor.spinChanged(QStringLiteral("no header\nhere"), 7), QStringLiteral("no header\nhere"));
    QCOMPARE(editor.paneNumber(), 262);
}

// "保存" writes only the file that "修改" prepared, over the file that "修改" read.
void TriggerEditorTest::linkOutOfTheRootIsNotFollowed()
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("QFunction-0.txt"));
    const QByteArray original = gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n"));
    QVERIFY(writeBytes(outside, original));
    const QString path = ServerLayout(root.path()).triggerScript();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(QFile::link(outside, path));
    TriggerEditor editor;
    // With a root given, the file is not followed through a link that leaves it.
    editor.setTriggerFile(path, root.path());
    QString error;
    // open still succeeds, but its error starts with the path, and the pane shows only the bare
    // header because nothing was read.
    QVERIFY(editor.open({QString(), 2, 10, 0}, &error));
    QVERIFY2(error.startsWith(path), qPrintable(error));
    QCOMPARE(editor.sectionText(), QStringLiteral("[@StdModeFunc10]")); // nothing read through the link
    test::ScriptedPrompter prompter;
    // The modify fails, nothing becomes savable, and the target outside the root keeps its bytes.
    const TriggerModifyResult result = editor.modify(QStringLiteral("[@StdModeFunc11]\nB"), 11, prompter);
    QCOMPARE(result.status, TriggerModifyStatus::Failed);
    QVERIFY(!editor.canSave());
    QCOMPARE(readBytes(outside), original);
}

void TriggerEditorTest::saveWritesOnlyWhatModifyRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QFunction-0.txt"));
    const QByteArray original = gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n"));
    QVERIFY(writeBytes(path, original));
    TriggerEditor editor(path);
    test::ScriptedPrompter prompter;
    QVERIFY(editor.open({QString(), 2, 10, 0}));

    // Edited in Notepad between "修改" and "保存": the edit stays.
    QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc10]\nB"), 10, prompter).status, TriggerModifyStatus::Prepared);
    // Another writer adds section 20 after the modify; save then reports FileChanged and keeps
    // that edit instead of overwriting it.
    QByteArray edited = gbkCrlf(QStringLiteral("[@StdModeFunc10]\nA\n[@StdModeFunc20]\nNEW\n"));
    QVERIFY(writeBytes(path, edited));
    const TriggerSaveResult changed = editor.save();
    QCOMPARE(changed.status, TriggerSaveStatus::FileChanged);
    QVERIFY(!changed.message.isEmpty());
    QCOMPARE(readBytes(path), edited);
    QVERIFY(!editor.canSave());
    // "修改" reads the file as it is now, not as the last "修改" read it: 20 is taken since.
    QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc20]\nB"), 20, prompter).status, TriggerModifyStatus::Conflict);

    // The spin box moved after "修改": the prepared file carries the old number.
    QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc10]\nB"), 10, prompter).status, TriggerModifyStatus::Prepared);
    // Moving the spin after a Prepared modify cancels the preparation, so save returns
    // NotPrepared.
    editor.spinChanged(QStringLiteral("[@StdModeFunc10]\nB"), 11);
    QVERIFY(!editor.canSave());
    QCOMPARE(editor.save().status, TriggerSaveStatus::NotPrepared);
    QCOMPARE(readBytes(path), edited);

    // Another writer of the server holds its lock: refused, naming it; under the lock the
    // caller holds, written.
    {
        // Setting dir as the root makes save take the root lock. Here the test itself holds that
        // lock, so a plain save is refused, and the error names this process's id as the holder.
        editor.setTriggerFile(path, dir.path());
        const RootLock held = RootLock::acquire(dir.path());
        QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc10]\nC"), 10, prompter).status,
                 TriggerModifyStatus::Prepared);
        const TriggerSaveResult busy = editor.save();
        QCOMPARE(busy.status, TriggerSaveStatus::Failed);
        QVERIFY2(busy.error.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(busy.error));
        QCOMPARE(readBytes(path), edited);
        QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc10]\nC"), 10, prompter).status,
                 TriggerModifyStatus::Prepared);
        // Passing the held lock lets the save write under the caller's lock.
        QCOMPARE(editor.save(&held).status, TriggerSaveStatus::Saved);
        // The file now contains the saved section C, so later checks compare against these bytes.
        edited = readBytes(path);
        QVERIFY(edited.contains("\r\nC\r\n"));
    }

    // A write that fails leaves the file and says why.
    QCOMPARE(editor.modify(QStringLiteral("[@StdModeFunc11]\nB"), 11, prompter).status, TriggerModifyStatus::Prepared);
    // Removing write permission from the folder, while the file itself stays writable, must make
    // the save fail.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const TriggerSaveResult failed = editor.save();
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An account that ignores folder permissions saves anyway, so the failure check cannot run
    // there.
    if (failed.status == TriggerSaveStatus::Saved)
        QSKIP("running with rights that ignore a read-only folder");
    QCOMPARE(failed.status, TriggerSaveStatus::Failed);
    QVERIFY2(failed.error.contains(QStringLiteral("QFunction-0.txt")), qPrintable(failed.error));
    QCOMPARE(readBytes(path), edited);
}

void TriggerEditorTest::refusedItemNamesTheNumberInTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QFunction-0.txt"));
    QVERIFY(writeBytes(path, kTwoSections));
    TriggerEditor editor(path);
    test::ScriptedPrompter prompter;
    QVERIFY(editor.open({QString(), 2, 5, 1}));
    // Spin 7 with Reserved 1 gives 263, the number the refusal message has to quote.
    const QString pane = editor.spinChanged(editor.sectionText(), 7);
    QCOMPARE(editor.modify(pane, 7, prompter).status, TriggerModifyStatus::Prepared);
    QCOMPARE(editor.save().status, TriggerSaveStatus::Saved);
    // The message has to name the section number now in the file and include the database's own
    // error text.
    const QString message = editor.itemRefusedMessage(QStringLiteral("CHECK constraint failed"));
    QVERIFY2(message.contains(QStringLiteral("[@StdModeFunc263]")) && message.contains(QStringLiteral("CHECK")),
             qPrintable(message));
}

void TriggerEditorTest::openTriggerFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QFunction-0.txt"));
    TriggerEditor editor(path);
    test::ScriptedPrompter prompter;
    test::RecordingShell shell;
    // With no file, the user sees an error prompt with the native path and its caption, and the
    // shell is not called.
    editor.openTriggerFile(prompter, shell);
    QCOMPARE(prompter.texts(), QStringList{QDir::toNativeSeparators(path) + QStringLiteral("\r\n文件不存在，打开失败！")});
    QCOMPARE(prompter.shown().value(0).caption, QStringLiteral("打开错误"));
    QVERIFY(shell.calls().isEmpty());
    QVERIFY(writeBytes(path, kTwoSections));
    editor.openTriggerFile(prompter, shell);
    // Once the file exists, the shell call uses the path exactly as it was given to the editor.
    QCOMPARE(shell.calls(), (QList<test::RecordingShell::Call>{{test::RecordingShell::Verb::TextEditor, path}}));
}

QTEST_GUILESS_MAIN(TriggerEditorTest)
#include "tst_triggereditor.moc"
