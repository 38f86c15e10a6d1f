/*
 * Tests GameDatabase reading in the background on large generated server roots. Right after
 * OpenDatabase returns, the item RowSet holds kFirstRows rows and the rest arrive while the event
 * loop runs, reported through loadingChanged, loadProgress and then loadFinished or loadFailed.
 * init gives each test a fresh folder, settings store, setup and database, the store after the
 * folder since its file lies inside it. The cases check that arriving rows keep a model
 * consistent, that an edit, the current row and a search outlast the load, that reopening or
 * closing cancels it, and that a failed read closes every view.
 */
#include "db/gamedatabase.h"
#include "db/rowsetmodel.h"
#include "fixtures/gamedatabase.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"

#include <QAbstractItemModelTester>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// Until the signal came, however long the reader takes.
bool waitFor(QSignalSpy &spy)
{
    // Counts the signals already seen and runs the event loop, waiting for each next event, until
    // one more arrives; there is no time limit, and it always returns true so it can sit inside
    // QVERIFY.
    const qsizetype seen = spy.count();
    while (spy.count() == seen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

} // namespace

class BackgroundLoadTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rowsArriveBehindTheFirstScreenful();
    void editSearchAndCurrentRowSurviveArrivingRows();
    void reopeningOrClosingDuringTheLoadCancelsIt();
    void readFailingHalfWayLeavesNoViewOpen();

private:
    // Optional so init can rebuild the folder and store for each test instead of sharing them.
    std::optional<QTemporaryDir> mDir;
    std::optional<SettingsStore> mStore;
    TSetup mSetup;
    std::unique_ptr<GameDatabase> mDb;

    QString root(const QString &name) const { return mDir->filePath(name); }
    GameDatabase::OpenResult open(const QString &rootPath)
    {
        // Each test opens through the same setup and store that init made.
        return mDb->OpenDatabase(rootPath, mSetup, *mStore, {});
    }
};

void BackgroundLoadTest::init()
{
    mDir.emplace();
    mStore.emplace(mDir->filePath(QStringLiteral("settings.ini")));
    mSetup = TSetup();
    mDb = std::make_unique<GameDatabase>();
    // Must be set before any open for the load to run in the background.
    mDb->setReadInBackground(true);
}

// The model tester checks every insertion against the rows the model reports.
void BackgroundLoadTest::rowsArriveBehindTheFirstScreenful()
{
    constexpr int kItems = 50000;
    QVERIFY(!test::makeLargeServerRoot(root(QStringLiteral("big")), kItems).isEmpty());
    RowSet &items = mDb->UniStdItems();
    RowSetModel model(&items);
    // Reports through QTest any model signal that disagrees with the rows the model counts.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy progress(mDb.get(), &GameDatabase::loadProgress);
    QSignalSpy loading(mDb.get(), &GameDatabase::loadingChanged);
    QSignalSpy finished(mDb.get(), &GameDatabase::loadFinished);

    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    // The first screenful is there at once; the small tables are whole and not loading.
    QCOMPARE(items.recordCount(), GameDatabase::kFirstRows);
    QVERIFY(items.isLoading() && !mDb->UniMonster().isLoading() && !mDb->UniMagic().isLoading());
    QVERIFY(mDb->UniMonster1().isOpen());
    QCOMPARE(loading.count(), 1);
    // The one change so far is the item table starting to load.
    QCOMPARE(loading.first(), (QVariantList{QVariant::fromValue(GameTable::Item), true}));

    QVERIFY(waitFor(finished));
    QCOMPARE(items.recordCount(), kItems);
    QCOMPARE(model.rowCount(), kItems);
    QVERIFY(!items.isLoading() && !mDb->isLoading());
    // Rows on both sides of 200 and of 20200 check that no row is lost or doubled where chunks
    // meet; ClassID equals the row index and Name is "name" plus it.
    for (int row : {0, 199, 200, 20199, kItems - 1}) {
        QCOMPARE(items.text(row, items.columnIndex(QStringLiteral("ClassID"))), QString::number(row));
        QCOMPARE(items.text(row, items.columnIndex(QStringLiteral("Name"))), QStringLiteral("name%1").arg(row));
    }
    QVERIFY(progress.count() >= 3); // the total, then at least two chunks
    // The first report already counts 200 rows read out of the total, the last counts every row.
    QCOMPARE(progress.first(), (QVariantList{QVariant::fromValue(GameTable::Item), qint64(200), qint64(kItems)}));
    QCOMPARE(progress.last(), (QVariantList{QVariant::fromValue(GameTable::Item), qint64(kItems), qint64(kItems)}));
    QCOMPARE(loading.last(), (QVariantList{QVariant::fromValue(GameTable::Item), false}));
}

void BackgroundLoadTest::editSearchAndCurrentRowSurviveArrivingRows()
{
    constexpr int kItems = 30000;
    const QString file = test::makeLargeServerRoot(root(QStringLiteral("big")), kItems);
    QSignalSpy finished(mDb.get(), &GameDatabase::loadFinished);
    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    RowSet &items = mDb->UniStdItems();
    const int name = items.columnIndex(QStringLiteral("Name"));

    // What needs the whole table waits for it.
    QString reason;
    // While loading, refresh and append are refused with the loadingRefusal text and no row is
    // added.
    QVERIFY(!items.refresh(&reason));
    QCOMPARE(reason, RowSet::loadingRefusal());
    QVERIFY(!items.append(&reason));
    QCOMPARE(items.recordCount(), GameDatabase::kFirstRows);

    // The edit starts on row 5, among the first rows, before the rest arrive.
    QVERIFY(items.setCurrentRow(5));
    QVERIFY(items.setText(name, QStringLiteral("edited")));
    QVERIFY(waitFor(finished));
    QCOMPARE(items.recordCount(), kItems);
    // The edit is still pending after the load, so post can write it to the file.
    QCOMPARE(items.state(), RowSet::State::Edit);
    QCOMPARE(items.currentRow(), 5);
    QCOMPARE(items.text(5, name), QStringLiteral("edited"));
    QVERIFY(items.post(&reason));
    QCOMPARE(test::selectAll(file, QStringLiteral("SELECT Name FROM item WHERE ClassID = 5")),
             (QList<QStringList>{{QStringLiteral("edited")}}));

    // A search typed while the rows arrive covers the rows still to come.
    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    QVERIFY(items.setSearch(QStringLiteral("name2999")));
    // None of the first rows matches yet.
    QCOMPARE(items.recordCount(), 0);
    QVERIFY(waitFor(finished));
    // Of ids 0 to 29999, name2999 and name29990 to name29999 contain the search text: 1 + 10 = 11.
    QCOMPARE(items.recordCount(), 11);
    QCOMPARE(items.text(0, name), QStringLiteral("name2999"));
    QCOMPARE(items.text(10, name), QStringLiteral("name29999"));
}

void BackgroundLoadTest::reopeningOrClosingDuringTheLoadCancelsIt()
{
    QVERIFY(!test::makeLargeServerRoot(root(QStringLiteral("big")), 60000).isEmpty());
    QVERIFY(!test::makeLargeServerRoot(root(QStringLiteral("small")), 3).isEmpty());
    QSignalSpy finished(mDb.get(), &GameDatabase::loadFinished);
    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    QVERIFY(mDb->isLoading());
    // Opening another root while the first load runs cancels it at once.
    QCOMPARE(open(root(QStringLiteral("small"))), GameDatabase::OpenResult::Opened);
    QVERIFY(!mDb->isLoading());
    // Whatever the first load had queued is dropped, not added to the new views.
    QCoreApplication::processEvents();
    QCOMPARE(mDb->UniStdItems().recordCount(), 3);
    // The cancelled load never reports finishing.
    QCOMPARE(finished.count(), 0);

    // Closing while a load runs stops it.
    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    QVERIFY(mDb->isLoading());
    // The database is destroyed mid-load, then queued events run; nothing is checked after, the
    // run must only get through.
    mDb.reset();
    QCoreApplication::processEvents();
}

// The file is cut into after the rows the open reads first: the reader meets the damage.
void BackgroundLoadTest::readFailingHalfWayLeavesNoViewOpen()
{
    const QString file = test::makeLargeServerRoot(root(QStringLiteral("big")), 60000);
    QVERIFY(!file.isEmpty());
    {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        const qint64 size = damaged.size();
        // The last fifth of the file is overwritten with a fill byte, leaving the start that the
        // open reads first whole.
        QVERIFY(damaged.seek(size - size / 5));
        damaged.write(QByteArray(size / 5, '\xA5'));
    }
    QSignalSpy failed(mDb.get(), &GameDatabase::loadFailed);
    QCOMPARE(open(root(QStringLiteral("big"))), GameDatabase::OpenResult::Opened);
    QVERIFY(mDb->UniStdItems().isOpen());
    QVERIFY(waitFor(failed));
    // The first argument of loadFailed is the error text.
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("malformed")));
    // Even the small tables that had loaded whole are closed after the failure.
    for (RowSet *view : {&mDb->UniStdItems(), &mDb->UniMonster(), &mDb->UniMonster1(), &mDb->UniMagic()})
        QVERIFY(!view->isOpen());
    QVERIFY(!mDb->isLoading());
}

QTEST_GUILESS_MAIN(BackgroundLoadTest)
#include "tst_backgroundload.moc"
