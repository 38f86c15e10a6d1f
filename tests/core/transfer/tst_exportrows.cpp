/*
 * Runs ExportRows over a table opened by test::OpenTable and compares the file it writes, byte for
 * byte, with the GBK encoding of the expected text. Rows come from referenceColumns with every
 * non-key column set to "v<position>", so each value in a written line can be traced to its
 * column. The options choose the kind of line (outMode), separator and extension (outType), and
 * whether the head and tail texts are added (addMode). Besides file content, the tests check the
 * prompter's messages, the order of progress reports, that the view's search and current row come
 * back unchanged, and that a failed export leaves the disk as it was.
 */
#include "db/referenceschema.h"
#include "transfer/exportrows.h"
#include "fixtures/opentable.h"
#include "platform/gbkcodec.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QTest>

using namespace selvin;

namespace {

// A row whose every column but the key holds "v" + its position, apart from the columns given.
test::RowValues markedRow(GameTable table, int id, const test::RowValues &overrides = {})
{
    // Position 0 is the key and gets the id; the overrides are inserted afterwards, so they
    // replace a marked value or add a column by name.
    test::RowValues row;
    const QList<ReferenceColumn> &columns = referenceColumns(table);
    for (int p = 0; p < columns.size(); ++p)
        row.insert(columns.at(p).name, p == 0 ? QString::number(id) : QStringLiteral("v%1").arg(p));
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The values of positions 2.. of a marked row, joined.
QString markedSqliteLine(GameTable table, const QString &separator)
{
    // Starts at position 2, so the key and position 1 never appear: the line is v2, v3, … up to
    // the last column.
    QStringList values;
    for (int p = 2; p < referenceColumns(table).size(); ++p)
        values.append(QStringLiteral("v%1").arg(p));
    return values.join(separator);
}

// Only ClassID and Name are set, which is enough for the name-only outputs.
test::RowValues named(int id, const QString &name)
{
    return {{QStringLiteral("ClassID"), QString::number(id)}, {QStringLiteral("Name"), name}};
}

} // namespace

// The export file as bytes: its name and place, the three kinds of line, the rows a search
// text lets through, what GBK cannot hold, and failures that leave nothing behind.
class TestExportRows : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void dbcLines_data();
    void dbcLines();
    void fileNames_data();
    void fileNames();
    void missingFolderIsCreated();
    void searchText_data();
    void searchText();
    void unencodableValuesAreCounted();
    void progressRisesToTheTotalBeforeTheMessage();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void linkInPlaceOfTheFileIsNotWrittenThrough_data();
    void linkInPlaceOfTheFileIsNotWrittenThrough();
};

void TestExportRows::lines_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("outMode");
    QTest::addColumn<int>("outType");
    QTest::addColumn<int>("addMode");
    QTest::addColumn<QList<test::RowValues>>("rows");
    QTest::addColumn<QString>("expected");

    const auto item = int(GameTable::Item);
    // CR LF goes between rows and never after the last, so two rows give exactly one CR LF;
    // addMode 3 adds no head or tail to full lines.
    QTest::newRow("sqlite text: positions 2 to the last, CR LF between rows only")
        << item << 0 << 0 << 3 << QList<test::RowValues>{markedRow(GameTable::Item, 1), markedRow(GameTable::Item, 2)}
        << markedSqliteLine(GameTable::Item, QStringLiteral(";")) + QStringLiteral("\r\n")
               + markedSqliteLine(GameTable::Item, QStringLiteral(";"));
    // outMode 2 also writes full lines, here with outType 1's comma.
    QTest::newRow("sqlite csv")
        << int(GameTable::Monster) << 2 << 1 << 0 << QList<test::RowValues>{markedRow(GameTable::Monster, 200000)}
        << markedSqliteLine(GameTable::Monster, QStringLiteral(","));
    {
        // ClassType is the skill's position 2: the expected line is ";" followed by the marked
        // line from its second value on, so the empty value keeps its slot instead of being
        // dropped.
        test::RowValues skill = markedRow(GameTable::Skill, 100000, {{QStringLiteral("ClassType"), QString()}});
        QTest::newRow("empty ClassType keeps its place")
            << int(GameTable::Skill) << 0 << 0 << 0 << QList<test::RowValues>{skill}
            << QStringLiteral(";") + markedSqliteLine(GameTable::Skill, QStringLiteral(";")).section(u';', 1);
    }
    const QList<test::RowValues> names{named(1, QStringLiteral("屠龙")), named(2, QStringLiteral("裁决之杖"))};
    // With outMode 1 each line is the name alone; addMode 3 adds the head and the tail, 1 only the
    // head, 2 only the tail and 0 neither.
    QTest::newRow("names, head and tail") << item << 1 << 0 << 3 << names
                                          << QStringLiteral("give 屠龙 1\r\ngive 裁决之杖 1");
    QTest::newRow("names, head only") << item << 1 << 1 << 1 << names << QStringLiteral("give 屠龙\r\ngive 裁决之杖");
    QTest::newRow("names, tail only") << item << 1 << 0 << 2 << names << QStringLiteral("屠龙 1\r\n裁决之杖 1");
    QTest::newRow("names, neither") << item << 1 << 0 << 0 << names << QStringLiteral("屠龙\r\n裁决之杖");
    // Only three columns are set; the line is the SkillName value and nothing else.
    QTest::newRow("skill names come from SkillName")
        << int(GameTable::Skill) << 1 << 0 << 0
        << QList<test::RowValues>{{{QStringLiteral("ClassID"), QStringLiteral("100000")},
                                   {QStringLiteral("SkillID"), QStringLiteral("12")},
                                   {QStringLiteral("SkillName"), QStringLiteral("火球术")}}}
        << QStringLiteral("火球术");
    // No rows still gives a written file, empty, along with the usual success message.
    QTest::newRow("empty view: zero bytes") << item << 0 << 0 << 0 << QList<test::RowValues>{} << QString();
}

void TestExportRows::lines()
{
    QFETCH(int, table);
    QFETCH(int, outMode);
    QFETCH(int, outType);
    QFETCH(int, addMode);
    QFETCH(QList<test::RowValues>, rows);
    QFETCH(QString, expected);
    test::OpenTable t;
    QVERIFY(t.open(GameTable(table), rows));
    ExportOptions options;
    options.table = GameTable(table);
    options.outMode = outMode;
    options.outType = outType;
    options.addMode = addMode;
    options.head = QStringLiteral("give ");
    options.tail = QStringLiteral(" 1");
    // No options.folder is set, so the file lands in the program folder passed here, the fixture's
    // folder.
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY2(result.written, qPrintable(result.failure));
    // Success shows exactly one message.
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("导出完成!")});
    // Equal to test::gbk(expected) byte for byte, so nothing comes before the first line or after
    // the last.
    QCOMPARE(test::readBytes(result.path), test::gbk(expected));
}

void TestExportRows::dbcLines_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("outMode");
    QTest::addColumn<int>("outType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("fields"); // "k=value" checks; the rest follow the field maps

    // Checks are made on the second row, key 8: field 0 writes position 0, hence "0=8"; field 45
    // writes position 55, hence "45=v55"; fields 24, 27 and 28 are the item's fixed "0"s.
    QTest::newRow("item text") << int(GameTable::Item) << 0 << 0 << QStringLiteral("物品.TXT")
                               << QStringList{QStringLiteral("0=8"), QStringLiteral("1=v3"), QStringLiteral("24=0"),
                                              QStringLiteral("27=0"), QStringLiteral("28=0"), QStringLiteral("45=v55")};
    // With DBC, outMode 1 still writes full lines, yet the file name takes the names-mode suffix.
    QTest::newRow("item names mode: full lines, _名字") << int(GameTable::Item) << 1 << 1 << QStringLiteral("物品_名字.CSV")
                                                      << QStringList{QStringLiteral("1=v3"), QStringLiteral("24=0")};
    // Field 0 writes position 3, field 9 position 12 and field 27 position 34.
    QTest::newRow("monster") << int(GameTable::Monster) << 2 << 0 << QStringLiteral("怪物.TXT")
                             << QStringList{QStringLiteral("0=v3"), QStringLiteral("9=v12"), QStringLiteral("27=v34")};
    QTest::newRow("skill") << int(GameTable::Skill) << 0 << 0 << QStringLiteral("技能.TXT")
                           << QStringList{QStringLiteral("1=v5"), QStringLiteral("45=v4")};
}

void TestExportRows::dbcLines()
{
    QFETCH(int, table);
    QFETCH(int, outMode);
    QFETCH(int, outType);
    QFETCH(QString, fileName);
    QFETCH(QStringList, fields);
    test::OpenTable t;
    QVERIFY(t.open(GameTable(table), {markedRow(GameTable(table), 7), markedRow(GameTable(table), 8)}));
    ExportOptions options;
    options.table = GameTable(table);
    options.layout = ExchangeLayout::DBC;
    options.outMode = outMode;
    options.outType = outType;
    // addMode 3 with a head text set, to show that neither reaches a DBC line.
    options.addMode = 3;
    options.head = QStringLiteral("head");
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY2(result.written, qPrintable(result.failure));
    QCOMPARE(QFileInfo(result.path).fileName(), fileName);

    const QString separator = exportSeparator(outType);
    // Two rows joined by CR LF split on '\n' into two pieces, the first keeping its '\r' and the
    // last having no terminator.
    const QList<QByteArray> lines = test::readBytes(result.path).split('\n');
    QCOMPARE(lines.size(), 2);
    // Every DBC line ends with the separator, on the first line just before the CR.
    QVERIFY(lines.at(0).endsWith(separator.toLatin1() + "\r"));
    const QString line = QString::fromLatin1(lines.at(1));
    QVERIFY(line.endsWith(separator));
    QVERIFY(!line.contains(QStringLiteral("head"))); // head and tail belong to name lists only
    // chopped(1) drops the final one-character separator, so the split gives fieldCount values,
    // not valueCount.
    const QStringList values = line.chopped(1).split(separator);
    QCOMPARE(values.size(), dbcLayout(GameTable(table)).fieldCount());
    // Each check is "index=value": the text before '=' indexes the split values, the text after it
    // is what that value must be.
    for (const QString &check : fields)
        QCOMPARE(values.at(check.section(u'=', 0, 0).toInt()), check.section(u'=', 1));
}

void TestExportRows::fileNames_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("outMode");
    QTest::addColumn<int>("outType");
    QTest::addColumn<QString>("name");
    QTest::newRow("item text") << int(GameTable::Item) << 0 << 0 << QStringLiteral("物品.TXT");
    QTest::newRow("monster names csv") << int(GameTable::Monster) << 1 << 1 << QStringLiteral("怪物_名字.CSV");
    QTest::newRow("skill all") << int(GameTable::Skill) << 2 << 0 << QStringLiteral("技能.TXT");
}

void TestExportRows::fileNames()
{
    QFETCH(int, table);
    QFETCH(int, outMode);
    QFETCH(int, outType);
    QFETCH(QString, name);
    ExportOptions options;
    options.table = GameTable(table);
    options.outMode = outMode;
    options.outType = outType;
    // The name depends only on table, outMode and outType: outMode 1 adds the names suffix, 0 and
    // 2 give the same name, and outType chooses the extension.
    QCOMPARE(exportFileName(options), name);
    // Without a folder the file goes into the program folder, the path in native separators.
    QCOMPARE(exportFilePath(options, QStringLiteral("/prog")), QDir::toNativeSeparators(QStringLiteral("/prog/") + name));
    options.folder = QStringLiteral("/out/x");
    QCOMPARE(exportFilePath(options, QStringLiteral("/prog")), QDir::toNativeSeparators(QStringLiteral("/out/x/") + name));
}

void TestExportRows::missingFolderIsCreated()
{
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {named(1, QStringLiteral("屠龙"))}));
    ExportOptions options;
    options.outMode = 1;
    // Three folders down, none of which exist yet; the export creates the whole chain and ignores
    // the program folder because options.folder is set.
    options.folder = t.dir.filePath(QStringLiteral("a/b/c"));
    const ExportResult result = ExportRows(t.view, options, t.dir.filePath(QStringLiteral("program")), t.prompter);
    QVERIFY2(result.written, qPrintable(result.failure));
    // The default options export items: outMode 1 gives the names file with the ".TXT" of outType
    // 0.
    QCOMPARE(result.path, QDir::toNativeSeparators(t.dir.filePath(QStringLiteral("a/b/c/物品_名字.TXT"))));
    QCOMPARE(test::readBytes(result.path), test::gbk(QStringLiteral("屠龙")));
}

void TestExportRows::searchText_data()
{
    QTest::addColumn<int>("outMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("当前数据: the rows the search shows") << 0 << QStringLiteral("铁剑\r\n铁剑2");
    QTest::newRow("名字 likewise") << 1 << QStringLiteral("铁剑\r\n铁剑2");
    // All four rows, in the table's order, whichever ones the search shows.
    QTest::newRow("全部: search lifted") << 2 << QStringLiteral("木剑\r\n铁剑\r\n短剑\r\n铁剑2");
}

void TestExportRows::searchText()
{
    QFETCH(int, outMode);
    QFETCH(QString, expected);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {named(1, QStringLiteral("木剑")), named(2, QStringLiteral("铁剑")),
                                     named(3, QStringLiteral("短剑")), named(4, QStringLiteral("铁剑2"))}));
    const int name = t.view.columnIndex(QStringLiteral("Name"));
    // The search is limited to the Name column and matches two rows; the current row is set so
    // that its return can be checked.
    QVERIFY(t.view.setSearch(QStringLiteral("铁剑"), {name}));
    QVERIFY(t.view.setCurrentRow(1));
    ExportOptions options;
    options.outMode = outMode;
    options.addMode = 0;
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY2(result.written, qPrintable(result.failure));
    // Decoded from GBK and split on CR LF, the separator between rows.
    QStringList lines = gbk::decodeLossy(test::readBytes(result.path)).split(QStringLiteral("\r\n"));
    if (outMode != 1) // full lines: the name is their second value
        for (QString &line : lines)
            line = line.section(u';', 1, 1);
    QCOMPARE(lines.join(QStringLiteral("\r\n")), expected);
    // The view comes back exactly as set, even after outMode 2 read every row: same search text
    // and columns, two visible records, and row 1 still current, holding 铁剑2.
    QCOMPARE(t.view.searchText(), QStringLiteral("铁剑"));
    QCOMPARE(t.view.searchColumns(), QList<int>{name});
    QCOMPARE(t.view.recordCount(), 2);
    QCOMPARE(t.view.currentRow(), 1);
    QCOMPARE(t.view.text(1, name), QStringLiteral("铁剑2"));
}

void TestExportRows::unencodableValuesAreCounted()
{
    test::OpenTable t;
    // The first name ends in a character outside the Basic Multilingual Plane, held as a surrogate
    // pair.
    QList<test::RowValues> rows{named(1, QStringLiteral("剑😀")), named(2, QStringLiteral("屠龙"))};
    for (int id = 3; id <= 9; ++id)
        rows.append(named(id, QStringLiteral("盾") + QChar(0x0E01))); // Thai: not in GBK
    QVERIFY(t.open(GameTable::Item, rows));
    ExportOptions options;
    options.outMode = 1;
    options.addMode = 2;
    options.tail = QStringLiteral("✓"); // GBK has no check mark either: counted once per line
    ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY2(result.written, qPrintable(result.failure));
    // The surrogate pair becomes one '?', not two; each character GBK cannot hold becomes a single
    // '?'.
    QByteArray expected = test::gbk(QStringLiteral("剑?")) + "?\r\n" + test::gbk(QStringLiteral("屠龙")) + '?';
    for (int id = 3; id <= 9; ++id)
        expected += "\r\n" + test::gbk(QStringLiteral("盾")) + "??";
    QCOMPARE(test::readBytes(result.path), expected);
    const QStringList texts = t.prompter.texts();
    // The success message comes first, then one message about the replaced characters.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0), QStringLiteral("导出完成!"));
    // 17 = row 1's name and tail, row 2's tail, and the name and tail of rows 3 to 9 (7 × 2).
    QVERIFY2(texts.at(1).startsWith(QStringLiteral("有 17 个值含有 GBK 编码无法写出的字符")), qPrintable(texts.at(1)));
    // Each place gives the key, the value in brackets and the column; the tail is named by its own
    // label rather than by a column.
    QVERIFY(texts.at(1).contains(QStringLiteral("\nClassID 1（剑😀） 的 Name\nClassID 1（剑😀） 的 数据尾\n")));
    QVERIFY(texts.at(1).endsWith(QStringLiteral("\n……")));
    QCOMPARE(texts.at(1).count(u'\n'), 6); // five places named, then the ellipsis
}

// Thousands of rows, one of them not writable in GBK: the walk that replaces such characters
// starts over, and the counts still only rise.
void TestExportRows::progressRisesToTheTotalBeforeTheMessage()
{
    constexpr int total = 4500;
    test::OpenTable t;
    QList<test::RowValues> rows;
    for (int id = 1; id <= total; ++id)
        rows.append(named(id, id == 3000 ? QStringLiteral("盾") + QChar(0x0E01) : QStringLiteral("剑%1").arg(id)));
    QVERIFY(t.open(GameTable::Item, rows));
    ExportOptions options;
    options.outMode = 1;
    QList<std::pair<int, int>> calls;
    QStringList messagesAtEnd;
    // Each report is recorded, and at the final one the messages shown so far are copied.
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter, [&](int done, int of) {
        calls.append({done, of});
        if (done == of)
            messagesAtEnd = t.prompter.texts();
    });
    QVERIFY2(result.written, qPrintable(result.failure));
    // At least a first report, one in between and a last.
    QVERIFY2(calls.size() >= 3, "reports along the way");
    QCOMPARE(calls.first(), std::make_pair(0, total));
    QCOMPARE(calls.last(), std::make_pair(total, total));
    // Every report carries the same total, and done rises strictly, so the pass that replaces
    // characters must not repeat or lower a count.
    for (qsizetype i = 1; i < calls.size(); ++i) {
        QCOMPARE(calls.at(i).second, total);
        QVERIFY2(calls.at(i).first > calls.at(i - 1).first, qPrintable(QString::number(calls.at(i).first)));
    }
    // No message had been shown by the final report: both messages come after progress reaches the
    // total.
    QCOMPARE(messagesAtEnd, QStringList());
    QCOMPARE(t.prompter.texts().size(), 2); // done, and the replaced character
}

void TestExportRows::failureLeavesNoFile_data()
{
    QTest::addColumn<QString>("blocker"); // what stands where the export goes
    QTest::addColumn<QString>("folder");  // below the test folder
    // The folder cannot be created because a plain file stands at its parent's path.
    QTest::newRow("a file where a parent folder should be") << QStringLiteral("file") << QStringLiteral("file/sub");
    // A folder stands where the default item file (outMode 2, outType 0) would be written.
    QTest::newRow("a folder named like the export file") << QStringLiteral("out/物品.TXT/") << QStringLiteral("out");
}

void TestExportRows::failureLeavesNoFile()
{
    QFETCH(QString, blocker);
    QFETCH(QString, folder);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {named(1, QStringLiteral("木剑")), named(2, QStringLiteral("铁剑"))}));
    // A trailing '/' marks a folder to create; otherwise a one-byte file is written.
    if (blocker.endsWith(u'/'))
        QVERIFY(QDir().mkpath(t.dir.filePath(blocker)));
    else
        QVERIFY(test::writeBytes(t.dir.filePath(blocker), "x"));
    // A snapshot of every file under the test folder, contents included, taken before the export.
    const QMap<QString, QByteArray> before = test::snapshot(t.dir.path());
    // With no columns given, the search narrows the view to one row, to show the view comes back
    // as it was.
    QVERIFY(t.view.setSearch(QStringLiteral("铁剑")));
    ExportOptions options;
    options.outMode = 2;
    options.folder = t.dir.filePath(folder);
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY(!result.written);
    // The failure text is the only message, shown once.
    QCOMPARE(t.prompter.texts(), QStringList{result.failure});
    // The failure must say more than its six-character "Error:" prefix.
    QVERIFY2(result.failure.startsWith(QStringLiteral("Error:")) && result.failure.size() > 6, qPrintable(result.failure));
    // No file is added, removed or changed anywhere under the test folder.
    QCOMPARE(test::snapshot(t.dir.path()), before);
    QCOMPARE(t.view.searchText(), QStringLiteral("铁剑"));
    QCOMPARE(t.view.recordCount(), 1);
}

void TestExportRows::linkInPlaceOfTheFileIsNotWrittenThrough_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("to a file elsewhere") << false;
    QTest::newRow("dangling") << true;
}

void TestExportRows::linkInPlaceOfTheFileIsNotWrittenThrough()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights on Windows");
#endif
    QFETCH(bool, dangling);
    test::OpenTable t;
    QVERIFY(t.open(GameTable::Item, {named(1, QStringLiteral("木剑"))}));
    QTemporaryDir elsewhere;
    // The target lies outside the test folder; when dangling it is never created.
    const QString target = elsewhere.filePath(QStringLiteral("passwd"));
    if (!dangling)
        QVERIFY(test::writeBytes(target, "untouched"));
    const QString folder = t.dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // The default item file name, where the export would write.
    const QString link = folder + QStringLiteral("/物品.TXT");
    QVERIFY(QFile::link(target, link));

    ExportOptions options;
    options.folder = folder;
    const ExportResult result = ExportRows(t.view, options, t.dir.path(), t.prompter);
    QVERIFY(!result.written);
    QCOMPARE(t.prompter.texts(), QStringList{result.failure});
    // The failure mentions a link and names the link's path in native separators.
    QVERIFY2(result.failure.contains(QStringLiteral("链接")) && result.failure.contains(QDir::toNativeSeparators(link)),
             qPrintable(result.failure));
    // The link still points at the same target, and that target is unchanged or still absent.
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    if (dangling)
        QVERIFY(!QFileInfo::exists(target));
    else
        QCOMPARE(test::readBytes(target), QByteArray("untouched"));
}

QTEST_GUILESS_MAIN(TestExportRows)
#include "tst_exportrows.moc"
