/*
 * Checks the duplicate filter against temporary game databases. DRTextSQL is asked directly for
 * the condition that picks rows whose chosen values repeat, and pressDuplicateFilter is driven
 * through a DuplicateFilterButton over an open table view. The button's filtering flag decides
 * what the next press does: the first press sets the view's search aside and applies the
 * condition, and the next press lifts it and brings the search back. The cases cover quoting,
 * per-mode rules, refused statements, the humanoid monster choice, an item category replacing the
 * filter, and the order of progress reports and messages.
 */
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "fixtures/opentable.h"
#include "tables/duplicatefilter.h"
#include "tables/itemcategoryfilter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

// Row for the item table. StdMode defaults to 5 and AniCount to 0, so every item built without
// them shares both values; the cases that expect only names or AniCount to repeat rely on this.
test::RowValues item(int id, const QString &name, int stdMode = 5, int aniCount = 0)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("StdMode"), QString::number(stdMode)},
            {QStringLiteral("AniCount"), QString::number(aniCount)}};
}

// Row for the skill table. The SkillID and Effect pair is what the custom-skill row passes as its
// compared columns.
test::RowValues skill(int id, int skillId, const QString &name, const QString &effect)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("SkillID"), QString::number(skillId)},
            {QStringLiteral("SkillName"), name},
            {QStringLiteral("Effect"), effect}};
}

// Splits a condition into its " or " terms and sorts them, so the comparison does not depend on
// the order DRTextSQL writes them in. An empty condition gives an empty list.
QStringList sortedTerms(const QString &condition)
{
    QStringList terms = condition.split(QStringLiteral(" or "), Qt::SkipEmptyParts);
    terms.sort();
    return terms;
}

} // namespace

class TestDuplicateFilter : public QObject {
    Q_OBJECT

private slots:
    void conditionMatchesTheRepeatedValues_data();
    void conditionMatchesTheRepeatedValues();
    void refusedStatementGivesNoCondition();
    void buttonSetsTheSearchAsideAndBringsItBack();
    void humanoidChoiceAlwaysFilters();
    void nothingRepeatedLeavesTheButtonIdle();
    void categoryClickReplacesTheDuplicateFilter();
    void refusedStatementLeavesTheButtonFiltering();
    void progressRisesToItsEndBeforeAnyMessage_data();
    void progressRisesToItsEndBeforeAnyMessage();
};

// Each row gives the mode, the columns compared, the single column the condition is written on
// (only set in the custom-skill row), and the expected terms in sorted order.
void TestDuplicateFilter::conditionMatchesTheRepeatedValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("conditionColumn");
    QTest::addColumn<QStringList>("terms");
    // The doubled quote in O''Neil shows that values are escaped as SQL string literals.
    QTest::newRow("item names, a quote doubled")
        << int(DuplicateMode::Item) << QStringList{QStringLiteral("Name")} << QString()
        << QStringList{QStringLiteral("Name='O''Neil'"), QStringLiteral("Name='木剑'")};
    // AniCount 0 repeats across the first five items, yet it is not among the expected terms. 7 is
    // expected, from items 5 and 6. 3 repeats only on StdMode 31 items and is left out, as the
    // note above those rows says.
    QTest::newRow("double-click triggers")
        << int(DuplicateMode::Trigger) << QStringList() << QString()
        << QStringList{QStringLiteral("Anicount='7'")};
    QTest::newRow("skill names")
        << int(DuplicateMode::Skill) << QStringList{QStringLiteral("SkillName")} << QString()
        << QStringList{QStringLiteral("SkillName='火球术'")};
    // The pairs (150,5) and (301,6) both repeat, but only the one at 301 is expected. The
    // condition names SkillID alone, although both columns were compared.
    QTest::newRow("custom skills only")
        << int(DuplicateMode::Skill) << QStringList{QStringLiteral("SkillID"), QStringLiteral("Effect")}
        << QStringLiteral("SkillID") << QStringList{QStringLiteral("SkillID='301'")};
    // No monster rows are inserted, so nothing repeats and the condition is empty.
    QTest::newRow("no monsters, no condition")
        << int(DuplicateMode::Monster) << QStringList{QStringLiteral("Name")} << QString() << QStringList();
}

void TestDuplicateFilter::conditionMatchesTheRepeatedValues()
{
    QFETCH(int, mode);
    QFETCH(QStringList, columns);
    QFETCH(QString, conditionColumn);
    QFETCH(QStringList, terms);
    QTemporaryDir dir;
    const QString file = test::makeServerRoot(dir.path());
    QVERIFY(test::insertRows(file, QStringLiteral("item"),
                             {item(0, QStringLiteral("木剑")), item(1, QStringLiteral("木剑")),
                              item(2, QStringLiteral("O'Neil")), item(3, QStringLiteral("O'Neil")),
                              item(4, QStringLiteral("短剑")),
                              // 7 twice among triggers; 3 twice but StdMode 31 needs more than 3
                              item(5, QStringLiteral("甲"), 2, 7), item(6, QStringLiteral("乙"), 31, 7),
                              item(7, QStringLiteral("丙"), 31, 3), item(8, QStringLiteral("丁"), 31, 3)}));
    QVERIFY(test::insertRows(file, QStringLiteral("skill"),
                             {skill(100000, 1, QStringLiteral("火球术"), QStringLiteral("1")),
                              skill(100001, 2, QStringLiteral("火球术"), QStringLiteral("2")),
                              skill(100002, 150, QStringLiteral("甲"), QStringLiteral("5")),
                              skill(100003, 150, QStringLiteral("乙"), QStringLiteral("5")),
                              skill(100004, 301, QStringLiteral("丙"), QStringLiteral("6")),
                              skill(100005, 301, QStringLiteral("丁"), QStringLiteral("6"))}));
    SqliteConnection connection;
    QVERIFY(connection.open(file));
    QString error;
    const QString condition = DRTextSQL(connection, DuplicateMode(mode), columns, conditionColumn, &error);
    // Sorting checks the terms as a set, and counting separators checks that each pair of
    // neighbours is joined by exactly one " or ": two terms need one separator, one or zero terms
    // need none.
    QCOMPARE(sortedTerms(condition), terms);
    QCOMPARE(condition.count(QStringLiteral(" or ")), qMax(0, int(terms.size()) - 1));
    // An empty condition that comes from finding nothing is not an error.
    QVERIFY(error.isEmpty());
}

void TestDuplicateFilter::refusedStatementGivesNoCondition()
{
    QTemporaryDir dir;
    // This skill table has only ClassID, so a statement naming SkillName cannot be prepared.
    const QString file = test::makeDatabase(dir.filePath(QStringLiteral("other.db")),
                                            QStringLiteral("CREATE TABLE skill (ClassID INTEGER PRIMARY KEY);"));
    SqliteConnection connection;
    QVERIFY(connection.open(file));
    QString error;
    // The refusal yields an empty condition, and the error text names the missing column.
    QCOMPARE(DRTextSQL(connection, DuplicateMode::Skill, {QStringLiteral("SkillName")}, {}, &error), QString());
    QVERIFY(error.contains(QStringLiteral("SkillName")));
}

void TestDuplicateFilter::buttonSetsTheSearchAsideAndBringsItBack()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {item(0, QStringLiteral("木剑")), item(1, QStringLiteral("木剑")),
                                     item(2, QStringLiteral("O'Neil")), item(3, QStringLiteral("O'Neil")),
                                     item(4, QStringLiteral("短剑"))}));
    // Searching column 3 for 剑 leaves the two 木剑 rows and 短剑, so three records.
    QVERIFY(t.view.setSearch(QStringLiteral("剑"), {3}));
    QCOMPARE(t.view.recordCount(), 3);
    DuplicateFilterButton button;
    QString error;
    // On the first press the search is cleared before the condition applies, so the view holds
    // exactly the rows whose names repeat.
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter, &error);
    QVERIFY(button.filtering);
    QCOMPARE(duplicateButtonCaption(button.filtering), QStringLiteral("取消过滤"));
    QCOMPARE(t.view.searchText(), QString());
    QCOMPARE(t.view.recordCount(), 4); // both names that repeat, O'Neil's quote included
    // The second press restores both the search text and its column list, and leaves no filter
    // string behind.
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter, &error);
    QVERIFY(!button.filtering);
    QCOMPARE(duplicateButtonCaption(button.filtering), QStringLiteral("开始过滤"));
    QCOMPARE(t.view.searchText(), QStringLiteral("剑"));
    QCOMPARE(t.view.searchColumns(), QList<int>{3});
    QVERIFY(!t.view.isFiltered());
    QCOMPARE(t.view.filter(), QString());
    QCOMPARE(t.view.recordCount(), 3);
    QVERIFY(error.isEmpty());
    QVERIFY(t.prompter.shown().isEmpty());
}

void TestDuplicateFilter::humanoidChoiceAlwaysFilters()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Monster, {{{QStringLiteral("ClassID"), QStringLiteral("200000")},
                                         {QStringLiteral("Race"), QStringLiteral("10")}}}));
    DuplicateFilterButton button;
    // Monster choice 0 applies a fixed Race condition without looking for repeats. The button
    // therefore filters even though no row matches, and no message is shown.
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Monster, 0, t.prompter);
    QVERIFY(button.filtering);
    QCOMPARE(t.view.filter(), QStringLiteral("Race=60 or Race=61"));
    QCOMPARE(t.view.recordCount(), 0);
    QVERIFY(t.prompter.shown().isEmpty());
}

void TestDuplicateFilter::nothingRepeatedLeavesTheButtonIdle()
{
    test::OpenTable t;
    // Repeated pairs, but only below 201: no custom skill repeats.
    QVERIFY(t.open(GameTable::Skill, {skill(100000, 150, QStringLiteral("甲"), QStringLiteral("5")),
                                      skill(100001, 150, QStringLiteral("乙"), QStringLiteral("5"))}));
    QVERIFY(t.view.setSearch(QStringLiteral("甲")));
    DuplicateFilterButton button;
    // Choice 1 on the skill table compares custom skills. With none repeated, the button stays
    // idle and the one prompt appears.
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Skill, 1, t.prompter);
    QVERIFY(!button.filtering);
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("暂无重复数据！")});
    QCOMPARE(t.view.searchText(), QString()); // the search box stays empty
    QVERIFY(!t.view.isFiltered());
}

void TestDuplicateFilter::categoryClickReplacesTheDuplicateFilter()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {item(0, QStringLiteral("木剑"), 5), item(1, QStringLiteral("木剑"), 10),
                                     item(2, QStringLiteral("短剑"), 5)}));
    DuplicateFilterButton button;
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter);
    // The two 木剑 rows repeat and 短剑 does not.
    QCOMPARE(t.view.recordCount(), 2);
    ItemCategoryFilters categories;
    categories.toggle(QStringLiteral("武器"));
    // Applying the category replaces the view's filter: the second visible row is 短剑, which the
    // duplicate filter had hidden, yet the button still reports filtering.
    QVERIFY(FieldSeach(t.view, categories, t.setup));
    QCOMPARE(t.view.recordCount(), 2); // the weapons, not the repeated names
    QCOMPARE(t.view.text(1, t.view.columnIndex(QStringLiteral("Name"))), QStringLiteral("短剑"));
    QVERIFY(button.filtering);
    // Cancelling leaves the view unfiltered although a category is still checked.
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter);
    QVERIFY(!t.view.isFiltered());
    QCOMPARE(t.view.recordCount(), 3);
}

void TestDuplicateFilter::refusedStatementLeavesTheButtonFiltering()
{
    QTemporaryDir dir;
    const QString file = test::makeDatabase(dir.filePath(QStringLiteral("other.db")),
                                            QStringLiteral("CREATE TABLE skill (ClassID INTEGER PRIMARY KEY);"
                                                           "INSERT INTO skill VALUES (1);"));
    SqliteConnection connection;
    RowSet view;
    // A skill table lacking SkillName, opened directly so that the failure happens inside
    // pressDuplicateFilter.
    QVERIFY(connection.open(file) && view.openTable(connection, QStringLiteral("skill")));
    QVERIFY(view.setSearch(QStringLiteral("1")));
    test::ScriptedPrompter prompter;
    DuplicateFilterButton button;
    QString error;
    // Even with the statement refused, the button turns to filtering and the search is set aside,
    // so a second press is needed to get the search back.
    pressDuplicateFilter(button, view, connection, GameTable::Skill, 0, prompter, &error);
    QVERIFY(button.filtering);
    QVERIFY(error.contains(QStringLiteral("SkillName")));
    QCOMPARE(view.searchText(), QString());
    QVERIFY(!view.isFiltered());
    pressDuplicateFilter(button, view, connection, GameTable::Skill, 0, prompter, &error);
    QVERIFY(!button.filtering);
    QCOMPARE(view.searchText(), QStringLiteral("1"));
    QVERIFY(prompter.shown().isEmpty());
}

void TestDuplicateFilter::progressRisesToItsEndBeforeAnyMessage_data()
{
    QTest::addColumn<QString>("second"); // the name of the second item
    QTest::addColumn<bool>("lift");      // press again to lift the filter
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("duplicates shown") << QStringLiteral("木剑") << false << QStringList();
    QTest::newRow("filter lifted") << QStringLiteral("木剑") << true << QStringList();
    // A different second name leaves nothing repeated, so the only message is the nothing-repeated
    // prompt.
    QTest::newRow("nothing repeated") << QStringLiteral("短剑") << false << QStringList{QStringLiteral("暂无重复数据！")};
}

void TestDuplicateFilter::progressRisesToItsEndBeforeAnyMessage()
{
    QFETCH(QString, second);
    QFETCH(bool, lift);
    QFETCH(QStringList, messages);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {item(0, QStringLiteral("木剑")), item(1, second)}));
    DuplicateFilterButton button;
    // In the "filter lifted" row an earlier press turns filtering on, so the measured press is the
    // one that lifts it.
    if (lift)
        pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter);
    QList<std::pair<int, int>> calls;
    // Starts non-empty so that the check below fails if no report ever reaches done == total.
    QStringList messagesAtEnd{QStringLiteral("no end reported")};
    pressDuplicateFilter(button, t.view, t.connection, GameTable::Item, 0, t.prompter, nullptr,
                         [&](int done, int total) {
                             calls.append({done, total});
                             if (done == total)
                                 messagesAtEnd = t.prompter.texts();
                         });
    // Reports must start at 0, end at the total, keep one total throughout and rise strictly, so
    // at least a first and a last report are needed.
    QVERIFY(calls.size() >= 2);
    QCOMPARE(calls.first().first, 0);
    QCOMPARE(calls.last().first, calls.last().second);
    for (qsizetype i = 1; i < calls.size(); ++i) {
        QCOMPARE(calls.at(i).second, calls.first().second);
        QVERIFY(calls.at(i).first > calls.at(i - 1).first);
    }
    // No message may appear before progress reaches its end; any message comes after it.
    QCOMPARE(messagesAtEnd, QStringList());
    QCOMPARE(t.prompter.texts(), messages);
    // Both rows stay visible in every case: two repeated names, a lifted filter, or an idle button
    // over an unfiltered view.
    QCOMPARE(t.view.recordCount(), 2);
}

QTEST_GUILESS_MAIN(TestDuplicateFilter)
#include "tst_duplicatefilter.moc"
