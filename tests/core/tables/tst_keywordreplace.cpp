/*
 * Exercises keyword replacement over the item and monster tables of a temporary server root.
 * replaceKeyword is checked alone for its matching rules, and RunKeywordReplace for how it cleans
 * and checks the lists. RepItem and RepMon are checked as whole runs: they back the database up,
 * write the renamed rows, restore the view, and for monsters move each drop file to the new name.
 * Failures such as a refusing trigger, a locked or full database, links leading out of the root,
 * or a held root lock must leave names and files as they were. A run killed at any step must be
 * finished or undone whole by recoverInterruptedRuns.
 */
#include "tables/keywordreplace.h"

#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "platform/clock.h"
#include "platform/crossrun.h"
#include "platform/rootlock.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "platform/setup.h"
#include "support/childprocess.h"
#include "support/filebytes.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace selvin;
using selvin::test::readBytes;
using selvin::test::ScriptedPrompter;
using selvin::test::writeBytes;

namespace {

// Backup folder a run makes under the root. Its stamp matches the Fixture's FixedClock, so
// backedUp can look for it by name.
const QString kBackupFolder = QStringLiteral("Mud2/DB/Back/关键字_2025年02月03日09时08分07秒");
// Completion prompt. In the list checks, a run counts as done exactly when this is the only
// message shown.
const QString kDone = QStringLiteral("替换完成！");

test::RowValues item(int id, const QString &name, int stdMode = 0)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("StdMode"), QString::number(stdMode)}};
}

// Race is set per row because monsterRunMovesDropFiles filters the view on it.
test::RowValues monster(int id, const QString &name, int race)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Race"), QString::number(race)}};
}

QList<KeywordPair> pairsOf(const QStringList &keywords, const QStringList &replacements)
{
    return keywordPairs(keywords, replacements);
}

// One table of a server root in a temporary folder, opened as its tab's view.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    SqliteConnection connection;
    RowSet view;
    TSetup setup;
    // A fixed time, so the backup folder's name is known in advance as kBackupFolder.
    FixedClock clock{QDateTime(QDate(2025, 2, 3), QTime(9, 8, 7))};
    ScriptedPrompter prompter;
    // Set by open; names() reads the table it stands for.
    GameTable table = GameTable::Item;

    bool open(GameTable which, const QList<test::RowValues> &rows, const QString &extraSql = QString())
    {
        table = which;
        setup.Path = dir.path();
        file = test::makeServerRoot(dir.path());
        const QString name = tableName(which);
        return !file.isEmpty() && test::insertRows(file, name, rows) && connection.open(file)
            && (extraSql.isEmpty() || connection.exec(extraSql)) && view.openTable(connection, name);
    }
    // The trailing member is left default-initialised. MoveRunFixture builds the same work around
    // a connection and view handed in by its caller.
    TableWork work() { return {connection, view, table, setup, clock, prompter, {}}; }
    // Reads names straight from the file, ordered by ClassID, so rows the view hides still show,
    // and so do writes the view has not reloaded.
    QStringList names() const
    {
        QStringList result;
        for (const QStringList &values :
             test::selectAll(file, QStringLiteral("SELECT Name FROM %1 ORDER BY ClassID").arg(tableName(table))))
            result.append(values.value(0));
        return result;
    }
    // True once the timestamped backup folder exists in the root.
    bool backedUp() const { return QDir(dir.filePath(kBackupFolder)).exists(); }
    // Path of a drop file inside the root's MonItems folder; an empty name gives the folder
    // itself.
    QString dropFile(const QString &name) const { return dir.filePath(QStringLiteral("Mir200/Envir/MonItems/") + name); }
};

} // namespace

class KeywordReplaceTest : public QObject {
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void listsAreCleanedAndChecked_data();
    void listsAreCleanedAndChecked();
    void itemRunCoversHiddenRowsAndRestoresTheView();
    void refusedRowRollsBackTheRun();
    void lockedDatabaseChangesNothing();
    void backupFolderOutOfTheRootChangesNothing();
    void fullDatabaseIsNamedNotTheRow();
    void monsterRunMovesDropFiles();
    void monstersSharingANameShareOneMove();
    void dropFilesThatCannotMove_data();
    void dropFilesThatCannotMove();
    void killedMoveRunEndsWholeAtNextStart_data();
    void killedMoveRunEndsWholeAtNextStart();
    void lockAtTheCommitChangesNothing();
    void anotherWriterOfTheFilesChangesNothing();
};

void KeywordReplaceTest::matching_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("replacements");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result"); // null: no keyword contained

    const QStringList weapons{QStringLiteral("屠龙"), QStringLiteral("裁决")};
    const QStringList better{QStringLiteral("屠龙刀"), QStringLiteral("裁决之杖")};
    QTest::newRow("屠龙") << weapons << better << QStringLiteral("屠龙") << QStringLiteral("屠龙刀");
    QTest::newRow("裁决") << weapons << better << QStringLiteral("裁决") << QStringLiteral("裁决之杖");
    QTest::newRow("every occurrence") << weapons << better << QStringLiteral("屠龙屠龙") << QStringLiteral("屠龙刀屠龙刀");
    // Pairs are tried in list order and only the first keyword found is replaced: 屠龙 comes first
    // in the list, so 裁决 stays.
    QTest::newRow("first pair only") << weapons << better << QStringLiteral("裁决屠龙") << QStringLiteral("裁决屠龙刀");
    QTest::newRow("none") << weapons << better << QStringLiteral("木剑") << QString();
    // Containment ignores case, but replacement only hits exact-case text. abc is found in ABC1
    // and no exact abc is there, and the ABC pair is never reached, so the name comes back
    // unchanged rather than as nullopt.
    QTest::newRow("contained in another case: unchanged, later pairs not tried")
        << QStringList{QStringLiteral("abc"), QStringLiteral("ABC")} << QStringList{QStringLiteral("x"), QStringLiteral("y")}
        << QStringLiteral("ABC1") << QStringLiteral("ABC1");
    QTest::newRow("exact case replaced only") << QStringList{QStringLiteral("ab")} << QStringList{QStringLiteral("x")}
                                              << QStringLiteral("Ab ab AB") << QStringLiteral("Ab x AB");
    // Replacement goes left to right without overlap and without rescanning: aaaaa splits as aa,
    // aa, a, giving a, a, a.
    QTest::newRow("no rescan of replaced text") << QStringList{QStringLiteral("aa")} << QStringList{QStringLiteral("a")}
                                                << QStringLiteral("aaaaa") << QStringLiteral("aaa");
    // Keywords are not trimmed, so " 剑" is not contained in 木剑.
    QTest::newRow("spaces belong to the keyword") << QStringList{QStringLiteral(" 剑")} << QStringList{QStringLiteral("刀")}
                                                  << QStringLiteral("木剑") << QString();
    // Full case folding: one character may fold to several.
    QTest::newRow("ß contains SS") << QStringList{QStringLiteral("SS")} << QStringList{QStringLiteral("x")}
                                   << QStringLiteral("Straße") << QStringLiteral("Straße");
    // ß folds to ss, so GROSS contains it, yet no exact ß is there to replace.
    QTest::newRow("SS contains ß") << QStringList{QStringLiteral("ß")} << QStringList{QStringLiteral("x")}
                                   << QStringLiteral("GROSS") << QStringLiteral("GROSS");
    // The capital ẞ is found and replaced exactly, two letters taking the place of one.
    QTest::newRow("capital ẞ") << QStringList{QStringLiteral("ẞ")} << QStringList{QStringLiteral("ss")}
                               << QStringLiteral("ẞ剑") << QStringLiteral("ss剑");
    // ﬁ folds to fi, so FI is contained while the name stays as it was.
    QTest::newRow("ligature ﬁ contains FI") << QStringList{QStringLiteral("FI")} << QStringList{QStringLiteral("x")}
                                           << QStringLiteral("ﬁre") << QStringLiteral("ﬁre");
    // Fullwidth ａ and Ａ fold together just as ASCII letters do.
    QTest::newRow("fullwidth letters in a Chinese name")
        << QStringList{QStringLiteral("ａ")} << QStringList{QStringLiteral("x")} << QStringLiteral("屠龙Ａ")
        << QStringLiteral("屠龙Ａ");
    // Final ς folds to σ, so ΟΣ matches the ending ος.
    QTest::newRow("final sigma") << QStringList{QStringLiteral("ΟΣ")} << QStringList{QStringLiteral("x")}
                                 << QStringLiteral("λόγος") << QStringLiteral("λόγος");
    // A surrogate pair is matched as one character: 𐐀 folds to 𐐨, so the name contains the
    // keyword, but only the exact 𐐨 is replaced.
    QTest::newRow("outside the basic plane") << QStringList{QStringLiteral("𐐨")} << QStringList{QStringLiteral("x")}
                                             << QStringLiteral("𐐀𐐨") << QStringLiteral("𐐀x");
}

// The optional is empty exactly when the expected string is null.
void KeywordReplaceTest::matching()
{
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, replacements);
    QFETCH(QString, name);
    QFETCH(QString, result);
    const std::optional<QString> replaced = replaceKeyword(name, pairsOf(keywords, replacements));
    QCOMPARE(replaced.has_value(), !result.isNull());
    if (replaced)
        QCOMPARE(*replaced, result);
}

// Each row gives the lists passed in, the lists as they must read after the call (the call cleans
// them in place), the prompts shown, whether a backup was made, and the names then in the table.
void KeywordReplaceTest::listsAreCleanedAndChecked_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("replacements");
    QTest::addColumn<QStringList>("keywordsAfter");
    QTest::addColumn<QStringList>("replacementsAfter");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QStringList>("names");

    const QStringList untouched{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")};
    const int item = int(GameTable::Item);
    // Empty and whitespace-only lines are removed from both lists before pairing, so A pairs with
    // X and B with Y rather than with a blank.
    QTest::newRow("blank lines removed before pairing")
        << item << QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}
        << QStringList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral(" \t")}
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QStringList{QStringLiteral("X"), QStringLiteral("Y")}
        << QStringList{kDone} << true << QStringList{QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("C1")};
    // Lines that have text keep their spaces. " C" is not in C1, so no name changes, yet the run
    // completes.
    QTest::newRow("lines with text kept as typed")
        << item << QStringList{QStringLiteral(" C")} << QStringList{QStringLiteral("Z ")}
        << QStringList{QStringLiteral(" C")} << QStringList{QStringLiteral("Z ")} << QStringList{kDone} << true
        << untouched;
    // The backup is made before any row is matched, so a run that matches nothing still leaves
    // one.
    QTest::newRow("nothing matches: still backed up")
        << item << QStringList{QStringLiteral("D")} << QStringList{QStringLiteral("E")}
        << QStringList{QStringLiteral("D")} << QStringList{QStringLiteral("E")} << QStringList{kDone} << true
        << untouched;
    // Both lists are empty after cleaning, which gives the empty-data prompt, no backup and no
    // change.
    QTest::newRow("both empty") << item << QStringList{QString(), QStringLiteral("  ")} << QStringList()
                                << QStringList() << QStringList() << QStringList{QStringLiteral("替换的数据为空！")}
                                << false << untouched;
    // "\r" counts as blank, so the replacement list ends empty and the same prompt appears.
    QTest::newRow("replacements blank") << item << QStringList{QStringLiteral("A")} << QStringList{QStringLiteral("\r")}
                                        << QStringList{QStringLiteral("A")} << QStringList()
                                        << QStringList{QStringLiteral("替换的数据为空！")} << false << untouched;
    // Counts are compared after cleaning: two keywords against one replacement.
    QTest::newRow("counts differ") << item << QStringList{QStringLiteral("A"), QStringLiteral("B")}
                                   << QStringList{QStringLiteral("X"), QString()}
                                   << QStringList{QStringLiteral("A"), QStringLiteral("B")}
                                   << QStringList{QStringLiteral("X")}
                                   << QStringList{QStringLiteral("替换的数据数量不相等！")} << false << untouched;
    // On the skill table nothing happens at all. The lists are not even cleaned, no prompt is
    // shown and no backup is made.
    QTest::newRow("skill table: nothing at all")
        << int(GameTable::Skill) << QStringList{QStringLiteral("A"), QString()} << QStringList{QStringLiteral("X")}
        << QStringList{QStringLiteral("A"), QString()} << QStringList{QStringLiteral("X")} << QStringList() << false
        << QStringList();
}

void KeywordReplaceTest::listsAreCleanedAndChecked()
{
    QFETCH(int, table);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, replacements);
    QFETCH(QStringList, keywordsAfter);
    QFETCH(QStringList, replacementsAfter);
    QFETCH(QStringList, messages);
    QFETCH(bool, backup);
    QFETCH(QStringList, names);
    Fixture fixture;
    // The skill case opens its table without rows, and its names are not compared below.
    const QList<test::RowValues> rows =
        GameTable(table) == GameTable::Skill
            ? QList<test::RowValues>{}
            : QList<test::RowValues>{item(1, QStringLiteral("A1")), item(2, QStringLiteral("B1")), item(3, QStringLiteral("C1"))};
    QVERIFY(fixture.open(GameTable(table), rows));
    TableWork work = fixture.work();
    // The lists are passed so they can be changed in place, which the next two comparisons check.
    const KeywordRunResult result = RunKeywordReplace(work, keywords, replacements, false);
    QCOMPARE(keywords, keywordsAfter);
    QCOMPARE(replacements, replacementsAfter);
    QCOMPARE(fixture.prompter.texts(), messages);
    QCOMPARE(fixture.backedUp(), backup);
    QCOMPARE(result.done, messages == QStringList{kDone});
    if (GameTable(table) != GameTable::Skill)
        QCOMPARE(fixture.names(), names);
}

void KeywordReplaceTest::itemRunCoversHiddenRowsAndRestoresTheView()
{
    Fixture fixture;
    // Row 2 has StdMode 6, so the StdMode=5 category hides it, and the search 木 then leaves only
    // row 3 visible.
    QVERIFY(fixture.open(GameTable::Item, {item(1, QStringLiteral("屠龙"), 5), item(2, QStringLiteral("裁决"), 6),
                                           item(3, QStringLiteral("木剑"), 5), item(4, QStringLiteral("屠龙"), 5)}));
    RowSet &view = fixture.view;
    // A category checked (row 2 hidden), a search text (rows 1 and 4 hidden) and an edit not posted yet.
    fixture.setup.FieldSeach = QStringLiteral("StdMode=5");
    QVERIFY(view.setFilter(fixture.setup.FieldSeach));
    QVERIFY(view.setFiltered(true));
    QVERIFY(view.setSearch(QStringLiteral("木")));
    QCOMPARE(view.recordCount(), 1);
    // An unposted edit on row 3. The expected 木剑屠龙刀 shows that it was posted before the run and
    // that the keyword inside it was replaced too.
    QVERIFY(view.setText(view.columnIndex(QStringLiteral("Name")), QStringLiteral("木剑屠龙")));

    TableWork work = fixture.work();
    const KeywordRunResult result =
        RepItem(work, pairsOf({QStringLiteral("屠龙"), QStringLiteral("裁决")}, {QStringLiteral("屠龙刀"), QStringLiteral("裁决之杖")}));
    QVERIFY(result.done);
    // Every row was replaced, the hidden ones included, since names() reads the file itself.
    QCOMPARE(fixture.names(), (QStringList{QStringLiteral("屠龙刀"), QStringLiteral("裁决之杖"),
                                           QStringLiteral("木剑屠龙刀"), QStringLiteral("屠龙刀")}));
    QCOMPARE(fixture.prompter.texts(), QStringList{kDone});
    QVERIFY(fixture.backedUp());
    // The database file itself is copied into the backup folder.
    QVERIFY(QFileInfo::exists(fixture.dir.filePath(kBackupFolder + QStringLiteral("/DataTable_HeroDB.db"))));
    // The view shows the new names, behind its search text and category again.
    QCOMPARE(view.searchText(), QStringLiteral("木"));
    QCOMPARE(view.filter(), QStringLiteral("StdMode=5"));
    QVERIFY(view.isFiltered());
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.text(0, view.columnIndex(QStringLiteral("Name"))), QStringLiteral("木剑屠龙刀"));
    // The view is left browsing, not in an edit state.
    QCOMPARE(view.state(), RowSet::State::Browse);
}

void KeywordReplaceTest::refusedRowRollsBackTheRun()
{
    Fixture fixture;
    // The trigger aborts the update that would write 裁决之杖, which is row 2's new name.
    QVERIFY(fixture.open(GameTable::Item,
                         {item(1, QStringLiteral("屠龙")), item(2, QStringLiteral("裁决")), item(3, QStringLiteral("屠龙"))},
                         QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Name ON item WHEN NEW.Name = '裁决之杖' "
                                        "BEGIN SELECT RAISE(ABORT, '名称不允许'); END;")));
    // A search that hides the other rows, to show that the view is restored after a failure as
    // well.
    QVERIFY(fixture.view.setSearch(QStringLiteral("裁")));
    TableWork work = fixture.work();
    const KeywordRunResult result =
        RepItem(work, pairsOf({QStringLiteral("屠龙"), QStringLiteral("裁决")}, {QStringLiteral("屠龙刀"), QStringLiteral("裁决之杖")}));
    QVERIFY(!result.done);
    // Row 1 had been written before row 2 was refused: it is back as it was.
    QCOMPARE(fixture.names(), (QStringList{QStringLiteral("屠龙"), QStringLiteral("裁决"), QStringLiteral("屠龙")}));
    // The message names the refused row by ClassID and old name, followed by the trigger's own
    // text.
    const QString message = refusedRunMessage(QStringLiteral("ClassID 2（裁决）"), QStringLiteral("名称不允许"));
    QCOMPARE(result.failure, message);
    QCOMPARE(fixture.prompter.texts(), QStringList{message});
    QCOMPARE(fixture.view.searchText(), QStringLiteral("裁"));
    QCOMPARE(fixture.view.recordCount(), 1);
    // The connection is usable again: no transaction was left open.
    QVERIFY(fixture.connection.exec(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")));
}

void KeywordReplaceTest::lockedDatabaseChangesNothing()
{
    Fixture fixture;
    QVERIFY(fixture.open(GameTable::Item, {item(1, QStringLiteral("屠龙"))}));
    SqliteConnection server; // another program writing to the same file
    QVERIFY(server.open(fixture.file));
    // BEGIN IMMEDIATE takes the write lock, so the run cannot begin its own write.
    QVERIFY(server.exec(QStringLiteral("BEGIN IMMEDIATE")));
    TableWork work = fixture.work();
    const KeywordRunResult result = RepItem(work, pairsOf({QStringLiteral("屠龙")}, {QStringLiteral("屠龙刀")}));
    QVERIFY(server.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(!result.done);
    // The failure names the database file, with native separators, not a row.
    QVERIFY2(result.failure.startsWith(QStringLiteral("数据库 %1 无法写入：").arg(QDir::toNativeSeparators(fixture.file))),
             qPrintable(result.failure));
    QCOMPARE(fixture.prompter.texts(), QStringList{result.failure});
    QCOMPARE(fixture.names(), QStringList{QStringLiteral("屠龙")});
}

void KeywordReplaceTest::backupFolderOutOfTheRootChangesNothing()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#endif
    Fixture fixture;
    QVERIFY(fixture.open(GameTable::Item, {item(1, QStringLiteral("屠龙"))}));
    QTemporaryDir outside;
    // Back, where the backup folder would be made, becomes a link to a folder outside the root.
    QVERIFY(QFile::link(outside.path(), fixture.dir.filePath(QStringLiteral("Mud2/DB/Back"))));
    TableWork work = fixture.work();
    const KeywordRunResult result = RepItem(work, pairsOf({QStringLiteral("屠龙")}, {QStringLiteral("屠龙刀")}));
    QVERIFY(!result.done);
    // The backup is refused with the out-of-root reason before any name is written.
    QVERIFY2(result.failure.startsWith(QStringLiteral("无法备份数据库：")) && result.failure.contains(outsideRootReason()),
             qPrintable(result.failure));
    QCOMPARE(fixture.prompter.texts(), QStringList{result.failure});
    QCOMPARE(fixture.names(), QStringList{QStringLiteral("屠龙")});
    // Nothing was written through the link.
    QVERIFY(QDir(outside.path()).isEmpty());
}

void KeywordReplaceTest::fullDatabaseIsNamedNotTheRow()
{
    Fixture fixture;
    QVERIFY(fixture.open(GameTable::Item, {item(1, QStringLiteral("屠龙"))},
                         QStringLiteral("PRAGMA max_page_count = 1"))); // no room beyond its pages
    TableWork work = fixture.work();
    // A 100000-character name cannot fit in a database limited to its current pages.
    const KeywordRunResult result = RepItem(work, pairsOf({QStringLiteral("屠龙")}, {QString(100000, u'刀')}));
    QVERIFY(!result.done);
    // For a full database the message gives the file and SQLite's own text, then the line saying
    // everything was undone, instead of naming a row.
    const QString expected = QStringLiteral("数据库 %1 无法写入：database or disk is full\n本次操作的所有修改均已撤销。")
                                 .arg(QDir::toNativeSeparators(fixture.file));
    QCOMPARE(result.failure, expected);
    QCOMPARE(fixture.prompter.texts(), QStringList{expected});
    QCOMPARE(fixture.names(), QStringList{QStringLiteral("屠龙")});
}

void KeywordReplaceTest::monsterRunMovesDropFiles()
{
    Fixture fixture;
    // Each name tests one case of moving drop files: a plain rename, a backslash in the name, a
    // target that already exists, a slash in the new name, a chain, a monster without a file, and
    // a change of letter case only.
    QVERIFY(fixture.open(GameTable::Monster,
                         {monster(200000, QStringLiteral("骷髅"), 60), monster(200001, QStringLiteral("牛\\魔"), 60),
                          monster(200002, QStringLiteral("蜘蛛"), 60), monster(200003, QStringLiteral("蝙蝠"), 60),
                          monster(200004, QStringLiteral("甲"), 60), monster(200005, QStringLiteral("乙"), 60),
                          monster(200006, QStringLiteral("无爆"), 60), monster(200007, QStringLiteral("骷髅"), 0),
                          monster(200008, QStringLiteral("ab怪"), 60)}));
    // The file for 牛\魔 is 牛-魔.txt: a backslash in the name appears as a hyphen in the file name,
    // and the moved file follows the same rule.
    const QMap<QString, QByteArray> files{{QStringLiteral("骷髅.txt"), "skeleton"},
                                          {QStringLiteral("牛-魔.txt"), "bull"},
                                          {QStringLiteral("蜘蛛.txt"), "spider"},
                                          {QStringLiteral("蜘蛛王.txt"), "spider king"},
                                          {QStringLiteral("蝙蝠.txt"), "bat"},
                                          {QStringLiteral("甲.txt"), "first"},
                                          {QStringLiteral("乙.txt"), "second"},
                                          {QStringLiteral("ab怪.txt"), "letters"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(writeBytes(fixture.dropFile(it.key()), it.value()));
    // A duplicate filter stays in force on the monster view: the last 骷髅 is not processed.
    QVERIFY(fixture.view.setFilter(QStringLiteral("Race=60")));
    QVERIFY(fixture.view.setFiltered(true));

    TableWork work = fixture.work();
    const KeywordRunResult result = RepMon(
        work,
        pairsOf({QStringLiteral("骷髅"), QStringLiteral("魔"), QStringLiteral("蜘蛛"), QStringLiteral("蝠"),
                 QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("无"), QStringLiteral("ab")},
                {QStringLiteral("骷髅王"), QStringLiteral("魔王"), QStringLiteral("蜘蛛王"), QStringLiteral("/蝠"),
                 QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("有"), QStringLiteral("AB")}),
        true);
    QVERIFY(result.done);
    QCOMPARE(fixture.names(), (QStringList{QStringLiteral("骷髅王"), QStringLiteral("牛\\魔王"), QStringLiteral("蜘蛛王"),
                                           QStringLiteral("蝙/蝠"), QStringLiteral("乙"), QStringLiteral("丙"),
                                           QStringLiteral("有爆"), QStringLiteral("骷髅"), QStringLiteral("AB怪")}));
    QCOMPARE(fixture.view.filter(), QStringLiteral("Race=60"));
    // Eight rows still pass Race=60 after the run.
    QCOMPARE(fixture.view.recordCount(), 8);

    // readBytes gives "<missing>" for an absent file. 蜘蛛.txt stays because 蜘蛛王.txt exists and
    // keeps its own bytes, and 蝙蝠.txt stays because the new name holds a slash. 无爆 had no file, so
    // no 有爆.txt appears and no failure is listed for it.
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("骷髅.txt"), "<missing>"},    {QStringLiteral("骷髅王.txt"), "skeleton"},
        {QStringLiteral("牛-魔.txt"), "<missing>"},   {QStringLiteral("牛-魔王.txt"), "bull"},
        {QStringLiteral("蜘蛛.txt"), "spider"},        {QStringLiteral("蜘蛛王.txt"), "spider king"},
        {QStringLiteral("蝙蝠.txt"), "bat"},           {QStringLiteral("甲.txt"), "<missing>"},
        // 乙 took 甲's file once its own had moved on to 丙.
        {QStringLiteral("乙.txt"), "first"},           {QStringLiteral("丙.txt"), "second"},
        {QStringLiteral("有爆.txt"), "<missing>"},     {QStringLiteral("AB怪.txt"), "letters"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(readBytes(fixture.dropFile(it.key())), it.value());
    // Only the letter case changed: the file itself takes the new spelling, also where the file
    // system ignores case (there the new name "exists" already, and it is not listed below as
    // a target that exists). Wine keeps the old spelling on such a rename; Windows changes it.
#ifndef Q_OS_WIN
    const QStringList listed = QDir(fixture.dropFile(QString())).entryList(QDir::Files);
    QVERIFY2(listed.contains(QStringLiteral("AB怪.txt")) && !listed.contains(QStringLiteral("ab怪.txt")),
             qPrintable(listed.join(u' ')));
#endif

    // Unmoved files come in row order, each given as the old path followed by its reason; in the
    // slash case the reason shows the new name.
    QVERIFY2(result.unmovedDropFiles.size() == 2, qPrintable(result.unmovedDropFiles.join(u'\n')));
    QVERIFY(result.unmovedDropFiles.at(0).startsWith(QDir::toNativeSeparators(fixture.dropFile(QStringLiteral("蜘蛛.txt")))));
    QVERIFY(result.unmovedDropFiles.at(0).contains(QStringLiteral("目标文件已存在")));
    QVERIFY(result.unmovedDropFiles.at(1).startsWith(QDir::toNativeSeparators(fixture.dropFile(QStringLiteral("蝙蝠.txt")))));
    QVERIFY(result.unmovedDropFiles.at(1).contains(QStringLiteral("蝙/蝠")));
    const QStringList texts = fixture.prompter.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0), kDone);
    // The list comes in a second prompt after the completion one, with its count, and CRLF between
    // entries.
    QCOMPARE(texts.at(1), QStringLiteral("以下2个爆率文件未能随怪物改名，仍保留原名（数据库中的怪物名称已修改）：\r\n")
                              + result.unmovedDropFiles.join(QStringLiteral("\r\n")));
}

void KeywordReplaceTest::monstersSharingANameShareOneMove()
{
    Fixture fixture;
    // Both 骷髅 rows share one drop file, and so do both 蜘蛛 rows.
    QVERIFY(fixture.open(GameTable::Monster,
                         {monster(200000, QStringLiteral("骷髅"), 0), monster(200001, QStringLiteral("骷髅"), 0),
                          monster(200002, QStringLiteral("蜘蛛"), 0), monster(200003, QStringLiteral("蜘蛛"), 0)}));
    QVERIFY(writeBytes(fixture.dropFile(QStringLiteral("骷髅.txt")), "skeleton"));
    QVERIFY(writeBytes(fixture.dropFile(QStringLiteral("蜘蛛.txt")), "spider"));
    QVERIFY(writeBytes(fixture.dropFile(QStringLiteral("蜘蛛王.txt")), "spider king"));

    TableWork work = fixture.work();
    const KeywordRunResult result = RepMon(
        work, pairsOf({QStringLiteral("骷髅"), QStringLiteral("蜘蛛")}, {QStringLiteral("骷髅王"), QStringLiteral("蜘蛛王")}),
        true);
    QVERIFY(result.done);
    QCOMPARE(readBytes(fixture.dropFile(QStringLiteral("骷髅.txt"))), QByteArray("<missing>"));
    QCOMPARE(readBytes(fixture.dropFile(QStringLiteral("骷髅王.txt"))), QByteArray("skeleton"));
    // The moved file is no failure; the one that really stayed is listed once.
    QCOMPARE(result.unmovedDropFiles.size(), 1);
    // Two spaces separate the path from the reason.
    QVERIFY(result.unmovedDropFiles.first().startsWith(QDir::toNativeSeparators(fixture.dropFile(QStringLiteral("蜘蛛.txt")))
                                                       + QStringLiteral("  目标文件已存在")));
    // The blocked file keeps its bytes.
    QCOMPARE(readBytes(fixture.dropFile(QStringLiteral("蜘蛛.txt"))), QByteArray("spider"));
}

void KeywordReplaceTest::dropFilesThatCannotMove_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("linkedFile"); // made a link to a file outside the root
    QTest::addColumn<QString>("reason");

    // 100 copies of a three-byte UTF-8 character make 300 bytes before .txt, longer than the
    // 255-byte file name limit of common Unix file systems.
    QTest::newRow("name too long for the file system")
        << QString(100, QChar(u'骷')) << QString() << QStringLiteral("无法改名为");
    // The target name already exists, as a link to a file outside the root.
    QTest::newRow("target is a link out of the root")
        << QStringLiteral("骷髅王") << QStringLiteral("骷髅王.txt") << QStringLiteral("新名称“骷髅王”路径通向服务器目录之外");
    // The monster's own file is a link out of the root.
    QTest::newRow("old file is a link out of the root")
        << QStringLiteral("骷髅王") << QStringLiteral("骷髅.txt") << QStringLiteral("路径通向服务器目录之外");
}

void KeywordReplaceTest::dropFilesThatCannotMove()
{
    QFETCH(QString, replacement);
    QFETCH(QString, linkedFile);
    QFETCH(QString, reason);
#ifdef Q_OS_WIN
    // Windows takes the long name (Wine even longer ones), and links are shortcuts there.
    QSKIP("no name or link that Windows refuses here");
#endif
    Fixture fixture;
    QVERIFY(fixture.open(GameTable::Monster, {monster(200000, QStringLiteral("骷髅"), 0)}));
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("x.txt"));
    QVERIFY(writeBytes(outsideFile, "outside"));
    QVERIFY(writeBytes(fixture.dropFile(QStringLiteral("骷髅.txt")), "skeleton"));
    if (!linkedFile.isEmpty()) {
        // The 骷髅.txt written above must go first, since QFile::link does not replace an existing
        // file.
        QFile::remove(fixture.dropFile(linkedFile));
        QVERIFY(QFile::link(outsideFile, fixture.dropFile(linkedFile)));
    }
    const QDir monItems(fixture.dropFile(QString()));
    // Lists every entry, system ones included, so the folder can be compared exactly before and
    // after.
    const QDir::Filters every = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    const QStringList before = monItems.entryList(every, QDir::Name);
    const QString oldFile = fixture.dropFile(QStringLiteral("骷髅.txt"));
    const QByteArray oldBytes = readBytes(oldFile);

    // Qt logs the stat() that the file system refuses for the long name.
    TableWork work = fixture.work();
    // The file problem does not stop the run: the name is written, done is true, and the file is
    // listed as unmoved.
    const KeywordRunResult result = RepMon(work, pairsOf({QStringLiteral("骷髅")}, {replacement}), true);
    QVERIFY(result.done);
    QCOMPARE(fixture.names(), QStringList{replacement});
    QCOMPARE(result.unmovedDropFiles.size(), 1);
    QVERIFY2(result.unmovedDropFiles.first().startsWith(QDir::toNativeSeparators(oldFile) + QStringLiteral("  ") + reason),
             qPrintable(result.unmovedDropFiles.first()));
    // Nothing in MonItems was renamed, created or removed, and nothing was written through a link.
    QCOMPARE(monItems.entryList(every, QDir::Name), before);
    QCOMPARE(readBytes(oldFile), oldBytes);
    QCOMPARE(readBytes(outsideFile), QByteArray("outside"));
    QCOMPARE(QDir(outside.path()).entryList(every), QStringList{QStringLiteral("x.txt")});
}

QTEST_GUILESS_MAIN(KeywordReplaceTest)
// Three renamed monsters with files, two of them a chain (甲 takes 乙's name, 乙 takes 丙's):
// the moves go 骷髅 -> 骷髅王, 乙 -> 丙, then 甲 -> 乙.
// 甲 takes the name 乙 leaves: a chain of moves.
const QStringList kChainFrom{QStringLiteral("骷髅"), QStringLiteral("甲"), QStringLiteral("乙")};
// Paired by index with kChainFrom. 乙 must move to 丙 before 甲 can move to 乙, or 乙.txt would be a
// target that already exists.
const QStringList kChainTo{QStringLiteral("骷髅王"), QStringLiteral("乙"), QStringLiteral("丙")};

// Monsters with drop files named after them, renamed by pairs (old name to new name), the file
// of each going with it.
struct MoveRunFixture : Fixture {
    // Names before and after, matched by index, and the drop file contents keyed by file name, as
    // written before the run and as expected after it.
    QStringList oldNames;
    QStringList newNames;
    QMap<QString, QByteArray> filesBefore;
    QMap<QString, QByteArray> filesAfter;

    // Each file gets the content "drops i" under its old name before and under its new name after,
    // so a moved file is recognised by its bytes.
    MoveRunFixture(const QStringList &from = kChainFrom, const QStringList &to = kChainTo)
        : oldNames(from), newNames(to)
    {
        for (qsizetype i = 0; i < from.size(); ++i) {
            const QByteArray content = "drops " + QByteArray::number(i);
            filesBefore.insert(from.at(i) + QStringLiteral(".txt"), content);
            filesAfter.insert(to.at(i) + QStringLiteral(".txt"), content);
        }
    }
    // Monsters get ClassID 200000 onward with Race 0. Returns false at the first step that fails.
    bool make()
    {
        QList<test::RowValues> rows;
        for (qsizetype i = 0; i < oldNames.size(); ++i)
            rows.append(monster(200000 + int(i), oldNames.at(i), 0));
        if (!open(GameTable::Monster, rows))
            return false;
        for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it) {
            if (!writeBytes(dropFile(it.key()), it.value()))
                return false;
        }
        return true;
    }
    // Takes the connection and view from the caller so that a killed child can run it with its
    // own.
    KeywordRunResult run(SqliteConnection &db, RowSet &rows)
    {
        TableWork work{db, rows, GameTable::Monster, setup, clock, prompter, {}};
        return RepMon(work, pairsOf(oldNames, newNames), true);
    }
    // The whole contents of MonItems, compared as a map.
    QMap<QString, QByteArray> files() const { return test::snapshot(dropFile(QString())); }
};

void KeywordReplaceTest::killedMoveRunEndsWholeAtNextStart_data()
{
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");
    // step is the CrossStep at which the run is stopped, and index is the move reached (0 for
    // steps before any file). finished says whether recovery must complete the run rather than
    // undo it.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("index"); // of the move, at FileDone
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("summary");

    const QString undone = QStringLiteral("上次中断的关键字替换未保存到数据库，已整体撤销");
    const QString finished = QStringLiteral("上次中断的关键字替换已完成：数据库的修改已保存");
    const QStringList &chainFrom = kChainFrom;
    const QStringList &chainTo = kChainTo;
    // Names are written but not committed, so recovery undoes the run and names and files end as
    // before.
    QTest::newRow("names written, not committed") << chainFrom << chainTo << int(CrossStep::Recorded) << 0 << false << undone;
    // After the commit, recovery finishes the run. The count in the summary is the moves still to
    // do, three here.
    QTest::newRow("committed, no file moved")
        << chainFrom << chainTo << int(CrossStep::Committed) << 0 << true << finished + QStringLiteral("，补做文件3个");
    // Stopped after move 0, so two moves remain.
    QTest::newRow("first file moved")
        << chainFrom << chainTo << int(CrossStep::FileDone) << 0 << true << finished + QStringLiteral("，补做文件2个");
    // Stopped after move 1, in the middle of the chain, so one move remains.
    QTest::newRow("half of a chain moved")
        << chainFrom << chainTo << int(CrossStep::FileDone) << 1 << true << finished + QStringLiteral("，补做文件1个");
    // Every move is done and only the run record is left, so the summary names no files.
    QTest::newRow("every file moved, record left") << chainFrom << chainTo << int(CrossStep::FileDone) << 2 << true << finished;

    // Where letter case is ignored, both spellings name the one file: its listed name tells.
    const QStringList lower{QStringLiteral("骷髅a")};
    // A new name that differs from the old one only in letter case.
    const QStringList upper{QStringLiteral("骷髅A")};
    QTest::newRow("case only, not committed") << lower << upper << int(CrossStep::Recorded) << 0 << false << undone;
    QTest::newRow("case only, committed, not moved")
        << lower << upper << int(CrossStep::Committed) << 0 << true << finished + QStringLiteral("，补做文件1个");
    QTest::newRow("case only, moved, record left") << lower << upper << int(CrossStep::FileDone) << 0 << true << finished;
}

// The files are left as a kill at the step leaves them; the next start ends the run whole.
void KeywordReplaceTest::killedMoveRunEndsWholeAtNextStart()
{
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);
    QFETCH(int, step);
    QFETCH(int, index);
    QFETCH(bool, finished);
    QFETCH(QString, summary);
    MoveRunFixture fixture(oldNames, newNames);
    QVERIFY(fixture.make());
    const QString root = fixture.dir.path();

    test::KilledRun killed(root);
    // The lambda opens its own connection and view. It returns 3 if they fail to open and 4 if the
    // run ends without being stopped, so the expected 0 shows the stop was reached.
    QCOMPARE(killed.run([&] {
                 // The observer is told each step and move index, and only the matching pair stops
                 // the run.
                 setCrossRunObserver([&](CrossStep reached, qsizetype at) {
                     if (int(reached) == step && at == index)
                         killed.stopHere();
                 });
                 SqliteConnection db;
                 RowSet rows;
                 if (!db.open(fixture.file) || !rows.openTable(db, QStringLiteral("monster")))
                     return 3;
                 fixture.run(db, rows);
                 return 4;
             }),
             0);
    // Cleared so that later runs go unobserved.
    setCrossRunObserver({});
    // The interrupted run left its record in the run folder.
    QVERIFY(QFileInfo::exists(runFolderOf(root)));

    // Recovery works from the root alone, with no connection from the test.
    const RecoveryResult result = recoverInterruptedRuns(root);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    QCOMPARE(result.summary(), summary);
    // Names and drop files end wholly on one side: all new after a commit, all old before it.
    QCOMPARE(fixture.names(), finished ? fixture.newNames : fixture.oldNames);
    QCOMPARE(fixture.files(), finished ? fixture.filesAfter : fixture.filesBefore);
    QVERIFY(test::noRunLeft(runFolderOf(root)));
    // Told once.
    QVERIFY(recoverInterruptedRuns(root).summary().isEmpty());
}

// A reader holding the database while the names commit: the commit is refused and no file moves.
void KeywordReplaceTest::lockAtTheCommitChangesNothing()
{
    // The default chain of three monsters.
    MoveRunFixture fixture;
    QVERIFY(fixture.make());
    // Its own cache, as another program's connection has: it blocks the commit, not the writes.
    sqlite3 *reader = nullptr;
    // SQLITE_OPEN_PRIVATECACHE keeps this connection from sharing a cache with the run's, so its
    // lock counts against the run.
    QCOMPARE(sqlite3_open_v2(fixture.file.toUtf8().constData(), &reader,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE, nullptr),
             SQLITE_OK);
    // A read transaction that has read a table holds its shared lock until rolled back.
    QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM monster;", nullptr, nullptr, nullptr), SQLITE_OK);

    const KeywordRunResult result = fixture.run(fixture.connection, fixture.view);
    // Released after the run, whatever the run returned.
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    QVERIFY(!result.done);
    QVERIFY2(result.failure.startsWith(QStringLiteral("数据库 ")) && result.failure.contains(QStringLiteral("无法写入：")),
             qPrintable(result.failure));
    // Neither names nor files changed, and no run record was left for recovery.
    QCOMPARE(fixture.names(), fixture.oldNames);
    QCOMPARE(fixture.files(), fixture.filesBefore);
    QVERIFY(test::noRunLeft(runFolderOf(fixture.dir.path())));
}

void KeywordReplaceTest::anotherWriterOfTheFilesChangesNothing()
{
    MoveRunFixture fixture;
    QVERIFY(fixture.make());
    // Another holder of the root lock stands for a second writer of the drop files.
    const RootLock other = RootLock::acquire(fixture.dir.path(), nullptr, 0);
    QVERIFY(other.isHeld());

    // The run is refused before any change, and its one prompt ends with the no-change sentence.
    const KeywordRunResult result = fixture.run(fixture.connection, fixture.view);
    QVERIFY(!result.done);
    QVERIFY2(result.failure.endsWith(QStringLiteral("未做任何修改。")), qPrintable(result.failure));
    QCOMPARE(fixture.prompter.texts(), QStringList{result.failure});
    QCOMPARE(fixture.names(), fixture.oldNames);
    QCOMPARE(fixture.files(), fixture.filesBefore);
}

#include "tst_keywordreplace.moc"
