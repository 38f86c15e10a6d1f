/*
 * Checks UndoHistory, which records each change to a table on a SQLite connection as a step that
 * can be undone and redone. Fixture opens a table, attaches the history to the connection and
 * hands it two callbacks: settle posts the view's pending edit and reread refreshes the view, each
 * returning an empty string on success or the reason. runChange makes one of eight kinds of change
 * through the program's table operations. The tests compare a dump of every row with its rowid,
 * plus the drop file names, before and after undo and redo. Other tests cover changes made by a
 * second connection, failed commands, jumping through the step list, memory per step and wide
 * updates.
 */
#include "db/undohistory.h"

#include "fixtures/opentable.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "tables/batchchange.h"
#include "tables/keywordreplace.h"
#include "tables/renumber.h"
#include "tables/rowduplication.h"
#include "transfer/importrows.h"

#include <QDir>
#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// Each value names one change runChange can make; the data rows carry them as ints.
enum class Change { CellEdit, Insert, Delete, Duplicate, Batch, Keyword, Renumber, Import };

// Weight is an item column: the monster rows go without it.
test::RowValues row(int id, const QString &name, int weight = -1)
{
    test::RowValues values{{u"ClassID"_s, QString::number(id)}, {u"ClassName"_s, u"c%1"_s.arg(id)}, {u"Name"_s, name}};
    if (weight >= 0)
        values.insert(u"Weight"_s, QString::number(weight));
    return values;
}

// A table view with a history on its connection, as the window has it.
struct Fixture : test::OpenTable {
    UndoHistory history;
    GameTable table = GameTable::Item;
    // The shell only records calls, so the import can run without opening anything.
    test::RecordingShell shell;

    bool make(GameTable which, const QList<test::RowValues> &rows)
    {
        table = which;
        if (!open(which, rows))
            return false;
        // The history is attached only once open has succeeded, to the connection open set up.
        history.attach(connection);
        // The settle callback lets the history have the view post a pending edit; it returns an
        // empty string when post succeeds, else the view's reason.
        history.setSettle([this] {
            QString reason;
            return view.post(&reason) ? QString() : reason;
        });
        // The reread callback refreshes the view after the history has changed the table; the list
        // of names it gets is not used here.
        history.setReread([this](const QStringList &) {
            QString reason;
            return view.refresh(&reason) ? QString() : reason;
        });
        return true;
    }
    QString monItems() const { return dir.filePath(u"Mir200/Envir/MonItems"_s); }
    // Every row with its rowid, then the drop files.
    QStringList dump() const
    {
        QStringList lines;
        // Ordering by rowid and including it means an undo that restores the values but gives a
        // row another rowid still changes the dump.
        for (const QStringList &r : rows(u"SELECT _rowid_, * FROM %1 ORDER BY _rowid_"_s.arg(tableName(table))))
            lines << r.join(u'|');
        // The sorted names of the drop files join the dump, so files created or removed in
        // MonItems count as a change too.
        lines << QDir(monItems()).entryList(QDir::Files, QDir::Name);
        return lines;
    }
    int column(const QString &name) const { return view.columnIndex(name); }
};

bool runChange(Fixture &f, Change change)
{
    // One TableWork is made for every change, even those that go through the view directly.
    TableWork work = f.work(f.table);
    switch (change) {
    case Change::CellEdit:
        // Edits Name on row 1, which holds ClassID 11, the row the expected step name gives.
        return f.view.setCurrentRow(1) && f.view.setText(f.column(u"Name"_s), u"新名"_s) && f.view.post();
    case Change::Insert:
        return f.view.append() && f.view.setText(f.column(u"ClassID"_s), u"99"_s)
            && f.view.setText(f.column(u"Name"_s), u"新行"_s) && f.view.post();
    case Change::Delete:
        // Deletes two rows, matching the two-row step name for delete.
        return f.view.deleteRows({1, 3});
    case Change::Duplicate:
        return f.view.setCurrentRow(2) && CopyDatas(work).done;
    case Change::Batch:
        // Sets Weight on rows 0, 1 and 2 to 5, 6 and 7.
        return ApplyBatchValues(work, f.column(u"Weight"_s), {0, 1, 2}, {u"5"_s, u"6"_s, u"7"_s}).done;
    case Change::Keyword:
        // On the monster table two of the five names contain the keyword (骷髅 and 骷髅卫士), which
        // gives the two-row step name.
        return RepMon(work, keywordPairs({u"骷髅"_s}, {u"骷髅王"_s}), true).done;
    case Change::Renumber:
        return RenumberTable(work).done;
    case Change::Import:
        // The import is judged by its ran flag and brings two lines, matching the two-row step
        // name.
        return ImportRows(work, u"t;剑\nt;刀"_s, ExchangeLayout::SQLite, false, f.dir.path(), f.shell).ran;
    }
    return false;
}

} // namespace

class UndoHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void undoAndRedoRestoreTheDumps_data();
    void undoAndRedoRestoreTheDumps();
    void anotherProgramsChangeRefusesTheUndo();
    void failedCommandLeavesNoStep();
    void listGoesBackThroughEveryStep();
    void stepOverManyRowsStaysSmall();
    void updateOfManyColumnsComesBack();
};

void UndoHistoryTest::undoAndRedoRestoreTheDumps_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("name");
    const auto item = int(GameTable::Item);
    QTest::newRow("cell edit") << int(Change::CellEdit) << item << u"修改 物品 11 的 Name"_s;
    QTest::newRow("insert") << int(Change::Insert) << item << u"新增 物品 99"_s;
    QTest::newRow("delete") << int(Change::Delete) << item << u"删除 物品（2 行）"_s;
    QTest::newRow("duplicate") << int(Change::Duplicate) << item << u"复制 物品（1 行）"_s;
    QTest::newRow("batch change") << int(Change::Batch) << item << u"批量修改 物品（3 行）"_s;
    QTest::newRow("keyword replace") << int(Change::Keyword) << int(GameTable::Monster) << u"关键字替换 怪物（2 行）"_s;
    QTest::newRow("renumber") << int(Change::Renumber) << item << u"排序 物品（5 行）"_s;
    QTest::newRow("import") << int(Change::Import) << item << u"导入 物品（2 行）"_s;
}

void UndoHistoryTest::undoAndRedoRestoreTheDumps()
{
    QFETCH(int, change);
    QFETCH(int, table);
    QFETCH(QString, name);
    Fixture f;
    // Row 13 holds an apostrophe and row 14 an empty name; both must come back exactly as they
    // were for the dumps to match.
    QVERIFY(f.make(GameTable(table), {row(10, u"骷髅"_s), row(11, u"刀"_s), row(12, u"骷髅卫士"_s),
                                      row(13, u"O'Brien"_s), row(14, QString())}));
    // A drop file is written before the first dump, so the file part of the dump is not empty.
    QVERIFY(test::writeBytes(f.monItems() + u"/骷髅.txt"_s, "drops"));
    const QStringList before = f.dump();
    QVERIFY(runChange(f, Change(change)));
    const QStringList after = f.dump();
    // A change that left the dump equal would let the undo and redo checks below pass without
    // showing anything.
    QVERIFY(after != before);
    // Each change, however many rows it touches, must make exactly one step.
    QCOMPARE(f.history.stepCount(), 1);
    QCOMPARE(f.history.undoName(), name);

    // undo, redo and undo again each return an empty string on success, and the dump must match
    // before, after and before in turn, so one step can be replayed more than once.
    QCOMPARE(f.history.undo(), QString());
    QCOMPARE(f.dump(), before);
    QCOMPARE(f.history.redoName(), name);
    QCOMPARE(f.history.redo(), QString());
    QCOMPARE(f.dump(), after);
    QCOMPARE(f.history.undo(), QString());
    QCOMPARE(f.dump(), before);
    // The view shows the file again, so the next edit goes through.
    QCOMPARE(f.view.totalCount(), 5);
    QVERIFY(f.view.setCurrentRow(0) && f.view.setText(f.column(u"Name"_s), u"后来"_s) && f.view.post());
}

void UndoHistoryTest::anotherProgramsChangeRefusesTheUndo()
{
    Fixture f;
    QVERIFY(f.make(GameTable::Item, {row(10, u"a"_s, 0), row(11, u"b"_s, 0), row(12, u"c"_s, 0)}));
    TableWork work = f.work(GameTable::Item);
    // The step touches only rows 0 and 1, ClassID 10 and 11.
    QVERIFY(ApplyBatchValues(work, f.column(u"Weight"_s), {0, 1}, {u"5"_s, u"6"_s}).done);

    // A row the step did not touch does not stand in the way; one it did does.
    SqliteConnection other;
    QVERIFY(other.open(f.file));
    // Row 12 was not in the step, so its changed Name does not stand in the way of the undo.
    QVERIFY(other.exec(u"UPDATE item SET Name='x' WHERE ClassID=12"_s));
    // Row 11 was in the step and now holds 8 rather than the 6 the step wrote, so the undo is
    // refused.
    QVERIFY(other.exec(u"UPDATE item SET Weight=8 WHERE ClassID=11"_s));
    const QStringList changed = f.dump();
    const QString refusal = f.history.undo();
    QVERIFY2(refusal.contains(u"物品 11 已被其他程序修改"_s), qPrintable(refusal));
    // A refused undo changes nothing, and the history stays at step 1.
    QCOMPARE(f.dump(), changed);
    QCOMPARE(f.history.current(), 1);

    // Putting back the 6 the step wrote clears the conflict; the undo then restores Weight 0 to
    // rows 10 and 11 and keeps the other program's 'x' on row 12.
    QVERIFY(other.exec(u"UPDATE item SET Weight=6 WHERE ClassID=11"_s));
    QCOMPARE(f.history.undo(), QString());
    QCOMPARE(f.rows(u"SELECT ClassID, Name, Weight FROM item ORDER BY ClassID"_s),
             (QList<QStringList>{{u"10"_s, u"a"_s, u"0"_s}, {u"11"_s, u"b"_s, u"0"_s}, {u"12"_s, u"x"_s, u"0"_s}}));

    // A deleted row whose number another program took back cannot come back.
    QVERIFY(f.view.setCurrentRow(0) && f.view.deleteRows({0}));
    // The other connection takes ClassID 10, the number of the row just deleted, so undoing the
    // delete is refused.
    QVERIFY(other.exec(u"INSERT INTO item(ClassID, Name) VALUES(10, 'new')"_s));
    const QString taken = f.history.undo();
    QVERIFY2(taken.contains(u"物品 10 的编号已被其他行占用"_s), qPrintable(taken));

    // Letter case is a change too, even where the column's collation ignores it: an undo that
    // writes the row back (an edit) or takes it away (an insert) stops at it.
    QVERIFY(f.connection.exec(u"CREATE TABLE names(ClassID INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE)"_s));
    QVERIFY(f.connection.exec(u"INSERT INTO names VALUES(1, 'abc')"_s));
    // The first statement is undone by writing the row back, the second by taking the row away;
    // each is tried in turn.
    for (const char *statement : {"UPDATE names SET Name='xyz' WHERE ClassID=1", "INSERT INTO names VALUES(2, 'new')"}) {
        {
            // The step is opened before the statement and kept after it, inside its own scope, so
            // it has ended before the other program's change.
            UndoStep step(f.connection, u"names"_s);
            QVERIFY(f.connection.exec(QString::fromLatin1(statement)));
            step.keep();
        }
        // upper turns 'xyz' or 'new' into capitals, a difference NOCASE comparison does not see;
        // the undo must still refuse and leave the rows as they are.
        QVERIFY(other.exec(u"UPDATE names SET Name=upper(Name)"_s));
        const auto before = f.rows(u"SELECT * FROM names"_s);
        const QString refusal = f.history.undo();
        QVERIFY2(refusal.contains(u"已被其他程序修改"_s), qPrintable(refusal));
        QCOMPARE(f.rows(u"SELECT * FROM names"_s), before);
    }
}

void UndoHistoryTest::failedCommandLeavesNoStep()
{
    Fixture f;
    QVERIFY(f.make(GameTable::Item, {row(10, u"a"_s), row(11, u"b"_s)}));
    // The second value is refused, so the run keeps nothing and the history gets nothing.
    QVERIFY(f.connection.exec(u"CREATE TRIGGER refuse BEFORE UPDATE OF Weight ON item WHEN NEW.Weight = 6 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    TableWork work = f.work(GameTable::Item);
    // The first value, 5, is accepted before the trigger refuses the 6, yet the history gets no
    // step.
    QVERIFY(!ApplyBatchValues(work, f.column(u"Weight"_s), {0, 1}, {u"5"_s, u"6"_s}).done);
    QCOMPARE(f.history.stepCount(), 0);
    QVERIFY(!f.history.canUndo());
}

void UndoHistoryTest::listGoesBackThroughEveryStep()
{
    Fixture f;
    QVERIFY(f.make(GameTable::Item, {row(10, u"a"_s), row(11, u"b"_s)}));
    const QStringList start = f.dump();
    QVERIFY(runChange(f, Change::CellEdit));
    QVERIFY(runChange(f, Change::Renumber));
    // Two steps plus the starting entry make three list rows; row 0 is the starting point and row
    // 2, the latest step, is current.
    QCOMPARE(f.history.rowCount(), 3);
    QCOMPARE(f.history.index(0).data().toString(), u"<初始状态>"_s);
    QVERIFY(f.history.index(2).data(UndoHistory::CurrentRole).toBool());

    // goTo(0) goes back through both steps and returns an empty string on success; the steps stay
    // in the list for redo.
    QCOMPARE(f.history.goTo(0), QString());
    QCOMPARE(f.dump(), start);
    QVERIFY(f.history.index(0).data(UndoHistory::CurrentRole).toBool());
    QVERIFY(f.history.canRedo());

    // A new step drops the ones undone.
    QVERIFY(f.view.deleteRows({0}));
    QCOMPARE(f.history.stepCount(), 1);
    QVERIFY(!f.history.canRedo());
}

void UndoHistoryTest::stepOverManyRowsStaysSmall()
{
    Fixture f;
    QList<test::RowValues> rows;
    // 5000 rows with ids from 100000 to 104999.
    for (int i = 0; i < 5000; ++i)
        rows << row(100000 + i, u"物品%1"_s.arg(i));
    QVERIFY(f.make(GameTable::Item, rows));
    QVERIFY(runChange(f, Change::Renumber));
    const UndoRecord &step = f.history.step(0);
    // The bound below is 5000 × 64 = 320000 bytes for the whole step.
    QCOMPARE(step.rowCount(), 5000);
    // ClassID and ClassName of each row, before and after: no copy of the rows.
    QVERIFY2(step.memoryBytes() < 5000 * 64, qPrintable(QString::number(step.memoryBytes())));
}

void UndoHistoryTest::updateOfManyColumnsComesBack()
{
    // More changed columns in one row than a one-byte count holds.
    Fixture f;
    // The item table is opened so the fixture has its connection; the step below is on a separate
    // table.
    QVERIFY(f.make(GameTable::Item, {row(10, u"a"_s)}));
    QStringList columns, values;
    // 200 columns, c0 to c199, each filled with its own number as text.
    for (int c = 0; c < 200; ++c) {
        columns << u"c%1"_s.arg(c);
        values << u"'%1'"_s.arg(c);
    }
    QVERIFY(f.connection.exec(u"CREATE TABLE wide(%1)"_s.arg(columns.join(u','))));
    QVERIFY(f.connection.exec(u"INSERT INTO wide VALUES(%1)"_s.arg(values.join(u','))));
    // typeof(c0) is in the dump, so the undo must bring back the text type as well as a value that
    // compares equal.
    auto dump = [&] { return f.rows(u"SELECT _rowid_, *, typeof(c0) FROM wide"_s); };
    const auto before = dump();
    {
        UndoStep step(f.connection, u"wide"_s);
        // Every column is set to c0+1000, which SQLite works out from the old row: '0' + 1000
        // gives the integer 1000 in all 200 columns of the one row.
        QVERIFY(f.connection.exec(u"UPDATE wide SET %1"_s.arg(columns.join(u"=c0+1000,"_s) + u"=c0+1000"_s)));
        step.keep();
    }
    const auto after = dump();
    QVERIFY(after != before);
    // Undo must restore all 200 original texts, and redo must put back the integers.
    QCOMPARE(f.history.undo(), QString());
    QCOMPARE(dump(), before);
    QCOMPARE(f.history.redo(), QString());
    QCOMPARE(dump(), after);
}

QTEST_GUILESS_MAIN(UndoHistoryTest)
#include "tst_undohistory.moc"
