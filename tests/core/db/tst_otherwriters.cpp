// Another program (the game server, a second editor, selvin-cli) writes to the database file
// while a view holds what it read. Writes by the rowid read must not land on other rows.
#include "db/transaction.h"
#include "fixtures/opentable.h"
#include "tables/batchchange.h"
#include "tables/keywordreplace.h"
#include "tables/renumber.h"
#include "tables/rowduplication.h"

#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

// A connection of its own, as another process has: no cache shared with the editor's.
bool otherProgram(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // The && skips exec when open fails, and either failure gives false. No busy timeout is set,
    // so a database locked by the editor makes exec fail at once instead of waiting;
    // commandHoldsTheLockFromCheckToCommit depends on that.
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Called whatever happened: sqlite3_open_v2 can hand back a handle even when it fails, and
    // sqlite3_close on a null pointer does nothing.
    sqlite3_close(db);
    return ok;
}

// The other program renumbers the items: the first row goes, the rest move down by one, so
// each rowid the view read now belongs to the next row.
const char *const kRenumberElsewhere = "BEGIN; DELETE FROM item WHERE ClassID = 1;"
                                       "UPDATE item SET ClassID = ClassID + 1000;"
                                       "UPDATE item SET ClassID = ClassID - 1001; COMMIT;";

// Rows 0 to 3 get ClassID 1 to 4 and Weight 1; the tests edit view row 2, which is ClassID 3,
// named 传说铁剑.
QList<test::RowValues> fourItems()
{
    const QStringList names{u"木剑"_s, u"短剑"_s, u"传说铁剑"_s, u"神圣炼狱"_s};
    QList<test::RowValues> rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append({{u"ClassID"_s, QString::number(i + 1)}, {u"ClassName"_s, u"Item_%1"_s.arg(i + 1)},
                     {u"Name"_s, names.at(i)}, {u"Weight"_s, u"1"_s}});
    return rows;
}

// What kRenumberElsewhere leaves of fourItems: ClassID 1 is deleted, and 2, 3 and 4 go to 1002 to
// 1004 and then to 1, 2 and 3. The detour means no row is ever given an id another row still
// holds.
const QList<QStringList> kAfterRenumber{{u"1"_s, u"短剑"_s}, {u"2"_s, u"传说铁剑"_s}, {u"3"_s, u"神圣炼狱"_s}};

// Post, delete and the bulk commands all report an outdated view with this text, which names the
// table.
bool namesTheTable(const QString &text)
{
    return text.contains(u"表 item 在读取后已被其他程序修改"_s);
}

} // namespace

class TestOtherWriters : public QObject {
    Q_OBJECT

private slots:
    void editAndDeleteAfterAnotherRenumberedAreRefused();
    void rereadPutsTheEditBackOnItsRow_data();
    void rereadPutsTheEditBackOnItsRow();
    void changesToOtherTablesDoNotStopAnEdit();
    void bulkCommandsOnAnOutdatedViewWriteNothing_data();
    void bulkCommandsOnAnOutdatedViewWriteNothing();
    void commandHoldsTheLockFromCheckToCommit();
};

void TestOtherWriters::editAndDeleteAfterAnotherRenumberedAreRefused()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    const int name = t.view.columnIndex(u"Name"_s);
    QVERIFY(t.view.setCurrentRow(2));
    QVERIFY(t.view.setText(name, u"传说铁剑·改"_s));
    QVERIFY(otherProgram(t.file, kRenumberElsewhere));

    QString error;
    // Refused with nothing written: every name still matches kAfterRenumber, so the edit landed on
    // no row.
    QVERIFY(!t.view.post(&error));
    QVERIFY2(namesTheTable(error), qPrintable(error));
    QVERIFY(t.view.isEditing()); // the edit stays on screen
    QCOMPARE(t.view.text(2, name), u"传说铁剑·改"_s);
    QCOMPARE(t.rows(u"select ClassID, Name from item order by ClassID"_s), kAfterRenumber);

    // The edit is cancelled first so that the delete is tried on its own. The view still counts 4
    // rows though the table now has 3, since nothing was reread.
    t.view.cancel();
    error.clear();
    QVERIFY(!t.view.deleteRows({2}, &error));
    QVERIFY2(namesTheTable(error), qPrintable(error));
    QCOMPARE(t.view.recordCount(), 4);
    QCOMPARE(t.rows(u"select ClassID, Name from item order by ClassID"_s), kAfterRenumber);

}

void TestOtherWriters::rereadPutsTheEditBackOnItsRow_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<int>("foundAt"); // the ClassID the edit lands on; 0 when the row is gone
    // The renumber moves 传说铁剑 from ClassID 3 to 2. The second case also rewrites ClassName,
    // turning Item_3 into Item_2, and the row must still be found.
    QTest::newRow("renumbered") << QString::fromLatin1(kRenumberElsewhere) << 2;
    QTest::newRow("renumbered and its ClassName too")
        << QString::fromLatin1(kRenumberElsewhere) + u"UPDATE item SET ClassName = 'Item_' || ClassID;"_s << 2;
    QTest::newRow("deleted") << u"DELETE FROM item WHERE Name = '传说铁剑'"_s << 0;
    // A change to the edited row itself counts as losing it, while a change to another row keeps
    // the edit on ClassID 3.
    QTest::newRow("changed") << u"UPDATE item SET Weight = 9 WHERE ClassID = 3"_s << 0;
    QTest::newRow("another row changed") << u"UPDATE item SET Weight = 9 WHERE ClassID = 4"_s << 3;
}

void TestOtherWriters::rereadPutsTheEditBackOnItsRow()
{
    QFETCH(QString, elsewhere);
    QFETCH(int, foundAt);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    const int name = t.view.columnIndex(u"Name"_s);
    QVERIFY(t.view.setCurrentRow(2));
    QVERIFY(t.view.setText(name, u"传说铁剑·改"_s));
    QVERIFY(otherProgram(t.file, elsewhere.toUtf8().constData()));
    // Every case here makes the first post fail, even the one where only another row changed.
    QVERIFY(!t.view.post());
    const QList<QStringList> before = t.rows(u"select * from item order by ClassID"_s);

    QString error;
    const bool kept = t.view.refreshKeepingEdit(&error);
    // refreshKeepingEdit only rereads; anything written comes from the later post.
    QCOMPARE(t.rows(u"select * from item order by ClassID"_s), before); // nothing written yet
    if (foundAt == 0) {
        QVERIFY(!kept);
        QCOMPARE(error, u"正在编辑的行已被其他程序修改或删除，修改未保存。"_s);
        QVERIFY(!t.view.isEditing());
        return;
    }
    QVERIFY2(kept, qPrintable(error));
    QVERIFY(t.view.isEditing());
    // After the reread, the current row is the one the edit was matched to, so its ClassID shows
    // where the post will write.
    QCOMPARE(t.view.text(t.view.currentRow(), t.view.columnIndex(u"ClassID"_s)), QString::number(foundAt));
    QVERIFY2(t.view.post(&error), qPrintable(error));
    QCOMPARE(t.rows(u"select Name from item where ClassID = %1"_s.arg(foundAt)), QList<QStringList>{{u"传说铁剑·改"_s}});
}

void TestOtherWriters::changesToOtherTablesDoNotStopAnEdit()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    const int name = t.view.columnIndex(u"Name"_s);
    // A write to another table does not count against the item view.
    QVERIFY(otherProgram(t.file, "INSERT INTO monster (ClassID, Name) VALUES (200000, '鸡')"));
    // Written back unchanged: the table holds what the view read.
    QVERIFY(otherProgram(t.file, "UPDATE item SET Weight = 1"));
    QVERIFY(t.view.setCurrentRow(2));
    QVERIFY(t.view.setText(name, u"传说铁剑·改"_s));
    QString error;
    QVERIFY2(t.view.post(&error), qPrintable(error));
    QCOMPARE(t.rows(u"select Name from item where ClassID = 3"_s), QList<QStringList>{{u"传说铁剑·改"_s}});
}

void TestOtherWriters::bulkCommandsOnAnOutdatedViewWriteNothing_data()
{
    using Command = std::function<TableRunResult(TableWork &, RowSet &)>;
    QTest::addColumn<Command>("command");
    // Each command runs on the view after the outside renumber. The view is passed in so a command
    // can pick a column or the current row.
    QTest::newRow("renumber") << Command([](TableWork &work, RowSet &) { return RenumberTable(work); });
    QTest::newRow("keyword replace") << Command([](TableWork &work, RowSet &) -> TableRunResult {
        return RepItem(work, keywordPairs({u"剑"_s}, {u"刀"_s}));
    });
    QTest::newRow("batch change") << Command([](TableWork &work, RowSet &view) {
        return ApplyBatchValues(work, view.columnIndex(u"Weight"_s), {1, 2}, batchSequence(5, 1, 2));
    });
    QTest::newRow("row duplication") << Command([](TableWork &work, RowSet &view) {
        view.setCurrentRow(2);
        return CopyDatas(work);
    });
}

void TestOtherWriters::bulkCommandsOnAnOutdatedViewWriteNothing()
{
    using Command = std::function<TableRunResult(TableWork &, RowSet &)>;
    QFETCH(Command, command);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    // The outside renumber runs before the command and before `before` is taken, so any write by
    // the command would show as a difference from it.
    QVERIFY(otherProgram(t.file, kRenumberElsewhere));
    const QList<QStringList> before = t.rows(u"select * from item order by ClassID"_s);

    TableWork work = t.work(GameTable::Item);
    const TableRunResult result = command(work, t.view);
    QVERIFY(!result.done);
    QVERIFY2(namesTheTable(result.failure), qPrintable(result.failure));
    // The same message reaches the user through the prompter as well as through the result.
    QVERIFY(t.prompter.texts().join(u'\n').contains(u"表 item 在读取后已被其他程序修改"_s));
    QCOMPARE(t.rows(u"select * from item order by ClassID"_s), before);
}

// No other writer gets in between once the command's check has passed.
void TestOtherWriters::commandHoldsTheLockFromCheckToCommit()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    // While this transaction is open the other program's renumber fails; once it commits, the same
    // renumber goes through.
    Transaction transaction(t.connection, t.view);
    QVERIFY2(transaction.begun(), qPrintable(transaction.error()));
    QVERIFY(!otherProgram(t.file, kRenumberElsewhere));
    QVERIFY(transaction.commit());
    QVERIFY(otherProgram(t.file, kRenumberElsewhere));
}

// The GUI-less main runs the slots in declaration order. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
