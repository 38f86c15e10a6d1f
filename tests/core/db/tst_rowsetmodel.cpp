/*
 * Runs one scenario against a RowSetModel over two kinds of row set, a table read from a SQLite
 * file and a memory-only set, while QAbstractItemModelTester checks every notification the model
 * sends. makeRows builds both sets with six rows whose StdMode cycles 0, 1, 2. The contract test
 * filters, searches, edits, appends, cancels, deletes, suspends notifications and closes, and
 * checks row counts and cell text after each step. A second test checks that a refused value is
 * signalled and leaves the row out of edit.
 */
#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

// Every change of a row set, database-backed or memory-only, must reach a view through
// consistent model notifications; the tester checks each one.
class RowSetModelTest : public QObject {
    Q_OBJECT
private slots:
    void contract_data();
    void contract();
    void refusedValueIsReported();

private:
    // Returns nullptr when the database file cannot be built, opened or read, so callers check it
    // before use.
    std::unique_ptr<RowSet> makeRows(bool database);
    // The folder and the connection are members so they outlive the returned row set, which reads
    // from them.
    std::optional<QTemporaryDir> mDir;
    SqliteConnection mDb;
};

std::unique_ptr<RowSet> RowSetModelTest::makeRows(bool database)
{
    auto rows = std::make_unique<RowSet>();
    if (database) {
        // emplace gives each call a fresh temporary folder and drops the one from an earlier call.
        mDir.emplace();
        const QString file = test::makeServerRoot(mDir->path());
        QList<test::RowValues> values;
        // StdMode is i % 3, so rows 1 and 4 have StdMode 1; the filter in the contract test leaves
        // exactly those two.
        for (int i = 0; i < 6; ++i)
            values << test::RowValues{{QStringLiteral("ClassID"), QString::number(i)},
                                      {QStringLiteral("Name"), QStringLiteral("物品%1").arg(i)},
                                      {QStringLiteral("StdMode"), QString::number(i % 3)}};
        if (!test::insertRows(file, QStringLiteral("item"), values) || !mDb.open(file)
            || !rows->openTable(mDb, QStringLiteral("item")))
            return nullptr;
        return rows;
    }
    // The memory set puts Name at index 3 and StdMode at index 4, the indexes the checks below use
    // for both data rows.
    rows->openMemory({{QStringLiteral("ClassID"), QStringLiteral("INTEGER"), ValueKind::Integer},
                      {QStringLiteral("ClassName"), QStringLiteral("TEXT"), ValueKind::Text},
                      {QStringLiteral("ClassType"), QStringLiteral("TEXT"), ValueKind::Text},
                      {QStringLiteral("Name"), QStringLiteral("TEXT"), ValueKind::Text},
                      {QStringLiteral("StdMode"), QStringLiteral("INTEGER"), ValueKind::Integer}});
    for (int i = 0; i < 6; ++i)
        rows->appendRowTexts({QString::number(i), QString(), QString(), QStringLiteral("物品%1").arg(i), QString::number(i % 3)});
    return rows;
}

void RowSetModelTest::contract_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database-backed") << true;
    QTest::newRow("memory-only") << false;
}

void RowSetModelTest::contract()
{
    // QFETCH reads the data row's flag, so this body runs once over the database set and once over
    // the memory set.
    QFETCH(bool, database);
    std::unique_ptr<RowSet> rows = makeRows(database);
    QVERIFY(rows);
    RowSetModel model(rows.get());
    // The tester is attached before any change, so every notification sent from here on is
    // checked.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Name"));

    // The filter matches rows 1 and 4, giving 2; searching for the name of row 4 then leaves 1.
    QVERIFY(rows->setFilter(QStringLiteral("stdmode=1")));
    rows->setFiltered(true);
    QCOMPARE(model.rowCount(), 2);
    rows->setSearch(QStringLiteral("物品4"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("物品4"));
    // Clearing the search and turning the filter off must bring all six rows back.
    rows->setSearch(QString());
    rows->setFiltered(false);
    QCOMPARE(model.rowCount(), 6);

    // The edit goes through the model, and the cell is read back only after post has written it.
    QVERIFY(model.setData(model.index(2, 3), QStringLiteral("改名")));
    QVERIFY(rows->post());
    QCOMPARE(model.data(model.index(2, 3)).toString(), QStringLiteral("改名"));

    // append adds a seventh row at once, so the count rises before the row is posted; a second
    // append followed by cancel must take that row away again, leaving seven.
    QVERIFY(rows->append());
    QCOMPARE(model.rowCount(), 7);
    QVERIFY(rows->setText(0, QStringLiteral("60")));
    QVERIFY(rows->post());
    QCOMPARE(model.data(model.index(6, 0)).toString(), QStringLiteral("60"));
    QVERIFY(rows->append());
    rows->cancel();
    QCOMPARE(model.rowCount(), 7);

    // Rows 0, 6 and 3 are given out of order; 7 minus 3 leaves 4, and the first row left is the
    // one named 物品1.
    QVERIFY(rows->deleteRows({0, 6, 3}));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("物品1"));

    // The search runs while notifications are suspended; after resuming, the model must still
    // agree with the set, showing the one row named 物品5.
    rows->suspendNotifications();
    rows->setSearch(QStringLiteral("物品5"));
    rows->resumeNotifications();
    QCOMPARE(model.rowCount(), 1);
    // After close the model has neither rows nor columns.
    rows->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

void RowSetModelTest::refusedValueIsReported()
{
    std::unique_ptr<RowSet> rows = makeRows(false);
    RowSetModel model(rows.get());
    QSignalSpy refused(&model, &RowSetModel::valueRefused);
    // Column 4 is StdMode, an integer column, so text is refused: setData returns false,
    // valueRefused fires once, row 1 keeps its value 1 (1 % 3), and the set is back in Browse
    // rather than left editing.
    QVERIFY(!model.setData(model.index(1, 4), QStringLiteral("abc")));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(model.data(model.index(1, 4)).toString(), QStringLiteral("1"));
    QCOMPARE(rows->state(), RowSet::State::Browse);
}

QTEST_GUILESS_MAIN(RowSetModelTest)
#include "tst_rowsetmodel.moc"
