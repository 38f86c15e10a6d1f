/*
 * Checks the reference schema that gives each game table an ordered list of column names and
 * declared types, and the SQLite databases built from it. The first tests pin known positions and
 * counts and compare the schema with captionEntries. The later tests build a server root with
 * makeServerRoot and read the catalog back through the fixture helpers selectAll and insertRows,
 * once for each KeyStyle. The last two check that createGameDatabase fails with a message both
 * when a file already exists at the target path and when it cannot create the file, leaving the
 * existing bytes unchanged or no file at all.
 */
#include "db/fielddictionary.h"
#include "db/referenceschema.h"
#include "fixtures/gamedatabase.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using namespace selvin::test;
using namespace Qt::StringLiterals;

// Registering these enums lets addColumn and QFETCH carry GameTable and KeyStyle values in
// data-driven rows.
Q_DECLARE_METATYPE(selvin::GameTable)
Q_DECLARE_METATYPE(selvin::KeyStyle)

namespace {

// The loops over every table use this list, so a GameTable value left out of it is skipped by
// those loops.
const GameTable allTables[] = {GameTable::Item, GameTable::Monster, GameTable::Skill};

// Flattens the schema to its column names in schema order, so an index into the returned list is
// the column's position in the created table, as createdDatabase checks against the table's cid
// order.
QStringList columnNames(GameTable table)
{
    QStringList names;
    for (const ReferenceColumn &column : referenceColumns(table))
        names << column.name;
    return names;
}

} // namespace

class TestReferenceSchema : public QObject {
    Q_OBJECT

private slots:
    void fixedPositions_data();
    void fixedPositions();
    void coversTheCaptionMaps_data();
    void coversTheCaptionMaps();
    void skillColumnsFollowTheSkillCaptions();
    void createdDatabase_data();
    void createdDatabase();
    void repeatedClassIdRefused_data();
    void repeatedClassIdRefused();
    void neverOverwritesAFile();
    void failureLeavesNoFile();
};

// Enum members mark the positions that have one and plain indices mark the rest. The last index of
// each table (55 of 56 item columns, 52 of 53 monster columns, 69 of 70 skill columns) ties these
// rows to the counts in coversTheCaptionMaps.
void TestReferenceSchema::fixedPositions_data()
{
    QTest::addColumn<GameTable>("table");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");

    QTest::newRow("item ClassID") << GameTable::Item << ItemColumn::ClassID << u"ClassID"_s;
    QTest::newRow("item ClassName") << GameTable::Item << ItemColumn::ClassName << u"ClassName"_s;
    QTest::newRow("item ClassType") << GameTable::Item << ItemColumn::ClassType << u"ClassType"_s;
    QTest::newRow("item Name") << GameTable::Item << ItemColumn::Name << u"Name"_s;
    QTest::newRow("item Source") << GameTable::Item << 4 << u"Source"_s;
    QTest::newRow("item last") << GameTable::Item << 55 << u"Desc"_s;
    QTest::newRow("monster ClassID") << GameTable::Monster << MonsterColumn::ClassID << u"ClassID"_s;
    QTest::newRow("monster ClassName") << GameTable::Monster << MonsterColumn::ClassName << u"ClassName"_s;
    QTest::newRow("monster ClassType") << GameTable::Monster << MonsterColumn::ClassType << u"ClassType"_s;
    QTest::newRow("monster Name") << GameTable::Monster << MonsterColumn::Name << u"Name"_s;
    QTest::newRow("monster Race") << GameTable::Monster << MonsterColumn::Race << u"Race"_s;
    QTest::newRow("monster RaceImg") << GameTable::Monster << 5 << u"RaceImg"_s;
    QTest::newRow("monster last") << GameTable::Monster << 52 << u"StatId"_s;
    QTest::newRow("skill ClassID") << GameTable::Skill << SkillColumn::ClassID << u"ClassID"_s;
    QTest::newRow("skill ClassName") << GameTable::Skill << SkillColumn::ClassName << u"ClassName"_s;
    QTest::newRow("skill ClassType") << GameTable::Skill << SkillColumn::ClassType << u"ClassType"_s;
    QTest::newRow("skill SkillID") << GameTable::Skill << SkillColumn::SkillID << u"SkillID"_s;
    QTest::newRow("skill SkillType") << GameTable::Skill << SkillColumn::SkillType << u"SkillType"_s;
    QTest::newRow("skill SkillName") << GameTable::Skill << SkillColumn::SkillName << u"SkillName"_s;
    QTest::newRow("skill last") << GameTable::Skill << 69 << u"Desc"_s;
}

void TestReferenceSchema::fixedPositions()
{
    QFETCH(GameTable, table);
    QFETCH(int, position);
    QFETCH(QString, name);
    QCOMPARE(columnNames(table).at(position), name);
}

void TestReferenceSchema::coversTheCaptionMaps_data()
{
    QTest::addColumn<GameTable>("table");
    QTest::addColumn<int>("count");
    QTest::newRow("item") << GameTable::Item << 56;
    QTest::newRow("monster") << GameTable::Monster << 53;
    QTest::newRow("skill") << GameTable::Skill << 70;
}

void TestReferenceSchema::coversTheCaptionMaps()
{
    QFETCH(GameTable, table);
    QFETCH(int, count);
    const QStringList names = columnNames(table);
    // A list and its set are the same size only if no name repeats; one duplicate would leave the
    // set one short of count.
    QCOMPARE(names.size(), count);
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), count);
    // Every caption column must appear among the schema columns, and every schema column must
    // carry a non-empty declared type.
    for (const FieldCaption &entry : captionEntries(table))
        QVERIFY2(names.contains(entry.column), qPrintable(entry.column));
    for (const ReferenceColumn &column : referenceColumns(table))
        QVERIFY2(!column.type.isEmpty(), qPrintable(column.name));
}

// The Skill schema must be exactly ClassID, ClassName and ClassType followed by the skill caption
// columns in caption order, so one more caption adds one column at the end and moves nothing
// before it.
void TestReferenceSchema::skillColumnsFollowTheSkillCaptions()
{
    QStringList expected = {u"ClassID"_s, u"ClassName"_s, u"ClassType"_s};
    for (const FieldCaption &entry : captionEntries(GameTable::Skill))
        expected << entry.column;
    QCOMPARE(columnNames(GameTable::Skill), expected);
}

// With IntegerPrimaryKey, ClassID is the primary key and stands for rowid; with UniqueBesideRowid
// no column reports pk and rowid is numbered separately.
void TestReferenceSchema::createdDatabase_data()
{
    QTest::addColumn<KeyStyle>("keyStyle");
    QTest::newRow("integer primary key") << KeyStyle::IntegerPrimaryKey;
    QTest::newRow("unique beside rowid") << KeyStyle::UniqueBesideRowid;
}

// The file holds the three tables with the reference columns and declared types, in order.
void TestReferenceSchema::createdDatabase()
{
    QFETCH(KeyStyle, keyStyle);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = makeServerRoot(dir.path(), keyStyle);
    QVERIFY(!file.isEmpty());
    // makeServerRoot returns the path with native separators, so on Windows the expected path is
    // converted to backslashes before comparing.
    QCOMPARE(file, QDir::toNativeSeparators(dir.filePath(u"Mud2/DB/DataTable_HeroDB.db"_s)));

    QString error;
    // Sorted by name, sqlite_master must list exactly item, monster and skill; any extra table
    // would fail the comparison.
    QCOMPARE(selectAll(file, u"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"_s, &error),
             (QList<QStringList>{{u"item"_s}, {u"monster"_s}, {u"skill"_s}}));
    for (GameTable table : allTables) {
        const QList<QStringList> info = selectAll(
            file, u"SELECT name, type, pk FROM pragma_table_info('%1') ORDER BY cid"_s.arg(tableName(table)),
            &error);
        const QList<ReferenceColumn> &columns = referenceColumns(table);
        QCOMPARE(info.size(), columns.size());
        for (qsizetype i = 0; i < info.size(); ++i) {
            QCOMPARE(info.at(i).at(0), columns.at(i).name);
            QCOMPARE(info.at(i).at(1), columns.at(i).type);
            // Only column 0, ClassID, is primary, and only under IntegerPrimaryKey.
            const bool primary = keyStyle == KeyStyle::IntegerPrimaryKey && i == 0;
            QCOMPARE(info.at(i).at(2), primary ? u"1"_s : u"0"_s);
        }
    }

    // Values bound as text take the column's affinity; rowid follows ClassID only when it is
    // the primary key.
    QVERIFY2(insertRows(file, u"item"_s, {{{u"ClassID"_s, u"7"_s}, {u"Name"_s, u"O'Neil \"x\""_s},
                                            {u"Desc"_s, QString()}, {u"IncExp"_s, u"1.5"_s}}},
                        &error),
             qPrintable(error));
    // Under IntegerPrimaryKey the ClassID 7 becomes the rowid itself; otherwise the first row gets
    // rowid 1. The same row checks that quotes in Name survive, that a null QString stores NULL,
    // and that the text 1.5 is stored as real.
    const QString rowid = keyStyle == KeyStyle::IntegerPrimaryKey ? u"7"_s : u"1"_s;
    QCOMPARE(selectAll(file, u"SELECT rowid, typeof(ClassID), Name, Desc IS NULL, typeof(IncExp) FROM item"_s),
             (QList<QStringList>{{rowid, u"integer"_s, u"O'Neil \"x\""_s, u"1"_s, u"real"_s}}));
}

void TestReferenceSchema::repeatedClassIdRefused_data()
{
    // Reuses the two key-style rows so the uniqueness check runs against both schemas.
    createdDatabase_data();
}

// A refused row undoes the whole insert, and the message names the table and column.
void TestReferenceSchema::repeatedClassIdRefused()
{
    QFETCH(KeyStyle, keyStyle);
    QTemporaryDir dir;
    const QString file = makeServerRoot(dir.path(), keyStyle);
    QVERIFY(!file.isEmpty());

    for (GameTable table : allTables) {
        const QString name = tableName(table);
        QString error;
        // Stores ClassID 1 first; the second batch inserts 2 and then 1, so the duplicate is the
        // batch's second row.
        QVERIFY(insertRows(file, name, {{{u"ClassID"_s, u"1"_s}}}, &error));
        QVERIFY(!insertRows(file, name, {{{u"ClassID"_s, u"2"_s}}, {{u"ClassID"_s, u"1"_s}}}, &error));
        // The message is SQLite's own constraint text. Only the original 1 remains, so the 2 from
        // the refused batch was rolled back as well. Under UniqueBesideRowid this also shows that
        // ClassID carries a UNIQUE constraint.
        QCOMPARE(error, u"UNIQUE constraint failed: %1.ClassID"_s.arg(name));
        QCOMPARE(selectAll(file, u"SELECT ClassID FROM \"%1\""_s.arg(name)), (QList<QStringList>{{u"1"_s}}));
    }
}

void TestReferenceSchema::neverOverwritesAFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"DataTable_HeroDB.db"_s);
    // Puts a non-database file at the target path; creation must fail with a message, and the
    // bytes must read back unchanged.
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("server data");
    existing.close();

    QString error;
    QVERIFY(!createGameDatabase(file, KeyStyle::IntegerPrimaryKey, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("server data"));
}

void TestReferenceSchema::failureLeavesNoFile()
{
    QTemporaryDir dir;
    // The subdirectory does not exist in the fresh temporary directory, so creation fails, and
    // afterwards no file may exist at the path.
    const QString file = dir.filePath(u"missing/DataTable_HeroDB.db"_s);
    QString error;
    QVERIFY(!createGameDatabase(file, KeyStyle::UniqueBesideRowid, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestReferenceSchema)
#include "tst_referenceschema.moc"
