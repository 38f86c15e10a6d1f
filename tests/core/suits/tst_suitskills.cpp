/*
 * Tests the suit skill path: a skill catalogue filled from a database skill table, a suit's skill
 * text of comma-separated readings joined by '|' loaded into a RowSet, and that RowSet written
 * back through SuitEdits into the Skills column of the suit table. Each test starts from init,
 * which rebuilds a one-row suit table, resets the TSuite and clears the scripted prompter.
 * SuitEdits ties mSuits and mSuite together, and isModified shows whether a store reached them.
 * The add, delete and clear helpers change the RowSet and store the result in one call, and report
 * refusals through the prompter.
 */
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "fixtures/suitrows.h"
#include "suits/suitediting.h"
#include "suits/suitskills.h"
#include "suits/suittable.h"
#include "support/scriptedprompter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using namespace selvin::test;

class TestSuitSkills : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The suit table is rebuilt for every test, so text stored by one test never leaks into
        // the next.
        openSuitTable(mSuits);
        addSuitRow(mSuits, 0, QStringLiteral("套"));
        // The tests read stored text back from row 0, the only row, so the cursor is placed on it.
        mSuits.first();
        mSuite = TSuite{};
        mPrompter.clear();
    }

    void catalogFromSkillTable()
    {
        QTemporaryDir dir;
        // The rows include a negative id and a second row with id 3, which show which entries the
        // catalogue keeps.
        const QString file = makeDatabase(dir.filePath(QStringLiteral("g.db")),
                                          QStringLiteral("create table skill(SkillID integer, SkillName text);"
                                                         "insert into skill values(3,'火球'),(-1,'负'),(3,'重复'),(7,'雷电');"));
        QVERIFY(!file.isEmpty());
        SqliteConnection db;
        QVERIFY(db.open(file));
        SkillCatalog catalog;
        QVERIFY(FillSkillCatalog(db, catalog));
        // Only ids 3 and 7 survive: -1 is dropped and the repeated 3 keeps its first name, 火球, not
        // 重复.
        QCOMPARE(catalog.keys(), (QList<qint32>{3, 7}));
        QCOMPARE(catalog.value(3).Name, QStringLiteral("火球"));
        QCOMPARE(suitSkillCaption(catalog, 7), QStringLiteral("雷电"));
        // An id the catalogue lacks is captioned by its own number, here "99".
        QCOMPARE(suitSkillCaption(catalog, 99), QStringLiteral("99"));
        QVERIFY(isUnknownSkill(catalog, 99));
    }

    void skillTextRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("empty") << QString() << 0 << QString() << true;
        QTest::newRow("two") << QStringLiteral("3,1,2,3|7,4,5,6") << 2 << QStringLiteral("3,1,2,3|7,4,5,6") << true;
        // An id the catalogue does not know stays as it was.
        QTest::newRow("unknown id kept") << QStringLiteral("3,1,2,3|999,4,5,6") << 2
                                         << QStringLiteral("3,1,2,3|999,4,5,6") << true;
        // Each reading keeps four numbers, so the fifth, 9, is gone from the stored text.
        QTest::newRow("extra numbers ignored") << QStringLiteral("3,1,2,3,9") << 1 << QStringLiteral("3,1,2,3") << true;
        // An emptied cell leaves two commas: the next reading lacks the last number.
        QTest::newRow("missing number") << QStringLiteral("3,1,2,3|7,,5,6") << 1 << QStringLiteral("3,1,2,3") << false;
        // A reading whose id is not a number yields no row at all and counts as malformed.
        QTest::newRow("not a number") << QStringLiteral("x,1,2,3") << 0 << QString() << false;
    }
    void skillTextRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QString, stored);
        QFETCH(bool, wellFormed);
        RowSet skills;
        QString error;
        QCOMPARE(LoadSuitSkills(skills, text, &error), wellFormed);
        // The error text is filled exactly when the load reports failure.
        QCOMPARE(error.isEmpty(), wellFormed);
        QCOMPARE(skills.recordCount(), rows);
        SuitEdits edits(mSuits, mSuite);
        // Storing still succeeds after a malformed load and writes the readings read before the
        // fault, as the "missing number" row shows.
        QVERIFY(StoreSuitSkills(skills, edits));
        QCOMPARE(mSuits.text(0, SuitColumn::Skills), stored);
        // The edit counts as a modification even where the stored text equals the input.
        QVERIFY(edits.isModified());
    }

    void addRulesAndMessages()
    {
        SuitEdits edits(mSuits, mSuite);
        RowSet skills;
        QVERIFY(LoadSuitSkills(skills, QStringLiteral("5,1,1,1")));
        // The id set is passed to AddSuitSkill alongside the rows and drives its duplicate check.
        QSet<qint32> present = suitSkillIds(skills);

        const auto add = [&](qint32 id, const QString &field = QStringLiteral("技能")) {
            // The three trailing numbers 2, 3, 4 become the reading "id,2,3,4", for example
            // "6,2,3,4".
            return AddSuitSkill(skills, present, SuitSkillChoice{field, id, 2, 3, 4}, edits, mPrompter);
        };
        // Id 5 is already present, so the dialog refuses it with the duplicate message.
        QVERIFY(!add(5));
        // A field holding only blanks counts as empty and is refused before the id is used.
        QVERIFY(!add(6, QStringLiteral("  ")));
        QCOMPARE(mPrompter.texts(),
                 (QStringList{QStringLiteral("该技能已添加，请不要重复添加！"), QStringLiteral("技能名称不能为空！")}));
        QCOMPARE(skills.recordCount(), 1);
        // Refused adds leave both the rows and the suit untouched.
        QVERIFY(!edits.isModified());

        QVERIFY(add(6));
        QCOMPARE(mSuits.text(0, SuitColumn::Skills), QStringLiteral("5,1,1,1|6,2,3,4"));
        QVERIFY(edits.isModified());
        // Eleven more ids, 7 to 17, bring the count from 2 to the limit of 13.
        for (qint32 id = 7; id < 18; ++id)
            QVERIFY(add(id));
        QCOMPARE(skills.recordCount(), 13);
        mPrompter.clear();
        QVERIFY(!add(100));
        QCOMPARE(mPrompter.texts(), QStringList{QStringLiteral("一个套装最多可添加13个技能！")});
        QCOMPARE(skills.recordCount(), 13);

        // Only the dialog counts: a row entered in the grid makes a 14th.
        skills.appendRowTexts({QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY(StoreSuitSkills(skills, edits));
        // Fourteen readings are joined by thirteen separators, so the grid row was stored past the
        // dialog's limit.
        QCOMPARE(mSuits.text(0, SuitColumn::Skills).count(QLatin1Char('|')), 13);
    }

    void deleteAndClear()
    {
        SuitEdits edits(mSuits, mSuite);
        RowSet skills;
        QVERIFY(LoadSuitSkills(skills, QStringLiteral("1,0,0,0|2,0,0,0|3,0,0,0")));
        // Deleting rows 0 and 2 leaves only the middle reading.
        QVERIFY(DeleteSuitSkills(skills, {0, 2}, edits));
        QCOMPARE(mSuits.text(0, SuitColumn::Skills), QStringLiteral("2,0,0,0"));
        QVERIFY(skills.setCurrentRow(0));
        // An empty row list deletes the current row, set to 0 just before.
        QVERIFY(DeleteSuitSkills(skills, {}, edits));
        QCOMPARE(mSuits.text(0, SuitColumn::Skills), QString());

        QVERIFY(LoadSuitSkills(skills, QStringLiteral("1,0,0,0|2,0,0,0")));
        // Clearing empties the rows and stores an empty skill text.
        QVERIFY(ClearSuitSkills(skills, edits));
        QCOMPARE(skills.recordCount(), 0);
        QCOMPARE(mSuits.text(0, SuitColumn::Skills), QString());
        QVERIFY(edits.isModified());
    }

private:
    // The suit table, rebuilt by init with one row.
    RowSet mSuits;
    TSuite mSuite;
    // Records each message the code under test shows, so tests can compare the texts.
    ScriptedPrompter mPrompter;
};

// Runs the tests with a core application object and no widgets.
QTEST_GUILESS_MAIN(TestSuitSkills)
#include "tst_suitskills.moc"
