// Every bulk table command against the same faults: a row the database refuses, a full disk, a
// kill before the commit and another program that changed the table after the view read it.
// Each ends the same way: the table as it was, one refusal of the same shape, told and logged.
#include "fixtures/opentable.h"
#include "platform/errorlog.h"
#include "support/childprocess.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "tables/batchchange.h"
#include "tables/keywordreplace.h"
#include "tables/renumber.h"
#include "tables/rowduplication.h"
#include "transfer/importrows.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace selvin;
using namespace Qt::StringLiterals;

namespace {

using Command = std::function<TableRunResult(TableWork &, RowSet &)>;

enum class Fault { RefusedRow, FullDisk, SecondWriter, Kill };

QList<test::RowValues> fourItems()
{
    const QStringList names{u"木剑"_s, u"短剑"_s, u"传说铁剑"_s, u"神圣炼狱"_s};
    QList<test::RowValues> rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append({{u"ClassID"_s, QString::number(i)}, {u"ClassName"_s, u"Item_%1"_s.arg(i)},
                     {u"Name"_s, names.at(i)}, {u"Weight"_s, u"1"_s}});
    return rows;
}

// A connection of its own, as another process has.
bool otherProgram(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Every command writes 传说铁剑 or adds a row.
const char *const kRefuseRow = "CREATE TRIGGER no_update BEFORE UPDATE ON item WHEN OLD.Name = '传说铁剑' "
                               "BEGIN SELECT RAISE(ABORT, '此行不可写入'); END;"
                               "CREATE TRIGGER no_insert BEFORE INSERT ON item "
                               "BEGIN SELECT RAISE(ABORT, '此行不可写入'); END;";
// Every write to the table needs pages the file may not grow by.
const char *const kFillDisk = "CREATE TABLE ballast (b BLOB);"
                              "CREATE TRIGGER grow_update AFTER UPDATE ON item "
                              "BEGIN INSERT INTO ballast VALUES (zeroblob(65536)); END;"
                              "CREATE TRIGGER grow_insert AFTER INSERT ON item "
                              "BEGIN INSERT INTO ballast VALUES (zeroblob(65536)); END;"
                              "PRAGMA max_page_count = 1;";
const char *const kRenumberElsewhere = "BEGIN; DELETE FROM item WHERE ClassID = 0;"
                                       "UPDATE item SET ClassID = ClassID + 1000;"
                                       "UPDATE item SET ClassID = ClassID - 1001; COMMIT;";

} // namespace

class TestBulkRun : public QObject {
    Q_OBJECT

private slots:
    void everyCommandEndsAlikeOnEveryFault_data();
    void everyCommandEndsAlikeOnEveryFault();
    void viewNobodySeesIsNotReadAgain();
};

void TestBulkRun::everyCommandEndsAlikeOnEveryFault_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("toldOnRefusedWrite"); // a fixed text in place of the refusal; empty: the refusal
    QTest::addColumn<Fault>("fault");
    struct Named {
        const char *name;
        Command command;
        QString told;
    };
    const QList<Named> commands{
        {"renumber", [](TableWork &work, RowSet &) { return RenumberTable(work); }, {}},
        {"keyword replace",
         [](TableWork &work, RowSet &) -> TableRunResult { return RepItem(work, keywordPairs({u"剑"_s}, {u"刀"_s})); },
         {}},
        {"batch change",
         [](TableWork &work, RowSet &view) {
             return ApplyBatchValues(work, view.columnIndex(u"Weight"_s), {1, 2}, batchSequence(5, 1, 2));
         },
         {}},
        {"row duplication",
         [](TableWork &work, RowSet &view) {
             view.setCurrentRow(2);
             return CopyDatas(work);
         },
         u"请检查ClassID值是否连贯"_s},
        {"import",
         [](TableWork &work, RowSet &) {
             test::RecordingShell shell;
             const ImportResult result =
                 ImportRows(work, u"t;新剑"_s, ExchangeLayout::SQLite, false, work.setup.Path, shell);
             return TableRunResult{result.ran, result.failure};
         },
         {}},
    };
    const QList<std::pair<const char *, Fault>> faults{{"refused row", Fault::RefusedRow},
                                                       {"full disk", Fault::FullDisk},
                                                       {"second writer", Fault::SecondWriter},
                                                       {"kill before the commit", Fault::Kill}};
    for (const Named &command : commands) {
        for (const auto &[name, fault] : faults)
            QTest::addRow("%s, %s", command.name, name) << command.command << command.told << fault;
    }
}

void TestBulkRun::everyCommandEndsAlikeOnEveryFault()
{
    QFETCH(Command, command);
    QFETCH(QString, toldOnRefusedWrite);
    QFETCH(Fault, fault);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, fourItems()));
    const QString everything = u"select * from item order by _rowid_"_s;
    const QList<QStringList> before = t.rows(everything);
    // The editor's own connection sets the traps: they are no change made by another program.
    if (fault == Fault::RefusedRow)
        QVERIFY(t.connection.exec(QString::fromUtf8(kRefuseRow)));
    else if (fault == Fault::FullDisk)
        QVERIFY(t.connection.exec(QString::fromUtf8(kFillDisk)));
    else if (fault == Fault::SecondWriter)
        QVERIFY(otherProgram(t.file, kRenumberElsewhere));
    const QList<QStringList> expected = t.rows(everything);
    QCOMPARE(expected.size(), fault == Fault::SecondWriter ? 3 : 4);

    if (fault == Fault::Kill) {
#ifdef Q_OS_UNIX
        // Stopped at its last progress report, all rows written and the commit still to come.
        const int status = test::runInChild([&] {
            TableWork work = t.work(GameTable::Item);
            work.progress = [](int done, int total) {
                if (done == total)
                    test::stopChildNow();
            };
            command(work, t.view);
            return 1;
        });
        QCOMPARE(status, 0);
        QCOMPARE(t.rows(everything), before);
#endif
        return;
    }

    ErrorLog log(t.dir.filePath(u"errors.log"_s));
    TableWork work = t.work(GameTable::Item);
    work.logFailure = [&log](const QString &message) { log.append(message); };
    const TableRunResult result = command(work, t.view);
    QVERIFY(!result.done);
    QCOMPARE(t.rows(everything), expected);

    QString told = result.failure;
    switch (fault) {
    case Fault::RefusedRow:
        QVERIFY2(QRegularExpression(u"^数据库拒绝了 .+：此行不可写入\n本次操作的所有修改均已撤销。$"_s).match(result.failure).hasMatch(),
                 qPrintable(result.failure));
        if (!toldOnRefusedWrite.isEmpty())
            told = toldOnRefusedWrite;
        break;
    case Fault::FullDisk:
        QCOMPARE(result.failure, u"数据库 %1 无法写入：database or disk is full\n本次操作的所有修改均已撤销。"_s
                                     .arg(QDir::toNativeSeparators(t.file)));
        if (!toldOnRefusedWrite.isEmpty())
            told = toldOnRefusedWrite;
        break;
    case Fault::SecondWriter:
        QCOMPARE(result.failure, u"表 item 在读取后已被其他程序修改，未写入任何数据。\n请先刷新表格。"_s);
        break;
    case Fault::Kill:
        break;
    }
    QCOMPARE(t.prompter.texts(), QStringList{told});
    QVERIFY2(test::readBytes(log.file()).contains(result.failure.toUtf8()), qPrintable(result.failure));
}


// On the command line nothing shows the view: the closing refresh is left out, and the view,
// behind the table now, writes nothing over what the command wrote.
void TestBulkRun::viewNobodySeesIsNotReadAgain()
{
    test::OpenTable t;
    QList<test::RowValues> rows = fourItems();
    for (test::RowValues &row : rows)
        row[u"ClassID"_s] = QString::number(row[u"ClassID"_s].toInt() + 10);
    QVERIFY(t.open(GameTable::Item, rows));
    TableWork work = t.work(GameTable::Item);
    work.viewShown = false;
    QVERIFY(RenumberTable(work).done);
    QCOMPARE(t.rows(u"select ClassID from item order by _rowid_"_s),
             (QList<QStringList>{{u"0"_s}, {u"1"_s}, {u"2"_s}, {u"3"_s}}));
    QCOMPARE(t.view.text(0, 0), u"10"_s); // as read before the command

    QVERIFY(t.view.setCurrentRow(1));
    QVERIFY(t.view.setText(3, u"改名"_s));
    QString error;
    QVERIFY(!t.view.post(&error));
    QCOMPARE(error, u"表 item 在读取后已被其他程序修改，未写入任何数据。\n请先刷新表格。"_s);
    t.view.cancel();

    work.viewShown = true;
    QVERIFY(t.view.refresh());
    QVERIFY(RenumberTable(work).done);
    QCOMPARE(t.view.text(0, 0), u"0"_s); // shown: read again
}

QTEST_GUILESS_MAIN(TestBulkRun)
#include "tst_bulkrun.moc"
