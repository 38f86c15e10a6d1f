/*
 * Exercises GameDatabase, which opens a server root's database into item, monster and skill row
 * sets and handles navigator presses, filters, searches, reopening and closing. Each test builds a
 * fresh temporary root with test::makeServerRoot in one of two key styles, seeds item and monster
 * rows, and opens it through OpenDatabase with a settings store and three logged open steps. It
 * then acts on the row sets and reads the file back with test::selectAll. The recurring rule is
 * that a pending edit is posted before any action that moves the row, rereads the rows or replaces
 * the file. If the database refuses that post, the action stops, the edit stays, and the reason is
 * returned. ScriptedPrompter supplies queued yes or no answers and records each prompt shown.
 */
#include "common/serverlayout.h"
#include "db/gamedatabase.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "platform/serverpath.h"
#include "platform/settingsstore.h"
#include "platform/setup.h"
#include "support/scriptedprompter.h"
#include "tables/itemcategoryfilter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::RowValues;

namespace {

// Builds one item row from the five columns the tests rely on; ClassName is derived from the id,
// so id 1 gives "Item_1".
RowValues item(int id, const QString &name, int stdMode, int shape = 0)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("ClassName"), QStringLiteral("Item_%1").arg(id)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("StdMode"), QString::number(stdMode)},
            {QStringLiteral("Shape"), QString::number(shape)}};
}

// Five items named a to e, ClassID 0 to 4.
QList<RowValues> letteredItems()
{
    QList<RowValues> rows;
    for (int i = 0; i < 5; ++i)
        rows << item(i, QString(QChar(u'a' + i)), 5);
    return rows;
}

QStringList itemNames(const QString &file)
{
    QStringList names;
    // Ordering by rowid reads the names in file order, so a test can compare which rows remain
    // after deletes and edits.
    for (const QStringList &row : test::selectAll(file, QStringLiteral("SELECT Name FROM item ORDER BY rowid")))
        names << row.first();
    return names;
}

// Tables of another layout than the server's.
const QString kOtherLayout = QStringLiteral("CREATE TABLE item (ClassID INTEGER PRIMARY KEY, Name TEXT);"
                                            "CREATE TABLE monster (ClassID INTEGER PRIMARY KEY, Name TEXT);"
                                            "CREATE TABLE skill (ClassID INTEGER PRIMARY KEY);");

} // namespace

class GameDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void opensOnlyWhenTheRootHoldsTheDatabase();
    void databaseLinkedOutOfTheRootIsRefused_data();
    void databaseLinkedOutOfTheRootIsRefused();
    void networkRootIsRefused();
    void choosingTheOpenFileAgainDoesNothing();
    void insertAppendsAtTheEndFromTheMiddle();
    void insertIntoATableThatNeedsAKeyStaysInInsertMode();
    void deletesSelectedRowsOrTheCurrentOne_data();
    void deletesSelectedRowsOrTheCurrentOne();
    void repeatedClassIdStaysInEditModeWithTheReason_data();
    void repeatedClassIdStaysInEditModeWithTheReason();
    void refusesTextThatTheColumnTypeCannotTake();
    void editWritesOneRowAndKeepsTypes();
    void categoriesFilterTheItemView_data();
    void categoriesFilterTheItemView();
    void searchShowsRowsContainingTheText_data();
    void searchShowsRowsContainingTheText();
    void monsterNavigatorRereadsTheDropList();
    void filterAndSearchPostThePendingEditFirst();
    void refusedEditBlocksFilterAndSearch();
    void failedRefreshKeepsTheRows();
    void filterThatNoLongerFitsIsDropped();
    void emptyRootStillStartsTheRun();
    void reopeningPostsThePendingEditFirst_data();
    void reopeningPostsThePendingEditFirst();
    void closingPostsOrAsksToDiscard_data();
    void closingPostsOrAsksToDiscard();
    void deleteKeepsTheEditOfARowThatStays_data();
    void deleteKeepsTheEditOfARowThatStays();
    void insertBlockedByARefusedEditSaysWhy();

private:
    // Held in an optional so that init can replace it with a fresh temporary folder before each
    // test function.
    std::optional<QTemporaryDir> mDir;
    QString mRoot;
    QString mFile;
    std::optional<SettingsStore> mStore;
    TSetup mSetup;
    // Callbacks that OpenDatabase and openChosenFile run when they open a file; each one appends
    // its name to mStepLog.
    GameDatabase::OpenSteps mSteps;
    QStringList mStepLog;

    void openWith(KeyStyle style, const QList<RowValues> &items);
    void openWithPendingEdit(GameDatabase &db, const QString &classId);
};

void GameDatabaseTest::init()
{
    // Emplacing destroys the previous test's folder, so every test starts with an empty root and
    // settings file.
    mDir.emplace();
    mRoot = mDir->filePath(QStringLiteral("Mirserver"));
    mStore.emplace(mDir->filePath(QStringLiteral("settings.ini")));
    mSetup = TSetup();
    mStepLog.clear();
    // Three steps logged in call order. Tests compare the log with the expected order after an
    // open and expect it to be empty when nothing opens.
    mSteps = {[this] { mStepLog << QStringLiteral("layout"); }, [this] { mStepLog << QStringLiteral("suits"); },
              [this] { mStepLog << QStringLiteral("captions"); }};
}

void GameDatabaseTest::openWith(KeyStyle style, const QList<RowValues> &items)
{
    // makeServerRoot returns the path of the created database file, or an empty string on failure.
    mFile = test::makeServerRoot(mRoot, style);
    QVERIFY(!mFile.isEmpty());
    QString error;
    QVERIFY2(test::insertRows(mFile, QStringLiteral("item"), items, &error), qPrintable(error));
    // A single monster, so each test starts with one monster row; the monster insert test expects
    // two after its insert.
    QVERIFY(test::insertRows(mFile, QStringLiteral("monster"),
                             {{{QStringLiteral("ClassID"), QStringLiteral("200000")}, {QStringLiteral("Name"), QStringLiteral("鸡")}}}));
}

// 木剑 and 铁剑, with an edit of 铁剑 pending: a new name and ClassID `classId` ("0"
// repeats 木剑's, so the database refuses the post).
void GameDatabaseTest::openWithPendingEdit(GameDatabase &db, const QString &classId)
{
    // The UniqueBesideRowid style makes ClassID a separate unique column, so a repeated "0" is
    // refused by the database when the edit is posted.
    openWith(KeyStyle::UniqueBesideRowid, {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5)});
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    // Row 1 is the second sword. Column 3 is Name and column 0 is ClassID; both edits are left
    // unposted.
    items.setCurrentRow(1);
    QVERIFY(items.setText(3, QStringLiteral("精铁剑")));
    QVERIFY(items.setText(0, classId));
}

void GameDatabaseTest::opensOnlyWhenTheRootHoldsTheDatabase()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    QString typed;
    QList<GameDatabase::OpenResult> results;
    // Typing the root character by character: only the full path opens and is stored.
    for (QChar c : mRoot) {
        typed += c;
        results << db.OpenDatabase(typed, mSetup, *mStore, mSteps);
        if (typed != mRoot)
            QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), QString());
    }
    QCOMPARE(results.count(GameDatabase::OpenResult::Opened), 1);
    QCOMPARE(results.last(), GameDatabase::OpenResult::Opened);
    // A successful open sets Mode to 1.
    QCOMPARE(mSetup.Mode, 1);
    QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), mRoot);
    QCOMPARE(mStepLog, (QStringList{QStringLiteral("layout"), QStringLiteral("suits"), QStringLiteral("captions")}));
    QCOMPARE(db.UniStdItems().recordCount(), 1);
    QCOMPARE(db.UniMonster1().recordCount(), 1);
    QCOMPARE(db.UniStdItems().columnCount(), 56);

    // A folder without the database (a root on its way, typed key by key) keeps the views on
    // the open database, and Path.
    QCOMPARE(db.OpenDatabase(mDir->path(), mSetup, *mStore, mSteps), GameDatabase::OpenResult::NoDatabase);
    QVERIFY(db.UniStdItems().isOpen() && db.UniMonster().isOpen() && db.UniMagic().isOpen());
    QCOMPARE(db.UniStdItems().recordCount(), 1);
    QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), mRoot);
    QCOMPARE(db.OpenDatabase(QString(), mSetup, *mStore, mSteps), GameDatabase::OpenResult::EmptyRoot);
}

void GameDatabaseTest::databaseLinkedOutOfTheRootIsRefused_data()
{
    QTest::addColumn<QString>("linked"); // below the root, moved outside and linked back
    QTest::newRow("database file") << QStringLiteral("Mud2/DB/DataTable_HeroDB.db");
    QTest::newRow("database folder") << QStringLiteral("Mud2/DB");
}

// The database found below the root is the server's own; one chosen by hand is the user's.
void GameDatabaseTest::databaseLinkedOutOfTheRootIsRefused()
{
#ifdef Q_OS_WIN
    // Creating symbolic links on Windows needs rights the test may not have.
    QSKIP("symbolic links need rights on Windows");
#endif
    QFETCH(QString, linked);
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    // Moves the database file or its folder outside the root and links it back. The database path
    // under the root then leads elsewhere, and OpenDatabase refuses it with that path in the
    // error.
    const QString inside = QDir(mRoot).filePath(linked);
    const QString outside = mDir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().rename(inside, outside));
    QVERIFY(QFile::link(outside, inside));

    GameDatabase db;
    QString error;
    QCOMPARE(db.OpenDatabase(mRoot, mSetup, *mStore, mSteps, &error), GameDatabase::OpenResult::Refused);
    QCOMPARE(error, QDir::toNativeSeparators(ServerLayout(mRoot).database()) + QStringLiteral("：路径通向服务器目录之外"));
    // A refused root opens no view or connection, stores no Path and runs no open step.
    QVERIFY(!db.UniStdItems().isOpen() && !db.connection().isOpen());
    QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), QString());
    QVERIFY(mStepLog.isEmpty());

    // The same file chosen by hand through openChosenFile is opened.
    QVERIFY(db.openChosenFile(ServerLayout(mRoot).database(), mSteps, &error));
    QCOMPARE(db.UniStdItems().recordCount(), 1);
}

// The root written as a share's path ("//" before it; on Linux the same folder) is refused
// with the reason, like a root whose database leads out of it.
void GameDatabaseTest::networkRootIsRefused()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    QCOMPARE(db.OpenDatabase(mRoot, mSetup, *mStore, mSteps), GameDatabase::OpenResult::Opened);
    // Drops the text before the first '/' and prefixes "//". For example, "/tmp/d/Mirserver"
    // becomes "//tmp/d/Mirserver", which names a share.
    const QString share = QStringLiteral("//") + QDir::fromNativeSeparators(mRoot).section(u'/', 1);
    QString error;
    QCOMPARE(db.OpenDatabase(share, mSetup, *mStore, mSteps, &error), GameDatabase::OpenResult::Refused);
    QCOMPARE(error, serverRootRefusal(share));
    QVERIFY2(error.contains(QStringLiteral("网络路径")), qPrintable(error));
    // The database open before stays open: a refused root opens nothing and closes nothing.
    QVERIFY(db.UniStdItems().isOpen() && db.UniMonster().isOpen() && db.UniMagic().isOpen());
    QCOMPARE(db.connection().file(), mFile);
    QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), mRoot);
}

void GameDatabaseTest::choosingTheOpenFileAgainDoesNothing()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    QCOMPARE(db.OpenDatabase(mRoot, mSetup, *mStore, mSteps), GameDatabase::OpenResult::Opened);
    mStepLog.clear();
    // Any reopen of the item view would emit columnsReset, so a count of zero shows nothing was
    // reopened.
    QSignalSpy closed(&db.UniStdItems(), &RowSet::columnsReset);
    QVERIFY(!db.openChosenFile(mFile, mSteps));
    // Only the part below the root changes letter case. This spelling must also open nothing and
    // run no step.
    QVERIFY(!db.openChosenFile(mFile.toUpper().replace(mRoot.toUpper(), mRoot), mSteps));
    QCOMPARE(closed.count(), 0);
    QVERIFY(mStepLog.isEmpty());
}

void GameDatabaseTest::insertAppendsAtTheEndFromTheMiddle()
{
    openWith(KeyStyle::IntegerPrimaryKey,
             {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5), item(2, QStringLiteral("凌风"), 6)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    items.setCurrentRow(1);
    test::ScriptedPrompter prompter;
    QString error;
    // Insert pressed while row 1 is current still appends the new row at the end and writes it at
    // once, leaving the view in Browse.
    QVERIFY2(db.pressNavigator(GameTable::Item, NavigatorButton::Insert, {}, prompter, &error), qPrintable(error));
    QCOMPARE(items.recordCount(), 4);
    QCOMPARE(items.currentRow(), 3);
    QCOMPARE(items.state(), RowSet::State::Browse);
    // Written at once; ClassID as rowid was given by the database.
    QCOMPARE(items.text(3, 0), QStringLiteral("3"));
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT ClassID, Name FROM item ORDER BY ClassID")).size(), 4);
}

void GameDatabaseTest::insertIntoATableThatNeedsAKeyStaysInInsertMode()
{
    openWith(KeyStyle::UniqueBesideRowid, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    test::ScriptedPrompter prompter;
    QString error;
    // In the UniqueBesideRowid style the immediate write fails the NOT NULL constraint on ClassID.
    // The row set stays in Insert so a ClassID can be typed and posted.
    QVERIFY(!db.pressNavigator(GameTable::Item, NavigatorButton::Insert, {}, prompter, &error));
    QVERIFY(error.contains(QStringLiteral("NOT NULL constraint failed: item.ClassID")));
    RowSet &items = db.UniStdItems();
    QCOMPARE(items.state(), RowSet::State::Insert);
    QVERIFY(items.setText(0, QStringLiteral("7")));
    QVERIFY(items.setText(3, QStringLiteral("新物品")));
    QVERIFY(items.post());
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT Name FROM item WHERE ClassID=7")),
             QList<QStringList>{{QStringLiteral("新物品")}});
}

void GameDatabaseTest::deletesSelectedRowsOrTheCurrentOne_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    // With rows 0, 2 and 4 selected, those rows (a, c and e) go and the current row 1 stays. With
    // none selected, only current row 3 (d) is deleted.
    QTest::newRow("three-selected") << QList<int>{0, 2, 4} << 1 << QStringList{QStringLiteral("b"), QStringLiteral("d")};
    QTest::newRow("none-selected") << QList<int>{} << 3 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")};
}

void GameDatabaseTest::deletesSelectedRowsOrTheCurrentOne()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    openWith(KeyStyle::UniqueBesideRowid, letteredItems());
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    db.UniStdItems().setCurrentRow(current);
    test::ScriptedPrompter prompter;
    // The first prompt is answered No. The second press has no queued answer, and the checked
    // names show that the delete then goes ahead.
    prompter.queueAnswers({false});
    QVERIFY(db.pressNavigator(GameTable::Item, NavigatorButton::Delete, selected, prompter));
    QCOMPARE(db.UniStdItems().recordCount(), 5); // No keeps every row
    QVERIFY(db.pressNavigator(GameTable::Item, NavigatorButton::Delete, selected, prompter));
    QCOMPARE(prompter.shown().size(), 2);
    QCOMPARE(prompter.shown().first().text,
             QStringLiteral("批量删除需整行选择，否则仅删除单行数据\r\n是否继续删除选中的数据? "));
    QCOMPARE(prompter.shown().first().caption, QStringLiteral(" 删除数据"));
    QCOMPARE(itemNames(mFile), left);
    QCOMPARE(db.UniStdItems().recordCount(), left.size());
}

void GameDatabaseTest::repeatedClassIdStaysInEditModeWithTheReason_data()
{
    QTest::addColumn<int>("style");
    // The enum is carried as an int and cast back with KeyStyle(style) in the test.
    QTest::newRow("integer-primary-key") << int(KeyStyle::IntegerPrimaryKey);
    QTest::newRow("unique-beside-rowid") << int(KeyStyle::UniqueBesideRowid);
}

void GameDatabaseTest::repeatedClassIdStaysInEditModeWithTheReason()
{
    QFETCH(int, style);
    openWith(KeyStyle(style), {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    items.setCurrentRow(1);
    // ClassID 0 repeats row 0's key, so the post is refused and the row set stays in Edit.
    QVERIFY(items.setText(0, QStringLiteral("0")));
    QString refused;
    QVERIFY(!items.post(&refused));
    QCOMPARE(refused, QStringLiteral("UNIQUE constraint failed: item.ClassID"));
    QCOMPARE(items.state(), RowSet::State::Edit);
    QString error;
    // Moving would post the same refused edit again, so the move fails and the current row stays
    // 1.
    QVERIFY(!items.setCurrentRow(0, &error)); // moving would post again and fail
    QCOMPARE(items.currentRow(), 1);
    QVERIFY(items.setText(0, QStringLiteral("9")));
    QVERIFY(items.post());
    QCOMPARE(items.text(1, 0), QStringLiteral("9"));
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT Name FROM item WHERE ClassID=9")),
             QList<QStringList>{{QStringLiteral("铁剑")}});
    // The row is still found by later posts after its key changed.
    QVERIFY(items.setText(3, QStringLiteral("精铁剑")));
    QVERIFY(items.post());
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT Name FROM item WHERE ClassID=9")),
             QList<QStringList>{{QStringLiteral("精铁剑")}});
}

void GameDatabaseTest::refusesTextThatTheColumnTypeCannotTake()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    // The lower-case "stdmode" finds the StdMode column, so the column lookup ignores letter case.
    const int stdMode = items.columnIndex(QStringLiteral("stdmode"));
    const int incExp = items.columnIndex(QStringLiteral("IncExp"));
    QString error;
    // A text the type cannot take is refused before any edit begins, so the view stays in Browse.
    QVERIFY(!items.setText(stdMode, QStringLiteral("abc"), &error));
    QVERIFY(error.contains(QStringLiteral("StdMode")));
    QCOMPARE(items.state(), RowSet::State::Browse);
    QVERIFY(!items.setText(stdMode, QStringLiteral("1.5")));
    QVERIFY(items.setText(incExp, QStringLiteral("1.5")));
    QVERIFY(items.setText(3, QStringLiteral("12abc"))); // text columns take anything
    QVERIFY(items.post());
    // typeof shows that IncExp is stored as a real and the name as the text typed.
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT typeof(IncExp), IncExp, Name FROM item")),
             (QList<QStringList>{{QStringLiteral("real"), QStringLiteral("1.5"), QStringLiteral("12abc")}}));
}

void GameDatabaseTest::editWritesOneRowAndKeepsTypes()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    const int stdMode = items.columnIndex(QStringLiteral("StdMode"));
    // " 6 " is trimmed and stored as integer 6. Moving to row 1 posts it, and row 1 keeps its 5.
    QVERIFY(items.setText(stdMode, QStringLiteral(" 6 ")));
    QVERIFY(items.setCurrentRow(1)); // moving posts
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT typeof(StdMode), StdMode FROM item ORDER BY ClassID")),
             (QList<QStringList>{{QStringLiteral("integer"), QStringLiteral("6")},
                                 {QStringLiteral("integer"), QStringLiteral("5")}}));
    // Cancelling an unposted edit that cleared StdMode restores the value read from the file.
    QVERIFY(items.setText(stdMode, QString()));
    items.cancel();
    QCOMPARE(items.text(1, stdMode), QStringLiteral("5"));
}

void GameDatabaseTest::categoriesFilterTheItemView_data()
{
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QStringList>("shown");
    // Each caption is toggled in turn and the filter is applied after each toggle. Weapon and
    // helmet together show StdMode 5, 6 and 15. Toggling both twice leaves nothing checked, and
    // all six rows show.
    QTest::newRow("weapon-then-helmet") << QStringList{QStringLiteral("武器"), QStringLiteral("头盔")}
                                        << QStringList{QStringLiteral("剑"), QStringLiteral("杖"), QStringLiteral("盔")};
    QTest::newRow("both-unchecked") << QStringList{QStringLiteral("武器"), QStringLiteral("头盔"), QStringLiteral("武器"), QStringLiteral("头盔")}
                                    << QStringList{QStringLiteral("剑"), QStringLiteral("杖"), QStringLiteral("盔"), QStringLiteral("肉"), QStringLiteral("矿"), QStringLiteral("石")};
    QTest::newRow("food-with-sundries-once") << QStringList{QStringLiteral("食物"), QStringLiteral("杂物")}
                                             << QStringList{QStringLiteral("肉"), QStringLiteral("矿")};
    // The sixth item has StdMode 7 and Shape 2; it alone passes this category.
    QTest::newRow("blood-stone-shape-range") << QStringList{QStringLiteral("气血石")} << QStringList{QStringLiteral("石")};
}

void GameDatabaseTest::categoriesFilterTheItemView()
{
    QFETCH(QStringList, checks);
    QFETCH(QStringList, shown);
    openWith(KeyStyle::IntegerPrimaryKey,
             {item(0, QStringLiteral("剑"), 5), item(1, QStringLiteral("杖"), 6), item(2, QStringLiteral("盔"), 15),
              item(3, QStringLiteral("肉"), 1), item(4, QStringLiteral("矿"), 41), item(5, QStringLiteral("石"), 7, 2)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    ItemCategoryFilters filters;
    for (const QString &caption : checks) {
        filters.toggle(caption);
        FieldSeach(db.UniStdItems(), filters, mSetup);
    }
    QStringList names;
    for (int r = 0; r < db.UniStdItems().recordCount(); ++r)
        names << db.UniStdItems().text(r, 3);
    QCOMPARE(names, shown);
    // 显示全部
    filters.clear();
    FieldSeach(db.UniStdItems(), filters, mSetup);
    QCOMPARE(mSetup.FieldSeach, QString());
    QCOMPARE(db.UniStdItems().recordCount(), 6);
}

void GameDatabaseTest::searchShowsRowsContainingTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<int>("count");
    QTest::newRow("chinese") << QStringLiteral("剑") << QList<int>{} << 2;
    // Matches ClassName "Item_1" despite the different letter case.
    QTest::newRow("ascii-any-case") << QStringLiteral("item_1") << QList<int>{} << 1;
    // "5" is found in StdMode 5 of the two swords and in 15 of the third row, giving 3 rows.
    QTest::newRow("number-in-any-cell") << QStringLiteral("5") << QList<int>{} << 3;
    // With columns {3, 4} given, no row matches "item_", although every ClassName holds it.
    QTest::newRow("hidden-columns-not-searched") << QStringLiteral("item_") << QList<int>{3, 4} << 0;
    // Letter case is ignored beyond ASCII too: "ÄX" matches "äx盔".
    QTest::newRow("non-ascii-case") << QStringLiteral("ÄX") << QList<int>{} << 1;
    QTest::newRow("empty-shows-all") << QString() << QList<int>{} << 3;
}

void GameDatabaseTest::searchShowsRowsContainingTheText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, columns);
    QFETCH(int, count);
    openWith(KeyStyle::IntegerPrimaryKey,
             {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5), item(2, QStringLiteral("äx盔"), 15)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    db.UniStdItems().setSearch(text, columns);
    QCOMPARE(db.UniStdItems().recordCount(), count);
    QCOMPARE(db.UniStdItems().searchText(), text);
}

void GameDatabaseTest::monsterNavigatorRereadsTheDropList()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(0, QStringLiteral("木剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    test::ScriptedPrompter prompter;
    // Across the Insert and the Cancel pressed on the monster table, the signal fires once.
    QSignalSpy reread(&db, &GameDatabase::monsterListReread);
    QVERIFY(db.pressNavigator(GameTable::Monster, NavigatorButton::Insert, {}, prompter));
    // The monster inserted through the navigator shows up in UniMonster1.
    QCOMPARE(db.UniMonster1().recordCount(), 2);
    QVERIFY(db.pressNavigator(GameTable::Monster, NavigatorButton::Cancel, {}, prompter));
    QCOMPARE(reread.count(), 1);
}

void GameDatabaseTest::filterAndSearchPostThePendingEditFirst()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(1, QStringLiteral("剑"), 5), item(2, QStringLiteral("盔"), 15)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    ItemCategoryFilters filters;
    filters.toggle(QStringLiteral("武器"));
    filters.toggle(QStringLiteral("头盔"));
    QVERIFY(FieldSeach(items, filters, mSetup));
    // The edit to row 0 is left pending. The next toggle drops weapons, and the edit is posted
    // before the view is reread without the sword.
    QVERIFY(items.setText(3, QStringLiteral("剑+1"))); // row 0, not posted yet
    filters.toggle(QStringLiteral("武器"));
    QVERIFY(FieldSeach(items, filters, mSetup));     // the sword leaves the view
    QCOMPARE(items.state(), RowSet::State::Browse);
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT ClassID, Name FROM item ORDER BY ClassID")),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("剑+1")}, {QStringLiteral("2"), QStringLiteral("盔")}}));
    QVERIFY(items.setText(3, QStringLiteral("盔+1")));
    // Searching posts the pending helmet edit first, even though "x" matches no row.
    QVERIFY(items.setSearch(QStringLiteral("x")));
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT Name FROM item WHERE ClassID=2")),
             QList<QStringList>{{QStringLiteral("盔+1")}});
}

void GameDatabaseTest::refusedEditBlocksFilterAndSearch()
{
    openWith(KeyStyle::UniqueBesideRowid, {item(1, QStringLiteral("剑"), 5), item(2, QStringLiteral("盔"), 15)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    // ClassID 2 repeats the second row's key, so any post of this edit is refused.
    QVERIFY(items.setText(0, QStringLiteral("2"))); // repeats a ClassID: the post will be refused
    QString error;
    ItemCategoryFilters filters;
    filters.toggle(QStringLiteral("头盔"));
    // The filter fails with the post's reason. The rows, the current row and the edit stay, and
    // mSetup.FieldSeach is not recorded.
    QVERIFY(!FieldSeach(items, filters, mSetup, &error));
    QCOMPARE(error, QStringLiteral("UNIQUE constraint failed: item.ClassID"));
    QVERIFY(!items.setSearch(QStringLiteral("盔"), {}, &error));
    QCOMPARE(items.recordCount(), 2);
    QCOMPARE(items.currentRow(), 0);
    QCOMPARE(items.state(), RowSet::State::Edit);
    QCOMPARE(mSetup.FieldSeach, QString());
    items.cancel();
    // A new row the database refuses blocks them too, and the view still reads its rows.
    test::ScriptedPrompter prompter;
    QVERIFY(!db.pressNavigator(GameTable::Item, NavigatorButton::Insert, {}, prompter));
    QVERIFY(!items.setSearch(QStringLiteral("盔"), {}, &error));
    // The refused new row is still in the view, giving three rows, and the rows read before stay
    // readable.
    QCOMPARE(items.recordCount(), 3);
    QCOMPARE(items.text(1, 3), QStringLiteral("盔"));
}

void GameDatabaseTest::failedRefreshKeepsTheRows()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(1, QStringLiteral("剑"), 5), item(2, QStringLiteral("盔"), 15)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    {
        // The second connection is scoped so it is closed before the refresh tries to read the
        // dropped table.
        SqliteConnection other;
        QVERIFY(other.open(mFile));
        QVERIFY(other.exec(QStringLiteral("DROP TABLE item")));
    }
    QString error;
    // The failed refresh returns the reason and keeps the two rows already read.
    QVERIFY(!db.UniStdItems().refresh(&error));
    QVERIFY(error.contains(QStringLiteral("item")));
    QCOMPARE(db.UniStdItems().recordCount(), 2);
    QCOMPARE(db.UniStdItems().text(1, 3), QStringLiteral("盔"));
}

void GameDatabaseTest::filterThatNoLongerFitsIsDropped()
{
    openWith(KeyStyle::IntegerPrimaryKey, {item(1, QStringLiteral("剑"), 5), item(2, QStringLiteral("盔"), 15)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    ItemCategoryFilters filters;
    filters.toggle(QStringLiteral("武器"));
    QVERIFY(FieldSeach(db.UniStdItems(), filters, mSetup));
    QCOMPARE(db.UniStdItems().recordCount(), 1);
    // Another database whose item table has no StdMode column.
    QTemporaryDir other;
    const QString file = test::makeDatabase(other.filePath(QStringLiteral("x.db")),
                                            kOtherLayout + QStringLiteral("INSERT INTO item VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
    // Opening a file whose item table lacks StdMode drops the weapon filter instead of failing, so
    // all three rows show; Name is column 1 there.
    QVERIFY(db.openChosenFile(file, mSteps));
    QCOMPARE(db.UniStdItems().recordCount(), 3);
    QCOMPARE(db.UniStdItems().text(2, 1), QStringLiteral("c"));
}

void GameDatabaseTest::emptyRootStillStartsTheRun()
{
    GameDatabase db;
    QCOMPARE(db.OpenDatabase(QString(), mSetup, *mStore, mSteps), GameDatabase::OpenResult::EmptyRoot);
    // Even an empty root sets Mode to 1.
    QCOMPARE(mSetup.Mode, 1); // later root changes are followed
}

void GameDatabaseTest::reopeningPostsThePendingEditFirst_data()
{
    QTest::addColumn<bool>("chosenFile");
    QTest::addColumn<QString>("classId"); // "0" repeats the other row's ClassID
    QTest::addColumn<bool>("reopened");
    QTest::newRow("root-change") << false << QStringLiteral("5") << true;
    QTest::newRow("root-change-refused") << false << QStringLiteral("0") << false;
    QTest::newRow("chosen-file") << true << QStringLiteral("5") << true;
    QTest::newRow("chosen-file-refused") << true << QStringLiteral("0") << false;
}

void GameDatabaseTest::reopeningPostsThePendingEditFirst()
{
    QFETCH(bool, chosenFile);
    QFETCH(QString, classId);
    QFETCH(bool, reopened);
    GameDatabase db;
    openWithPendingEdit(db, classId);
    RowSet &items = db.UniStdItems();
    QTemporaryDir other;
    QString error;
    bool done = false;
    if (chosenFile) {
        // The chosen file uses the other layout; a root change copies the database under a new
        // root. With classId "0" the pending edit's post is refused, and neither reopens.
        done = db.openChosenFile(test::makeDatabase(other.filePath(QStringLiteral("other.db")), kOtherLayout), mSteps, &error);
    } else {
        QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("Mud2/DB"))));
        QVERIFY(QFile::copy(mFile, ServerLayout(other.path()).database()));
        done = db.OpenDatabase(other.path(), mSetup, *mStore, mSteps, &error) == GameDatabase::OpenResult::Opened;
    }
    QCOMPARE(done, reopened);
    if (reopened) {
        QCOMPARE(itemNames(mFile).last(), QStringLiteral("精铁剑"));
        return;
    }
    // Refused: the views stay on the old file with the edit, and the reason is given.
    QCOMPARE(itemNames(mFile).last(), QStringLiteral("铁剑"));
    QVERIFY2(error.contains(QStringLiteral("UNIQUE constraint failed: item.ClassID")), qPrintable(error));
    QCOMPARE(db.connection().file(), mFile);
    QCOMPARE(items.state(), RowSet::State::Edit);
    QCOMPARE(items.text(1, 3), QStringLiteral("精铁剑"));
    QCOMPARE(mStore->RegReadString(settingsKey(), QStringLiteral("Path"), QString()), mRoot);
}

void GameDatabaseTest::closingPostsOrAsksToDiscard_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("posted") << QStringLiteral("5") << QList<bool>{} << true << QStringLiteral("精铁剑");
    QTest::newRow("refused-keep") << QStringLiteral("0") << QList<bool>{false} << false << QStringLiteral("铁剑");
    QTest::newRow("refused-discard") << QStringLiteral("0") << QList<bool>{true} << true << QStringLiteral("铁剑");
}

void GameDatabaseTest::closingPostsOrAsksToDiscard()
{
    QFETCH(QString, classId);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    GameDatabase db;
    openWithPendingEdit(db, classId);
    RowSet &items = db.UniStdItems();
    // The monster edit is posted in every row of the data table, including when the item edit is
    // refused and kept.
    QVERIFY(db.UniMonster().setText(3, QStringLiteral("大鸡"))); // a second view with an edit that posts
    test::ScriptedPrompter prompter;
    for (bool answer : answers)
        prompter.queueAnswers({answer});
    QCOMPARE(db.settleEditsBeforeClose(prompter), closes);
    // A prompt is shown only when the item edit's post is refused; the posted case closes without
    // asking.
    QCOMPARE(prompter.shown().size(), answers.size());
    if (!answers.isEmpty()) {
        QCOMPARE(prompter.shown().first().text,
                 QStringLiteral("数据修改无法保存：UNIQUE constraint failed: item.ClassID\r\n是否放弃修改并关闭程序"));
        QCOMPARE(prompter.shown().first().caption, QStringLiteral("提示"));
        QCOMPARE(prompter.shown().first().icon, Prompter::Icon::Question);
    }
    // Discarding ends the edit without writing it, so the file keeps the old name; keeping leaves
    // the view editing.
    QCOMPARE(items.isEditing(), !closes);
    QCOMPARE(itemNames(mFile).last(), stored);
    QCOMPARE(test::selectAll(mFile, QStringLiteral("SELECT Name FROM monster")).first().first(), QStringLiteral("大鸡"));
}

void GameDatabaseTest::deleteKeepsTheEditOfARowThatStays_data()
{
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("classId"); // "0" repeats a ClassID that stays
    QTest::addColumn<QStringList>("left");
    // Row 2's edit with ClassID 22 posts, and then d at row 3 is deleted. With "0" on row 2 the
    // post is refused and nothing is deleted. When row 3 itself holds the refused edit, that row
    // is deleted along with its unposted edit.
    QTest::newRow("edit-posted") << 2 << QStringLiteral("22") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c!"), QStringLiteral("e")};
    QTest::newRow("edit-refused-nothing-deleted") << 2 << QStringLiteral("0") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    QTest::newRow("edited-row-deleted") << 3 << QStringLiteral("0") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")};
}

void GameDatabaseTest::deleteKeepsTheEditOfARowThatStays()
{
    QFETCH(int, edited);
    QFETCH(QString, classId);
    QFETCH(QStringList, left);
    openWith(KeyStyle::UniqueBesideRowid, letteredItems());
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    RowSet &items = db.UniStdItems();
    items.setCurrentRow(edited);
    QVERIFY(items.setText(3, items.text(edited, 3) + u'!'));
    QVERIFY(items.setText(0, classId));
    test::ScriptedPrompter prompter;
    QString error;
    const bool deleted = db.pressNavigator(GameTable::Item, NavigatorButton::Delete, {3}, prompter, &error);
    QCOMPARE(itemNames(mFile), left);
    QCOMPARE(items.recordCount(), left.size());
    // The delete succeeds exactly when four names remain.
    QCOMPARE(deleted, left.size() == 4);
    if (!deleted) {
        QVERIFY2(error.contains(QStringLiteral("UNIQUE constraint failed: item.ClassID")), qPrintable(error));
        QCOMPARE(items.state(), RowSet::State::Edit);
    }
}

void GameDatabaseTest::insertBlockedByARefusedEditSaysWhy()
{
    openWith(KeyStyle::UniqueBesideRowid, {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("铁剑"), 5)});
    GameDatabase db;
    db.OpenDatabase(mRoot, mSetup, *mStore, mSteps);
    test::ScriptedPrompter prompter;
    for (int current : {0, 1}) { // a move to the last row first, or already on it
        RowSet &items = db.UniStdItems();
        // Cancel clears the edit left pending by the previous pass.
        items.cancel();
        items.setCurrentRow(current);
        // Row 0 takes ClassID 1 and row 1 takes ClassID 0, each repeating the other row's key.
        // Insert must post that edit first, fail with the reason, and add no row.
        QVERIFY(items.setText(0, QString::number(1 - current)));
        QString error;
        QVERIFY(!db.pressNavigator(GameTable::Item, NavigatorButton::Insert, {}, prompter, &error));
        QVERIFY2(error.contains(QStringLiteral("UNIQUE constraint failed: item.ClassID")), qPrintable(error));
        QCOMPARE(items.recordCount(), 2);
        QCOMPARE(items.currentRow(), current);
    }
}

QTEST_GUILESS_MAIN(GameDatabaseTest)
#include "tst_gamedatabase.moc"
