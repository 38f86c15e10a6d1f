/*
 * Runs ImportRows on a table opened through the test::OpenTable fixture, wrapped in Server, and
 * checks the stored rows, the view's state afterwards, the prompter's messages, the error report
 * file and the backup folders. Server::run builds a TableWork for the current table, records every
 * progress call, and passes an OrderShell that notes each file opened in the text editor and how
 * many messages had been shown by then. The cases cover how keys are numbered, the SQLite and DBC
 * line layouts, rules for empty values, field counts in DBC lines, a run undone when a row or the
 * database refuses, a report that cannot be written, and links that lead out of the root.
 */
#include "transfer/importrows.h"
#include "transfer/importtext.h"
#include "platform/textfile.h"
#include "fixtures/opentable.h"
#include "platform/serverpath.h"
#include "platform/shell.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace selvin;
using test::RowValues;

namespace {

// Records how many messages had been shown when the report was opened.
class OrderShell final : public Shell {
public:
    // Holds a reference, so the prompter must outlive the shell; in Server the prompter belongs to
    // the OpenTable base, which is built before the shell member.
    explicit OrderShell(const test::ScriptedPrompter &prompter) : mPrompter(prompter) {}
    // Notes the path and the number of messages shown so far, then returns true, as the other two
    // overrides do.
    bool openInTextEditor(const QString &path) override
    {
        opened << path;
        shownBefore << int(mPrompter.shown().size());
        return true;
    }
    bool openFolder(const QString &) override { return true; }
    bool openWithSystem(const QString &) override { return true; }
    QStringList opened;
    QList<int> shownBefore;

private:
    const test::ScriptedPrompter &mPrompter;
};

struct Server : test::OpenTable {
    // Set by make; run, stored and row all act on this table.
    GameTable table = GameTable::Item;
    OrderShell shell{prompter};
    // Every (done, total) pair reported across all runs; nothing clears it.
    QList<std::pair<int, int>> progress;

    bool make(GameTable t, const QList<RowValues> &rows, KeyStyle style = KeyStyle::IntegerPrimaryKey)
    {
        table = t;
        return open(t, rows, style);
    }
    ImportResult run(const QString &text, ExchangeLayout layout, bool emptyFirst = false, QString reportFolder = {})
    {
        TableWork w = work(table);
        w.progress = [this](int done, int total) { progress.append({done, total}); };
        // An empty reportFolder means the fixture's folder.
        return ImportRows(w, text, layout, emptyFirst, reportFolder.isEmpty() ? dir.path() : reportFolder, shell);
    }
    QList<QStringList> stored(const QString &columns) const
    {
        // Ordered by ClassID, so results do not depend on storage order.
        return rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY ClassID").arg(columns, tableName(table)));
    }
    // Every column of the row with the given key, as text (NULL as a null QString).
    QStringList row(qint64 key) const
    {
        // value(0) gives an empty list when no row has that key.
        return rows(QStringLiteral("SELECT * FROM %1 WHERE ClassID=%2").arg(tableName(table)).arg(key)).value(0);
    }
    int backups() const
    {
        // One folder per run that reached the backup: a run undone after a refused row still
        // leaves one, while a refused first DBC line leaves none.
        return int(QDir(dir.filePath(QStringLiteral("Mud2/DB/Back")))
                       .entryList({QStringLiteral("导入_*")}, QDir::Dirs)
                       .size());
    }
};

RowValues itemRow(qint64 key, const QString &name, const QString &stdMode = QStringLiteral("5"))
{
    // ClassName is "Item_" followed by the key; StdMode defaults to "5", which matches the
    // category filter used below.
    return {{QStringLiteral("ClassID"), QString::number(key)},
            {QStringLiteral("ClassName"), QStringLiteral("Item_%1").arg(key)},
            {QStringLiteral("Name"), name},
            {QStringLiteral("StdMode"), stdMode}};
}

// A "DBC" line of the given number of fields, each followed by ";".
QString dbcLine(int fields, const std::function<QString(int)> &value)
{
    // Every field, the last included, is followed by ';', so 46 fields give 46 separators and 47
    // values.
    QString line;
    for (int f = 0; f < fields; ++f)
        line += value(f) + u';';
    return line;
}

QString itemDbcLine(const QString &name)
{
    // Field 1 is the name and field 45 the description; every other field holds 1000 plus its
    // index, so a stored 1039 came from field 39.
    return dbcLine(46, [&](int f) { return f == 1 ? name : f == 45 ? QStringLiteral("desc") : QString::number(1000 + f); });
}

const QString kDone = QStringLiteral("导入完成！");

} // namespace

class TestImportRows : public QObject {
    Q_OBJECT
private slots:
    // Keys go on after the last row of the whole table (the category filter lifted), header
    // and blank lines take none, and the view comes back filtered, searched and re-read.
    void keysFollowTheLastRow_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Row 2 is a header in another letter case, rows 3 and 4 are empty or whitespace only, and
        // the line endings mix CR LF and LF; SQLite value k goes to position k + 2, so ClassType
        // is "t".
        QTest::newRow("SQLite") << int(ExchangeLayout::SQLite)
                                << QStringLiteral("t;a;0;5\r\nclassid;Name\r\n\r\n \t\r\nt;b;0;6\nt;c;0;7\n")
                                << QStringList{u"100 Item_100 t a"_qs, u"101 Item_101 t b"_qs, u"102 Item_102 t c"_qs};
        // In DBC the class name takes the layout's lower-case prefix and the class type is the
        // fixed "item".
        QTest::newRow("DBC") << int(ExchangeLayout::DBC)
                             << itemDbcLine(u"a"_qs) + QStringLiteral("\r\nCLASSID;Name\r\n\r\n") + itemDbcLine(u"b"_qs)
                                    + u'\n' + itemDbcLine(u"c"_qs)
                             << QStringList{u"100 item_100 item a"_qs, u"101 item_101 item b"_qs,
                                            u"102 item_102 item c"_qs};
    }
    void keysFollowTheLastRow()
    {
        QFETCH(int, layout);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Server s;
        // The filter below shows only row 98, yet the new keys go on from 99, the last row of the
        // whole table.
        QVERIFY(s.make(GameTable::Item, {itemRow(98, u"old98"_qs, u"5"_qs), itemRow(99, u"old99"_qs, u"6"_qs)}));
        s.setup.FieldSeach = QStringLiteral("StdMode=5");
        QVERIFY(s.view.setFilter(s.setup.FieldSeach) && s.view.setFiltered(true));
        QVERIFY(s.view.setSearch(QStringLiteral("a")));

        const ImportResult result = s.run(text, ExchangeLayout(layout));
        QVERIFY(result.ran);
        QCOMPARE(result.imported, 3);
        QCOMPARE(result.failedLines, 0);
        QCOMPARE(s.prompter.texts(), QStringList{kDone});
        QVERIFY(s.shell.opened.isEmpty());
        QCOMPARE(s.backups(), 1);
        QStringList got;
        // mid(2) skips the two old rows.
        for (const QStringList &r : s.stored(u"ClassID, ClassName, ClassType, Name"_qs).mid(2))
            got << r.join(u' ');
        QCOMPARE(got, expected);
        // The last report counts every line of the text, header and blank lines included.
        const int lines = int(TextFile::splitLines(text).size());
        QCOMPARE(s.progress.last(), std::make_pair(lines, lines));
        QCOMPARE(s.view.filter(), s.setup.FieldSeach);
        QVERIFY(s.view.isFiltered());
        QCOMPARE(s.view.searchText(), QStringLiteral("a"));
        // totalCount counts all five rows whatever the filter: the two old ones and the three new.
        QCOMPARE(s.view.totalCount(), 5);
    }

    // A duplicate filter on the item view is lifted too, and stays lifted: only a category
    // filter comes back.
    void itemDuplicateFilterIsLifted()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {itemRow(98, u"dup"_qs), itemRow(99, u"solo"_qs)}));
        QVERIFY(s.view.setFilter(QStringLiteral("Name='dup'")) && s.view.setFiltered(true));
        // The new key is 100, after 99, which the duplicate filter had hidden.
        QVERIFY(s.run(QStringLiteral("t;new"), ExchangeLayout::SQLite).ran);
        QCOMPARE(s.stored(u"ClassID, Name"_qs).last(), (QStringList{u"100"_qs, u"new"_qs}));
        // The view is left unfiltered and shows all three rows.
        QVERIFY(!s.view.isFiltered());
        QCOMPARE(s.view.recordCount(), 3);
    }

    void emptyingFirstStartsAtTheKeyBase_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // With an emptied table, items start at key 0, monsters at 200000 and skills at 100000,
        // and each class name uses its table's own prefix.
        QTest::newRow("item") << int(GameTable::Item) << QStringLiteral("t;a\nt;b")
                              << QStringList{u"0 Item_0"_qs, u"1 Item_1"_qs};
        QTest::newRow("monster") << int(GameTable::Monster) << QStringLiteral("t;a\nt;b")
                                 << QStringList{u"200000 Mon_200000"_qs, u"200001 Mon_200001"_qs};
        QTest::newRow("skill") << int(GameTable::Skill) << QStringLiteral("t;1\nt;2")
                               << QStringList{u"100000 Skill_100000"_qs, u"100001 Skill_100001"_qs};
    }
    void emptyingFirstStartsAtTheKeyBase()
    {
        QFETCH(int, table);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Server s;
        // The old rows use keys above every base, to show that the emptying removes them and the
        // keys restart at the base.
        QVERIFY(s.make(GameTable(table), {{{u"ClassID"_qs, u"300000"_qs}}, {{u"ClassID"_qs, u"300001"_qs}}}));
        const ImportResult result = s.run(text, ExchangeLayout::SQLite, true);
        QVERIFY(result.ran);
        QStringList got;
        for (const QStringList &r : s.stored(u"ClassID, ClassName"_qs))
            got << r.join(u' ');
        QCOMPARE(got, expected);
        // Only the two imported rows remain.
        QCOMPARE(s.view.totalCount(), 2);
    }

    // Value k goes to position k + 2 whatever happens to the others; a value its column
    // cannot take leaves that column unset and is listed in the report, opened before the end.
    void sqliteValuesKeepTheirPositions()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {}));
        const ImportResult result = s.run(QStringLiteral("t;剑;x;abc;7\r\nt;刀;1"), ExchangeLayout::SQLite);
        QVERIFY(result.ran);
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.failedLines, 1);
        const QStringList first = s.row(0);
        // The rejected values leave their columns null, not empty, and the values after them keep
        // their positions.
        QCOMPARE(first.mid(2, 5), (QStringList{u"t"_qs, u"剑"_qs, {}, {}, u"7"_qs}));
        QVERIFY(first.at(4).isNull() && first.at(5).isNull());
        QVERIFY(first.at(7).isNull()); // past the line's values
        // The second line's third value does reach position 4.
        QCOMPARE(s.row(1).at(4), QStringLiteral("1"));

        // The report goes in the report folder under a fixed name, its entries joined by CR LF and
        // encoded in GBK.
        const QString path = QDir(s.dir.path()).filePath(QStringLiteral("导入错误.txt"));
        QCOMPARE(result.reportPath, QDir::toNativeSeparators(path));
        QCOMPARE(test::readBytes(path), test::gbk(u"第 1 行：字段 Source 不能接受值“x”，该字段未写入\r\n"
                                                 "第 1 行：字段 StdMode 不能接受值“abc”，该字段未写入"_qs));
        QCOMPARE(s.shell.opened, QStringList{result.reportPath});
        // The report was opened when no message had yet been shown, so before the success message.
        QCOMPARE(s.shell.shownBefore, QList<int>{0});
        // Values refused inside a line bring no message of their own; only kDone is shown.
        QCOMPARE(s.prompter.texts(), QStringList{kDone});
    }

    void emptySkillTypeIsStoredAsNul_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("text");
        // The second value is SkillID, and the third, SkillType, is empty on the first line and
        // "3" on the second.
        QTest::newRow("SQLite") << int(ExchangeLayout::SQLite) << QStringLiteral(";7;;火球\n;8;3;冰");
        // The DBC form of the same data: field 0 is SkillID and field 45 SkillType.
        QTest::newRow("DBC") << int(ExchangeLayout::DBC)
                             << dbcLine(46, [](int f) { return f == 0 ? u"7"_qs : f == 45 ? QString() : u"1"_qs; })
                                    + u'\n'
                                    + dbcLine(46, [](int f) { return f == 0 ? u"8"_qs : f == 45 ? u"3"_qs : u"1"_qs; });
    }
    void emptySkillTypeIsStoredAsNul()
    {
        QFETCH(int, layout);
        QFETCH(QString, text);
        Server s;
        QVERIFY(s.make(GameTable::Skill, {}));
        QVERIFY(s.run(text, ExchangeLayout(layout)).ran);
        // hex 00 stored as text is the single NUL character; "3" is stored as an integer, whose
        // text "3" has hex 33.
        QCOMPARE(s.stored(u"SkillID, hex(SkillType), typeof(SkillType)"_qs),
                 (QList<QStringList>{{u"7"_qs, u"00"_qs, u"text"_qs}, {u"8"_qs, u"33"_qs, u"integer"_qs}}));
    }

    void monsterDbcFieldsFillTheirPairs()
    {
        Server s;
        QVERIFY(s.make(GameTable::Monster, {}));
        // Field 0 is the name and every other field holds 100 plus its index, so 109 came from
        // field 9.
        QVERIFY(s.run(dbcLine(28, [](int f) { return f == 0 ? u"鹿"_qs : QString::number(100 + f); }),
                      ExchangeLayout::DBC)
                    .ran);
        const QStringList row = s.row(200000);
        QCOMPARE(row.mid(0, 4), (QStringList{u"200000"_qs, u"mon_200000"_qs, u"monster"_qs, u"鹿"_qs}));
        // Fields 9, 10, 13 and 14 each fill two positions; positions 35 to 51 get the layout's
        // fixed "0".
        const QList<std::pair<int, QString>> expected = {
            {11, u"108"_qs}, {12, u"109"_qs}, {13, u"109"_qs}, {14, u"110"_qs}, {15, u"110"_qs}, {16, u"111"_qs},
            {17, u"112"_qs}, {18, u"113"_qs}, {19, u"113"_qs}, {20, u"114"_qs}, {21, u"114"_qs}, {22, u"115"_qs},
            {34, u"127"_qs}, {35, u"0"_qs},   {51, u"0"_qs}};
        for (const auto &[position, value] : expected)
            QCOMPARE(row.at(position), value);
    }

    // An item line comes back at its own positions except those the layout fixes; empty values
    // read as "0" except the name and the description.
    void itemDbcLineReadsBackItsPositions()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {itemRow(99, u"old"_qs)}));
        // Fields 1, 5 and 45 are empty; field 5 belongs to position 7.
        const QString blanks = dbcLine(46, [](int f) { return f == 1 || f == 5 || f == 45 ? QString() : u"1"_qs; });
        QVERIFY(s.run(itemDbcLine(u"剑"_qs) + u'\n' + blanks, ExchangeLayout::DBC).ran);
        // The old row is 99, so the two lines get keys 100 and 101.
        const QStringList row = s.row(100);
        const QList<std::pair<int, QString>> expected = {
            {1, u"item_100"_qs}, {2, u"item"_qs}, {3, u"剑"_qs},  {4, u"1002"_qs},  {25, u"1023"_qs}, {26, u"0"_qs},
            {27, u"1025"_qs},    {28, u"1026"_qs}, {29, u"1039"_qs}, {30, u"1038"_qs}, {31, u"1030"_qs},
            {32, u"1031"_qs},    {33, u"0"_qs},   {34, u"1029"_qs}, {35, u"1032"_qs}, {39, u"1036"_qs},
            {41, u"1040"_qs},    {44, u"1043"_qs}, {45, u"0"_qs},   {46, u"1044"_qs}, {47, u"0"_qs},
            {54, u"0"_qs},       {55, u"desc"_qs}};
        for (const auto &[position, value] : expected)
            QCOMPARE(row.at(position), value);
        // The empty field 5 reads as "0", while the empty name and description stay empty strings,
        // not null.
        const QStringList empties = s.row(101);
        QCOMPARE(empties.at(7), QStringLiteral("0"));
        QVERIFY(!empties.at(3).isNull() && empties.at(3).isEmpty());
        QVERIFY(!empties.at(55).isNull() && empties.at(55).isEmpty());
    }

    // Only the first line refuses the whole import; a later line with another count is left
    // out and listed, and the line message comes once with the count.
    void dbcLineCounts()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {itemRow(99, u"old"_qs)}));
        // The space in the name splits it, so the line has 48 values instead of 47.
        const QString shifted = itemDbcLine(u"Dragon Sword"_qs);
        // A trailing space on an otherwise correct line also makes one value too many.
        for (const QString &first : {shifted, itemDbcLine(u"a"_qs) + u' '}) {
            s.prompter.clear();
            const ImportResult refused = s.run(first + u'\n' + itemDbcLine(u"b"_qs), ExchangeLayout::DBC);
            // Refused before any change: one message, no backup folder, and the table still holds
            // its one row.
            QVERIFY(!refused.ran);
            QCOMPARE(s.prompter.texts(), QStringList{u"您导入的文本非标准品DBC物品数据文本！"_qs});
            QCOMPARE(s.backups(), 0);
            QCOMPARE(s.stored(u"ClassID"_qs).size(), 1);
        }

        s.prompter.clear();
        // The middle line is left out and takes no key, so the third line gets 101.
        const ImportResult result =
            s.run(itemDbcLine(u"a"_qs) + u'\n' + shifted + u'\n' + itemDbcLine(u"c"_qs), ExchangeLayout::DBC);
        QVERIFY(result.ran);
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.failedLines, 1);
        QStringList names;
        for (const QStringList &r : s.stored(u"ClassID, Name"_qs))
            names << r.join(u' ');
        QCOMPARE(names, (QStringList{u"99 old"_qs, u"100 a"_qs, u"101 c"_qs}));
        // The error message, with the line count and the report name, comes before kDone.
        QCOMPARE(s.prompter.texts(),
                 (QStringList{u"物品BDE数据库导入错误\n共 1 行未能完整导入，详见 导入错误.txt。"_qs, kDone}));
        QCOMPARE(test::readBytes(result.reportPath), test::gbk(u"第 2 行：有 48 个值，应为 47 个，该行未导入"_qs));
    }

    // A row the database refuses keeps nothing of the run, the emptying included.
    void refusedRowKeepsNothing_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::addColumn<QString>("reason");
        QTest::newRow("key taken") << false << QStringLiteral("UNIQUE constraint failed");
        QTest::newRow("after emptying") << true << QStringLiteral("bad name");
    }
    void refusedRowKeepsNothing()
    {
        QFETCH(bool, emptyFirst);
        QFETCH(QString, reason);
        Server s;
        // Stored order puts 5 last, so the run's second key, 7, is taken.
        QVERIFY(s.make(GameTable::Item, {itemRow(7, u"seven"_qs), itemRow(5, u"five"_qs)}, KeyStyle::UniqueBesideRowid));
        // A trigger aborts any insert whose Name is 'bad'.
        QVERIFY(!test::makeDatabase(s.file, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON item WHEN NEW.Name = 'bad' "
                                                           "BEGIN SELECT RAISE(ABORT, 'bad name'); END"))
                     .isEmpty());
        const ImportResult result = s.run(QStringLiteral("t;ok\nt;") + (emptyFirst ? u"bad"_qs : u"x"_qs), ExchangeLayout::SQLite,
                                          emptyFirst);
        QVERIFY(!result.ran);
        QCOMPARE(s.prompter.texts().size(), 1);
        const QString message = s.prompter.texts().at(0);
        QVERIFY2(message.contains(u"第 2 行"_qs) && message.contains(reason), qPrintable(message));
        // Both old rows remain even after the emptying, and the view sees them again.
        QCOMPARE(s.stored(u"ClassID, Name"_qs), (QList<QStringList>{{u"5"_qs, u"five"_qs}, {u"7"_qs, u"seven"_qs}}));
        QCOMPARE(s.view.totalCount(), 2);
        // The backup was still made before the refused row.
        QCOMPARE(s.backups(), 1);
    }

    // A database that cannot take any row is named with its reason; the row is not blamed.
    void fullDatabaseIsNamedNotTheRow()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {itemRow(5, u"five"_qs)}));
        // A limit of one page leaves no room for the name of 100000 characters below.
        QVERIFY(s.connection.exec(QStringLiteral("PRAGMA max_page_count = 1"))); // no room beyond its pages
        const ImportResult result = s.run(QStringLiteral("t;") + QString(100000, u'x'), ExchangeLayout::SQLite);
        QVERIFY(!result.ran);
        // The message names the database file and its error and says every change is undone,
        // without blaming a line.
        const QString expected = QStringLiteral("数据库 %1 无法写入：database or disk is full\n本次操作的所有修改均已撤销。")
                                     .arg(QDir::toNativeSeparators(s.file));
        QCOMPARE(s.prompter.texts(), QStringList{expected});
        QCOMPARE(s.stored(u"ClassID, Name"_qs), (QList<QStringList>{{u"5"_qs, u"five"_qs}}));
    }

    // A report that cannot be written comes back whole, for the caller to show another way.
    void unwrittenReportIsHandedBack()
    {
        Server s;
        QVERIFY(s.make(GameTable::Item, {}));
        const QString plainFile = s.dir.filePath(u"not a folder"_qs);
        QVERIFY(test::writeBytes(plainFile, QByteArray("x")));
        // The report folder lies under a plain file, so the report cannot be written.
        const ImportResult result = s.run(QStringLiteral("t;剑;x"), ExchangeLayout::SQLite, false, plainFile + u"/报告"_qs);
        QVERIFY(result.ran);
        QCOMPARE(result.imported, 1);
        // No report path, the report lines handed back instead, and nothing opened in the editor.
        QVERIFY(result.reportPath.isEmpty());
        QCOMPARE(result.unwrittenReport, QStringList{u"第 1 行：字段 Source 不能接受值“x”，该字段未写入"_qs});
        QVERIFY(s.shell.opened.isEmpty());
        QCOMPARE(s.prompter.texts().size(), 2);
        // The message about the unwritten report comes before kDone.
        QVERIFY2(s.prompter.texts().at(0).startsWith(u"导入错误.txt 无法写入："_qs), qPrintable(s.prompter.texts().at(0)));
        QCOMPARE(s.prompter.texts().at(1), kDone);
    }

    // A backup folder or database that leads out of the root stops the run before anything
    // is written, there or in the table.
    void linkOutOfTheRootRefusesTheRun_data()
    {
        QTest::addColumn<QString>("linked"); // below the root, moved outside and linked back
        QTest::newRow("backup folder") << QStringLiteral("Mud2/DB/Back");
        QTest::newRow("database folder") << QStringLiteral("Mud2/DB");
    }
    void linkOutOfTheRootRefusesTheRun()
    {
#ifdef Q_OS_WIN
        QSKIP("symbolic links need rights on Windows");
#endif
        QFETCH(QString, linked);
        Server s;
        QVERIFY(s.make(GameTable::Item, {itemRow(5, u"five"_qs)}));
        QTemporaryDir outside;
        // The folder is created in the root, moved outside it, and a link to the moved folder is
        // left in its place.
        const QString inside = s.dir.filePath(linked);
        const QString target = outside.filePath(u"moved"_qs);
        QVERIFY(QDir().mkpath(inside));
        QVERIFY(QDir().rename(inside, target));
        QVERIFY(QFile::link(target, inside));

        const ImportResult result = s.run(QStringLiteral("t;ok"), ExchangeLayout::SQLite);
        QVERIFY(!result.ran);
        QCOMPARE(s.prompter.texts().size(), 1);
        const QString message = s.prompter.texts().at(0);
        // The message gives the reason for a path outside the root and names the root.
        QVERIFY2(message.contains(outsideRootReason()) && message.contains(QDir::toNativeSeparators(s.dir.path())),
                 qPrintable(message));
        // The table keeps its one row, and no backup folder was created inside the moved target.
        QCOMPARE(s.stored(u"ClassID, Name"_qs), (QList<QStringList>{{u"5"_qs, u"five"_qs}}));
        QVERIFY(!QFileInfo::exists(target + u"/Back"_qs) || QDir(target + u"/Back"_qs).isEmpty());
        QVERIFY(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(u"导入_"_qs).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_importrows.moc"
