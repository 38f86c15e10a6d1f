/*
 * Checks the field-caption dictionary of the item, monster and skill tables. captionEntries gives
 * each table's ordered list, captionMap the same entries keyed by column, and captionFor an
 * optional lookup. The tests check the entry counts, sample lookups including misses, the
 * "<caption>|<column>" form of every entry, agreement between list and map, and the position of
 * chosen skill entries.
 */
#include "db/fielddictionary.h"

#include <QTest>

using namespace selvin;
using namespace Qt::StringLiterals;

// Registers GameTable as a metatype, which QTest::addColumn needs to use it as a data column.
Q_DECLARE_METATYPE(selvin::GameTable)

class TestFieldDictionary : public QObject {
    Q_OBJECT

private slots:
    void entryCounts_data();
    void entryCounts();
    void captions_data();
    void captions();
    void lowerLineIsColumnName_data();
    void lowerLineIsColumnName();
    void skillListingOrder();
};

void TestFieldDictionary::entryCounts_data()
{
    QTest::addColumn<GameTable>("table");
    QTest::addColumn<int>("count");
    // Expected entry counts per table. The skill count of 67 is also why 66 is the last index
    // checked in skillListingOrder.
    QTest::newRow("item") << GameTable::Item << 56;
    QTest::newRow("monster") << GameTable::Monster << 50;
    QTest::newRow("skill") << GameTable::Skill << 67;
}

void TestFieldDictionary::entryCounts()
{
    QFETCH(GameTable, table);
    QFETCH(int, count);
    // The ordered list is counted first. The map count below must match it, so a duplicated column
    // key fails here.
    QCOMPARE(captionEntries(table).size(), count);
    // A repeated key would silently shrink the map.
    QCOMPARE(captionMap(table).size(), count);
}

void TestFieldDictionary::captions_data()
{
    QTest::addColumn<GameTable>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption"); // null: no entry

    QTest::newRow("item Name") << GameTable::Item << u"Name"_s << u"物品名称|Name"_s;
    QTest::newRow("item ClassID") << GameTable::Item << u"ClassID"_s << u"索引|ClassID"_s;
    // One of the two entries whose lower line is a shortened column name rather than the column
    // itself.
    QTest::newRow("item AuroraImgID") << GameTable::Item << u"AuroraImgID"_s << u"cui素材ID|AuroraImg"_s;
    QTest::newRow("item IncHP") << GameTable::Item << u"IncHP"_s << u"+HP血量|IncHP"_s;
    QTest::newRow("item Desc") << GameTable::Item << u"Desc"_s << u"本地描述|Desc"_s;
    QTest::newRow("monster Name") << GameTable::Monster << u"Name"_s << u"怪物名称|Name"_s;
    QTest::newRow("monster InnerPowerLvl") << GameTable::Monster << u"InnerPowerLvl"_s
                                           << u"内功等级|InnerPower"_s;
    QTest::newRow("monster AntiAllDebuff") << GameTable::Monster << u"AntiAllDebuff"_s
                                           << u"抗所有负面BUFF|AntiAllDebuff"_s;
    QTest::newRow("monster StatId") << GameTable::Monster << u"StatId"_s << u"统计ID|StatId"_s;
    QTest::newRow("skill SkillName") << GameTable::Skill << u"SkillName"_s << u"技能名称|SkillName"_s;
    QTest::newRow("skill NeedL10") << GameTable::Skill << u"NeedL10"_s << u"Lv10需等级|NeedL10"_s;
    QTest::newRow("skill MinR") << GameTable::Skill << u"MinR"_s << u"未知|MinR"_s;

    // Lookups miss for names absent from the table, for a different letter case, for an empty
    // name, and for the shortened lower line of an entry.
    QTest::newRow("unknown column") << GameTable::Item << u"Colour"_s << QString();
    QTest::newRow("letter case counts") << GameTable::Item << u"NAME"_s << QString();
    QTest::newRow("lower-case key") << GameTable::Skill << u"skillname"_s << QString();
    // ClassID and ClassName have captions only in the item table; the monster and skill
    // dictionaries have no entry for them.
    QTest::newRow("monster has no class captions") << GameTable::Monster << u"ClassID"_s << QString();
    QTest::newRow("skill has no class captions") << GameTable::Skill << u"ClassName"_s << QString();
    QTest::newRow("abbreviation is not a key") << GameTable::Item << u"AuroraImg"_s << QString();
    QTest::newRow("empty") << GameTable::Item << QString() << QString();
}

void TestFieldDictionary::captions()
{
    QFETCH(GameTable, table);
    QFETCH(QString, column);
    QFETCH(QString, caption);
    const std::optional<QString> found = captionFor(table, column);
    // A null expected caption means no entry must be found. If one is found, its text becomes the
    // failure message.
    if (caption.isNull()) {
        QVERIFY2(!found, qPrintable(found.value_or(QString())));
    } else {
        QVERIFY(found);
        QCOMPARE(*found, caption);
    }
}

void TestFieldDictionary::lowerLineIsColumnName_data()
{
    QTest::addColumn<GameTable>("table");
    QTest::newRow("item") << GameTable::Item;
    QTest::newRow("monster") << GameTable::Monster;
    QTest::newRow("skill") << GameTable::Skill;
}

// Every caption is "<Chinese>|<column>", with exactly two abbreviated lower lines.
void TestFieldDictionary::lowerLineIsColumnName()
{
    QFETCH(GameTable, table);
    // The only columns whose lower line is not the column name. value() falls back to the column
    // itself for every other entry.
    const QHash<QString, QString> abbreviated = {
        {u"AuroraImgID"_s, u"AuroraImg"_s},
        {u"InnerPowerLvl"_s, u"InnerPower"_s},
    };
    for (const FieldCaption &entry : captionEntries(table)) {
        const QStringList lines = entry.caption.split(u'|');
        // Exactly two lines means exactly one '|' in each caption.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(!lines.at(0).isEmpty(), qPrintable(entry.column));
        QCOMPARE(lines.at(1), abbreviated.value(entry.column, entry.column));
        // Each listed entry must also be what the map returns for its column, so list and map hold
        // the same captions.
        QCOMPARE(captionMap(table).value(entry.column), entry.caption);
    }
}

// The skill entries are listed in the skill table's column order (after the class columns).
void TestFieldDictionary::skillListingOrder()
{
    const QList<FieldCaption> &skill = captionEntries(GameTable::Skill);
    // Returns the column name of the skill entry at list position i.
    const auto at = [&](int i) { return skill.at(i).column; };
    QCOMPARE(at(0), u"SkillID"_s);
    QCOMPARE(at(1), u"SkillType"_s);
    QCOMPARE(at(2), u"SkillName"_s);
    QCOMPARE(at(3), u"EffectType"_s);
    // Spot checks across the whole list: the first four entries, two middle pairs, and the final
    // entry at index 66.
    QCOMPARE(at(22), u"OnSummon"_s);
    QCOMPARE(at(23), u"OnCorpse"_s);
    QCOMPARE(at(45), u"L8Train"_s);
    QCOMPARE(at(46), u"NeedL9"_s);
    QCOMPARE(at(66), u"Desc"_s);
}

QTEST_GUILESS_MAIN(TestFieldDictionary)
#include "tst_fielddictionary.moc"
