#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"
#include "tables/duplicatefilter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

namespace {

test::RowValues item(int id, const QString &name, int stdMode = 5, int aniCount = 0)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("StdMode"), QString::number(stdMode)},
            {QStringLiteral("AniCount"), QString::number(aniCount)}};
}

test::RowValues skill(int id, int skillId, const QString &name, const QString &effect)
{
    return {{QStringLiteral("ClassID"), QString::number(id)},
            {QStringLiteral("SkillID"), QString::number(skillId)},
            {QStringLiteral("SkillName"), name},
            {QStringLiteral("Effect"), effect}};
}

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
};

void TestDuplicateFilter::conditionMatchesTheRepeatedValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("conditionColumn");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("item names, a quote doubled")
        << int(DuplicateMode::Item) << QStringList{QStringLiteral("Name")} << QString()
        << QStringList{QStringLiteral("Name='O''Neil'"), QStringLiteral("Name='木剑'")};
    QTest::newRow("double-click triggers")
        << int(DuplicateMode::Trigger) << QStringList() << QString()
        << QStringList{QStringLiteral("Anicount='7'")};
    QTest::newRow("skill names")
        << int(DuplicateMode::Skill) << QStringList{QStringLiteral("SkillName")} << QString()
        << QStringList{QStringLiteral("SkillName='火球术'")};
    QTest::newRow("custom skills only")
        << int(DuplicateMode::Skill) << QStringList{QStringLiteral("SkillID"), QStringLiteral("Effect")}
        << QStringLiteral("SkillID") << QStringList{QStringLiteral("SkillID='301'")};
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
    QCOMPARE(sortedTerms(condition), terms);
    QCOMPARE(condition.count(QStringLiteral(" or ")), qMax(0, int(terms.size()) - 1));
    QVERIFY(error.isEmpty());
}

void TestDuplicateFilter::refusedStatementGivesNoCondition()
{
    QTemporaryDir dir;
    const QString file = test::makeDatabase(dir.filePath(QStringLiteral("other.db")),
                                            QStringLiteral("CREATE TABLE skill (ClassID INTEGER PRIMARY KEY);"));
    SqliteConnection connection;
    QVERIFY(connection.open(file));
    QString error;
    QCOMPARE(DRTextSQL(connection, DuplicateMode::Skill, {QStringLiteral("SkillName")}, {}, &error), QString());
    QVERIFY(error.contains(QStringLiteral("SkillName")));
}

QTEST_GUILESS_MAIN(TestDuplicateFilter)
#include "tst_duplicatefilter.moc"
