/*
 * Checks monsterNames, which lists the monster names of a RowSet chosen by MonsterRows: the rows
 * shown under the current search, the rows the list holds, or the rows read again from the table.
 * A data-driven test opens a three-row monster table through OpenTable, sets a search and may pass
 * a set of marked bookmarks, then compares the names. Two further tests cover a row added to the
 * file after the list was read, and a RowSet that was never opened.
 */
#include "droprates/monsternames.h"
#include "fixtures/opentable.h"

#include <QTest>

using namespace selvin;
using selvin::test::OpenTable;

// Lets MonsterRows be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(selvin::MonsterRows)

namespace {

// Turns an empty optional into a one-entry list, so a failed lookup shows up plainly in QCOMPARE
// output instead of looking like an empty result.
QStringList namesOrNone(const std::optional<QStringList> &names)
{
    return names.value_or(QStringList{QStringLiteral("<none>")});
}

} // namespace

class MonsterNamesTest : public QObject {
    Q_OBJECT
private slots:
    void namesOfTheRowsAsked_data();
    void namesOfTheRowsAsked();
    void tableRowsAreReadAgain();
    void closedListGivesNoNames();
};

void MonsterNamesTest::namesOfTheRowsAsked_data()
{
    QTest::addColumn<MonsterRows>("which");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("onlyMarked");
    QTest::addColumn<QStringList>("names");
    const QStringList all{QStringLiteral("Orc"), QStringLiteral("Bat"), QStringLiteral("Orc Lord")};
    QTest::newRow("shown, no search") << MonsterRows::Shown << QString() << false << all;
    QTest::newRow("shown under a search") << MonsterRows::Shown << QStringLiteral("orc") << false
                                          << QStringList{QStringLiteral("Orc"), QStringLiteral("Orc Lord")};
    QTest::newRow("held under a search") << MonsterRows::Held << QStringLiteral("orc") << false << all;
    // Held ignores the search, and the marked set narrows the result to Bat, even though the
    // search for lord would hide it.
    QTest::newRow("held, marked ones hidden by the search")
        << MonsterRows::Held << QStringLiteral("lord") << true << QStringList{QStringLiteral("Bat")};
    // InTable ignores the search as well: searching for bat still yields all three names.
    QTest::newRow("in table under a search") << MonsterRows::InTable << QStringLiteral("bat") << false << all;
}

void MonsterNamesTest::namesOfTheRowsAsked()
{
    QFETCH(MonsterRows, which);
    QFETCH(QString, search);
    QFETCH(bool, onlyMarked);
    QFETCH(QStringList, names);
    OpenTable t;
    QVERIFY(t.open(GameTable::Monster, {{{QStringLiteral("Name"), QStringLiteral("Orc")}},
                                        {{QStringLiteral("Name"), QStringLiteral("Bat")}},
                                        {{QStringLiteral("Name"), QStringLiteral("Orc Lord")}}}));
    const QSet<RowSet::Bookmark> marked{t.view.bookmarkOf(1)}; // Bat
    QVERIFY(t.view.setSearch(search));
    QCOMPARE(namesOrNone(monsterNames(t.view, which, onlyMarked ? &marked : nullptr)), names);
}

// Deleting orphan files asks the database, not the list: a monster another program added
// since the list was read keeps its file.
void MonsterNamesTest::tableRowsAreReadAgain()
{
    OpenTable t;
    QVERIFY(t.open(GameTable::Monster, {{{QStringLiteral("Name"), QStringLiteral("Orc")}}}));
    QVERIFY(test::insertRows(t.file, QStringLiteral("monster"), {{{QStringLiteral("Name"), QStringLiteral("Bat")}}}));
    QCOMPARE(namesOrNone(monsterNames(t.view, MonsterRows::Held)), QStringList{QStringLiteral("Orc")});
    QCOMPARE(namesOrNone(monsterNames(t.view, MonsterRows::InTable)), (QStringList{QStringLiteral("Orc"), QStringLiteral("Bat")}));
}

void MonsterNamesTest::closedListGivesNoNames()
{
    RowSet closed;
    QString reason;
    for (MonsterRows which : {MonsterRows::Shown, MonsterRows::Held, MonsterRows::InTable}) {
        // A RowSet that was never opened gives no names for any of the three choices, and each
        // failure fills in the reason.
        QVERIFY(!monsterNames(closed, which, nullptr, &reason));
        QVERIFY(!reason.isEmpty());
    }
}

QTEST_GUILESS_MAIN(MonsterNamesTest)
#include "tst_monsternames.moc"
