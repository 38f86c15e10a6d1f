/*
 * Tests SuitsFile, which reads a suits list file into a RowSet and a TSuite and writes the table
 * back. The tests go through the Suits fixture, which holds a TSetup, TSuite, RowSet,
 * ScriptedPrompter and FixedClock for one server root. Most cases write bytes with writeBytes and
 * gbk, call reload(), inspect the table, the load report and the prompter, then call save() and
 * compare the bytes with text built by header() and suitOut(). suitIn() builds input sections that
 * may leave keys out, so the writer's filling shows. Other cases cover where the file is looked
 * for, timed backups, incomplete loads that make the save ask first, refused writes, a link out of
 * the root, palette lookups and recovery after a killed save.
 */
#include "suits/gamepalette.h"
#include "suits/suitsfile.h"
#include "suits/suittable.h"

#include "common/serverlayout.h"
#include "suits/suitrecords.h"
#include "db/rowset.h"
#include "platform/clock.h"
#include "platform/runjournal.h"
#include "platform/setup.h"
#include "support/childprocess.h"
#include "support/filebytes.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::snapshot;
using selvin::test::writeBytes;
using selvin::test::ScriptedPrompter;

namespace {

// Shown after the path when a custom path does not exist, and alone when there is no custom text
// and the root has no suits file.
const QString kMissing = QStringLiteral("  套装文件不存在！加载失败！");
const QString kSaved = QStringLiteral("保存完成！");
// The time the FixedClock reports; the backup names expected in backupBeforeEachSave are formatted
// from it.
const QDateTime kNow(QDate(2024, 3, 5), QTime(7, 8, 9));

QString repeat(const QString &entry, int times)
{
    return entry.repeated(times);
}

// Ends every line with CR LF, the last line included, as the writer does; an empty list gives a
// lone CR LF.
QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A suit section as the reader gets it; the keys the test leaves out are given as null.
QStringList suitIn(int number, const QString &useItems, const QString &attribute = QStringLiteral("1,2,3,"),
                   const QStringList &more = {QStringLiteral("ItemColor=1"), QStringLiteral("AbilColor=2"),
                                              QStringLiteral("ClientShow=1"), QStringLiteral("CalcByPercent=0")})
{
    // Keys come in the order name, the more list, Hint, UseItems, Attribute, SkillPlus. Passing
    // more replaces all four default entries, so a case can drop the colour and switch keys. An
    // empty useItems still writes the key, with no value.
    QStringList lines = {QStringLiteral("[%1]").arg(number), QStringLiteral("SuiteName=甲%1").arg(number)};
    lines << more << QStringLiteral("Hint=提示") << QStringLiteral("UseItems=") + useItems
          << QStringLiteral("Attribute=") + attribute << QStringLiteral("SkillPlus=1,2,3,4");
    return lines;
}

// The list section the writer puts first, closed by an empty line before the first suit.
QString header(int count)
{
    return QStringLiteral("[SuiteItems]\r\nCount=%1\r\n\r\n").arg(count);
}

// A suit section as the writer puts it: every key, 17 slots, 40 attributes, an empty line.
QString suitOut(int number, int nameOf, const QString &useItems, const QString &attribute,
                const QString &colours = QStringLiteral("1,2,1,0"))
{
    // The colours text gives ItemColor, AbilColor, ClientShow and CalcByPercent in that order, and
    // the closing empty QString makes crlf end the section with a blank line. number and nameOf
    // differ when a save renumbers suits, because the section number changes while SuiteName keeps
    // the loaded text.
    const QStringList c = colours.split(u',');
    return crlf({QStringLiteral("[%1]").arg(number), QStringLiteral("SuiteName=甲%1").arg(nameOf),
                 QStringLiteral("ItemColor=") + c[0], QStringLiteral("AbilColor=") + c[1],
                 QStringLiteral("ClientShow=") + c[2], QStringLiteral("CalcByPercent=") + c[3],
                 QStringLiteral("Hint=提示"), QStringLiteral("UseItems=") + useItems,
                 QStringLiteral("Attribute=") + attribute, QStringLiteral("SkillPlus=1,2,3,4"), QString()});
}

// Two items and 15 NULL placeholders make the 17 slots written for a suit that names only two
// items.
const QString kTwoItems = QStringLiteral("衣A,武B,") + repeat(QStringLiteral("NULL,"), 15);
// Three values and 37 zeros make the 40 attributes written when fewer are given.
const QString kThreeAttributes = QStringLiteral("1,2,3,") + repeat(QStringLiteral("0,"), 37);

// The suits state of the editor for one server root, as the suits tab holds it.
struct Suits {
    TSetup setup;
    TSuite suite;
    RowSet table;
    // Declared after setup, suite and table, so those members are constructed before file, which
    // receives them in its constructor.
    SuitsFile file{setup, suite, table};
    ScriptedPrompter prompter;
    FixedClock clock{kNow};

    explicit Suits(const QString &root, const QString &custom = QString())
    {
        setup.Path = root;
        // An empty custom text makes reload() use the root's default file, as candidatePaths
        // checks.
        file.setCustomText(custom);
    }
    bool reload(QString *error = nullptr) { return file.reload(prompter, error); }
    SuitsSaveResult save(QString *error = nullptr) { return file.saveSuitsFile(prompter, clock, error); }
    QStringList column(int c) const
    {
        QStringList values;
        for (int r = 0; r < table.recordCount(); ++r)
            values << table.text(r, c);
        return values;
    }
};

QString defaultFile(const QString &root)
{
    return ServerLayout(root).suitsFile();
}

} // namespace

class SuitsFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void sectionNumbersUntilSave();
    void candidatePaths();
    void backupBeforeEachSave();
    void badValueStopsTheLoad_data();
    void badValueStopsTheLoad();
    void undecodableFileIsIncomplete();
    void suitsOutsideCountMakeTheLoadIncomplete_data();
    void suitsOutsideCountMakeTheLoadIncomplete();
    void droppedContentSummary();
    void failedWriteKeepsModified();
    void killedSaveLeavesNothingAfterRecovery();
    void linkOutOfTheRootIsNotFollowed();
    void palette();
};

// File in, file out: load a custom file, save it, compare the bytes.
void SuitsFileTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    // One suit with two items, three attributes and every other key set; the next two rows reuse
    // this text.
    const QString one = crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                             + suitIn(0, QStringLiteral("衣A,武B,")));
    QTest::newRow("plain suit, missing slots and attributes filled")
        << gbk(one) << header(1) + suitOut(0, 0, kTwoItems, kThreeAttributes);
    // The same text with a UTF-8 byte order mark and LF endings. It loads, and the save still
    // writes the bytes gbk(expected) gives, with CR LF.
    QTest::newRow("LF line ends and a UTF-8 mark; written GBK, CR LF")
        << QByteArray("\xEF\xBB\xBF") + QString(one).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8()
        << header(1) + suitOut(0, 0, kTwoItems, kThreeAttributes);
    // Each line bends one rule, yet the output matches the plain suit: text before any section, a
    // padded lower-case section name, a comment, a padded upper-case key with the hex Count $1,
    // lower-case keys, a trailing space on a value, and suit [0] split by [Other] and then
    // continued. UseItems and Attribute also lack the final comma.
    QTest::newRow("INI rules: blanks, case, comments, a section continued, hex Count")
        << gbk(crlf({QStringLiteral("前言"), QStringLiteral("  [ suiteitems ]  "), QStringLiteral(" ; 注释"),
                     QStringLiteral("  COUNT = $1 "), QStringLiteral("[0]"), QStringLiteral("suitename = 甲0 "),
                     QStringLiteral("itemcolor=1"), QStringLiteral("ABILCOLOR=2"), QStringLiteral("[Other]"),
                     QStringLiteral("x=1"), QStringLiteral("[0]"), QStringLiteral("ClientShow=1"),
                     QStringLiteral("CalcByPercent=0"), QStringLiteral("Hint=提示"), QStringLiteral("UseItems=衣A,武B"),
                     QStringLiteral("Attribute=1,2,3"), QStringLiteral("SkillPlus=1,2,3,4")}))
        << header(1) + suitOut(0, 0, kTwoItems, kThreeAttributes);
    // [0] has no UseItems key and [1] has an empty one, so only [2] is loaded. It is written as
    // section 0 but keeps its name, hence suitOut(0, 2, ...).
    QTest::newRow("missing and empty UseItems: skipped, the rest renumbered")
        << gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=3")}
                    + QStringList{QStringLiteral("[0]"), QStringLiteral("SuiteName=无物品")}
                    + suitIn(1, QString()) + suitIn(2, QStringLiteral("衣A,武B,"))))
        << header(1) + suitOut(0, 2, kTwoItems, kThreeAttributes);
    // Each variant, the last one with no SuiteItems section at all, comes before a single suit
    // with an empty UseItems. Every variant must therefore load as an empty table that is not
    // marked incomplete, and save as header(0).
    for (const QString &count : {QStringLiteral("Count="), QStringLiteral("Count=0"), QStringLiteral("Count=-1"),
                                 QStringLiteral("Count=abc"), QStringLiteral("Count=1.5"), QString()}) {
        QStringList lines = {QStringLiteral("[SuiteItems]"), count};
        if (count.isEmpty())
            lines = {};
        QTest::addRow("no suits for \"%s\"", qPrintable(count.isEmpty() ? QStringLiteral("no SuiteItems") : count))
            << gbk(crlf(lines + suitIn(0, QString()))) << header(0);
    }
    // With Count=4, sections [1] and [3] load and are written as 0 and 1, keeping the names 甲1 and
    // 甲3. Numbers 0 and 2 are gaps, and [4] is at Count. [02], made by renaming suit 2's header,
    // is not read as suit 2, although its UseItems is not empty.
    QTest::newRow("Count too large: gaps skipped, numbers at or above Count and other names ignored")
        << gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=4")}
                    + suitIn(1, QStringLiteral("衣A,武B,")) + suitIn(3, QStringLiteral("衣A,武B,"))
                    + suitIn(4, QString()) + suitIn(2, QStringLiteral("衣A,")).replaceInStrings(
                        QStringLiteral("[2]"), QStringLiteral("[02]"))))
        << header(2) + suitOut(0, 1, kTwoItems, kThreeAttributes) + suitOut(1, 3, kTwoItems, kThreeAttributes);
    // NULL and null keep their places and are both written as NULL, so 勋章M stays the third slot,
    // followed by 14 NULLs. In the second suit the empty tokens between commas vanish, and 衣A and
    // 武B become the first two slots.
    QTest::newRow("NULL in any case keeps the place; doubled commas do not")
        << gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=2")}
                    + suitIn(0, QStringLiteral("NULL,null,勋章M,")) + suitIn(1, QStringLiteral(",,衣A,,武B,,,"))))
        << header(2)
               + suitOut(0, 0, QStringLiteral("NULL,NULL,勋章M,") + repeat(QStringLiteral("NULL,"), 14), kThreeAttributes)
               + suitOut(1, 1, kTwoItems, kThreeAttributes);
    QString eighteen;
    QString fortyOne;
    for (int i = 1; i <= 18; ++i)
        eighteen += QStringLiteral("物%1,").arg(i);
    // Even i give 0, odd i from 15 to 30 give 1, and other odd i give themselves: i=4 gives 0,
    // i=15 gives 1, i=31 gives 31. This keeps small values where a 255 limit applies, such as
    // index 14 in badValueStopsTheLoad_data.
    for (int i = 1; i <= 41; ++i)
        fortyOne += QStringLiteral("%1,").arg(i % 2 == 0 || (i >= 15 && i <= 30) ? i % 2 : i);
    // The input has 18 items and 41 attributes: $10, 0x10 and 007, then fortyOne from its fourth
    // token on. The output keeps items 物1 to 物17, and attributes 16, 16, 7 followed by fortyOne's
    // tokens four to forty, so the token from i=41 is dropped.
    QTest::newRow("tokens beyond 17 slots and 40 attributes are dropped; hex and leading zeros written plain")
        << gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                    + suitIn(0, eighteen, QStringLiteral("$10,0x10,007,") + fortyOne.section(u',', 3))))
        << header(1) + suitOut(0, 0, eighteen.section(u',', 0, 16) + u',',
                               QStringLiteral("16,16,7,") + fortyOne.section(u',', 3, 39) + u',');
    // more is replaced by a single ItemColor=x, so AbilColor, ClientShow and CalcByPercent are
    // missing and ItemColor is not a number; each of the four is written as 215.
    QTest::newRow("missing colours and switches default to 215")
        << gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                    + suitIn(0, QStringLiteral("衣A,武B,"), QStringLiteral("1,2,3,"), {QStringLiteral("ItemColor=x")})))
        << header(1) + suitOut(0, 0, kTwoItems, kThreeAttributes, QStringLiteral("215,215,215,215"));
    QTest::newRow("empty file: an empty table") << QByteArray() << header(0);
}

void SuitsFileTest::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    QVERIFY(writeBytes(file, input));
    // The custom text is the file itself, so nothing under the root's default path is read or
    // written.
    Suits suits(dir.path(), file);
    QString error;
    QVERIFY2(suits.reload(&error), qPrintable(error));
    QVERIFY(!suits.file.report().incomplete());
    QCOMPARE(suits.save(&error), SuitsSaveResult::Saved);
    QCOMPARE(readBytes(file), gbk(expected));
    QCOMPARE(suits.prompter.texts(), QStringList{kSaved});
    // The store holds what was written; a custom file means no backup.
    QCOMPARE(suits.file.sections().toText(), expected);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Mir200"))));
}

void SuitsFileTest::sectionNumbersUntilSave()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    QVERIFY(writeBytes(file, gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=6")}
                                      + suitIn(2, QStringLiteral("NULL,NULL,勋章M,")) + suitIn(4, QStringLiteral("衣A,"))))));
    Suits suits(dir.path(), file);
    // Set before reload() so the check below shows that a load clears the unsaved flag.
    suits.suite.Save = true;
    QVERIFY(suits.reload());
    // Until a save, the Number column keeps the file's section numbers 2 and 4; after the save
    // they read 0 and 1.
    QCOMPARE(suits.column(SuitColumn::Number), (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
    QCOMPARE(suits.column(SuitColumn::FirstSlot + 2), (QStringList{QStringLiteral("勋章M"), QString()}));
    // A NULL slot is loaded as a null field, not as the text NULL.
    QVERIFY(suits.table.isNull(0, SuitColumn::FirstSlot));
    // Cout keeps the Count read from the file, 6, although only two suits loaded, and the save
    // leaves it at 6.
    QCOMPARE(suits.suite.Cout, 6);
    QVERIFY(!suits.suite.Save);
    QCOMPARE(suits.save(), SuitsSaveResult::Saved);
    QCOMPARE(suits.column(SuitColumn::Number), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(suits.suite.Cout, 6);
}

void SuitsFileTest::candidatePaths()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QString loose = dir.filePath(QStringLiteral("loose.txt"));
    const QByteArray content = gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                                        + suitIn(0, QStringLiteral("衣A,武B,"))));
    QVERIFY(writeBytes(defaultFile(root), content));
    // The other root's file gains a trailing comment line. The save below drops that line, so the
    // bytes compared afterwards come from the writer.
    QVERIFY(writeBytes(defaultFile(other), content + gbk(QStringLiteral(";\r\n"))));
    QVERIFY(writeBytes(loose, content));

    {
        Suits suits(root);
        QVERIFY(suits.reload());
        QCOMPARE(suits.setup.SuitePath, defaultFile(root));
        QCOMPARE(suits.table.recordCount(), 1);
    }
    {
        // A custom text naming a server root: that root's file, saved there without a backup.
        Suits suits(root, other);
        QVERIFY(suits.reload());
        QCOMPARE(suits.setup.SuitePath, defaultFile(other));
        QCOMPARE(suits.save(), SuitsSaveResult::Saved);
        QCOMPARE(readBytes(defaultFile(other)), gbk(header(1) + suitOut(0, 0, kTwoItems, kThreeAttributes)));
        QVERIFY(!QFileInfo::exists(ServerLayout(root).suitBackFolder()));
        QVERIFY(!QFileInfo::exists(ServerLayout(other).suitBackFolder()));
    }
    {
        Suits suits(root, loose);
        QVERIFY(suits.reload());
        QCOMPARE(suits.setup.SuitePath, loose);
    }
    {
        Suits suits(root, dir.filePath(QStringLiteral("nowhere.txt")));
        QVERIFY(!suits.reload());
        QCOMPARE(suits.prompter.texts(), QStringList{dir.filePath(QStringLiteral("nowhere.txt")) + kMissing});
    }
    {
        // No custom text and no file: the message alone; the save then fails at the backup
        // and the edits stay marked unsaved.
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        Suits suits(empty);
        QVERIFY(!suits.reload());
        QCOMPARE(suits.prompter.texts(), QStringList{kMissing});
        QCOMPARE(suits.setup.SuitePath, QString());
        QCOMPARE(suits.table.recordCount(), 0);
        // Snapshot of the empty root, taken so that the failed save can be shown to create no file
        // or folder there.
        const auto before = snapshot(empty);
        suits.suite.Save = true;
        QString error;
        QCOMPARE(suits.save(&error), SuitsSaveResult::Failed);
        QVERIFY(error.contains(QStringLiteral("SuiteItemsList.txt")));
        QVERIFY(suits.suite.Save);
        QCOMPARE(snapshot(empty), before);
    }
}

void SuitsFileTest::backupBeforeEachSave()
{
    QTemporaryDir dir;
    // The leading comment is dropped on save, so only a byte copy of the file as it stood can
    // match the first backup.
    const QByteArray original = gbk(crlf(QStringList{QStringLiteral("; 原文"), QStringLiteral("[SuiteItems]"),
                                                     QStringLiteral("Count=1")}
                                         + suitIn(0, QStringLiteral("衣A,武B,"))));
    QVERIFY(writeBytes(defaultFile(dir.path()), original));
    Suits suits(dir.path());
    QVERIFY(suits.reload());
    QCOMPARE(suits.save(), SuitsSaveResult::Saved);
    const QByteArray first = readBytes(defaultFile(dir.path()));
    // A second save in the same second gets the next free backup name instead of failing.
    QVERIFY(suits.table.setText(SuitColumn::Name, QStringLiteral("乙")) && suits.table.post());
    QCOMPARE(suits.save(), SuitsSaveResult::Saved);
    const QString folder = ServerLayout(dir.path()).suitBackFolder();
    // Both names are formatted from kNow. The first backup holds the original file, and the second
    // holds the output of the first save.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{QStringLiteral("套装备份_2024年03月05日07时08分09秒.txt"),
                          QStringLiteral("套装备份_2024年03月05日07时08分09秒_2.txt")}));
    QCOMPARE(readBytes(folder + QStringLiteral("/套装备份_2024年03月05日07时08分09秒.txt")), original);
    QCOMPARE(readBytes(folder + QStringLiteral("/套装备份_2024年03月05日07时08分09秒_2.txt")), first);
    QVERIFY(readBytes(defaultFile(dir.path())).contains(gbk(QStringLiteral("SuiteName=乙\r\n"))));

    // A save that cannot write (a name the code page cannot hold) leaves no backup that
    // follows the file: an edit of the suits file in place afterwards changes none of them.
    QVERIFY(suits.table.setText(SuitColumn::Name, QStringLiteral("丙😀")) && suits.table.post());
    QCOMPARE(suits.save(), SuitsSaveResult::Failed);
    const auto backups = snapshot(folder);
    QFile suitsFile(defaultFile(dir.path()));
    QVERIFY(suitsFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && suitsFile.write("edited") == 6);
    suitsFile.close();
    QCOMPARE(snapshot(folder), backups);
}

void SuitsFileTest::badValueStopsTheLoad_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("attribute not a number") << QStringLiteral("Attribute=1,x,");
    QTest::newRow("attribute negative") << QStringLiteral("Attribute=-1,");
    // Fourteen zeros put 256 at index 14, the position this row treats as a switch.
    QTest::newRow("switch above 255") << QStringLiteral("Attribute=") + repeat(QStringLiteral("0,"), 14) + QStringLiteral("256,");
    // 4294967296 is one above the largest unsigned 32-bit value.
    QTest::newRow("attribute above 32 bits") << QStringLiteral("Attribute=4294967296,");
    QTest::newRow("colour above 255") << QStringLiteral("ItemColor=256");
}

// A value that does not fit ends the fill at that suit; the table is marked incomplete and
// the save asks before writing over the file.
void SuitsFileTest::badValueStopsTheLoad()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    // Suit 1 is the one given the bad key; suits 0 and 2 are valid, and Count=3 covers all three.
    QStringList bad = suitIn(1, QStringLiteral("衣A,"));
    bad.insert(1, key); // the first entry of a key is the one read
    const QByteArray content = gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=3")}
                                        + suitIn(0, QStringLiteral("衣A,")) + bad + suitIn(2, QStringLiteral("衣A,"))));
    QVERIFY(writeBytes(file, content));
    Suits suits(dir.path(), file);
    QString error;
    QVERIFY(!suits.reload(&error));
    // The error names the suit where the fill stopped; only suit 0, which comes before it, is in
    // the table.
    QVERIFY(error.startsWith(QStringLiteral("套装 [1]：")));
    QCOMPARE(suits.table.recordCount(), 1);
    QVERIFY(suits.file.report().incomplete());
    QCOMPARE(suits.file.report().incompleteReason(), error);

    // Answering no returns Declined and leaves the file byte for byte as it was. Exactly one
    // yes-or-no question was shown, and it quotes the load error.
    suits.prompter.queueAnswers({false});
    QCOMPARE(suits.save(), SuitsSaveResult::Declined);
    QCOMPARE(readBytes(file), content);
    QCOMPARE(suits.prompter.shown().size(), 1);
    QCOMPARE(suits.prompter.shown().at(0).kind, ScriptedPrompter::Shown::Kind::YesNo);
    QVERIFY(suits.prompter.shown().at(0).text.contains(error));
    // Answering yes writes the table as it stands, one suit, so the file now starts with header(1)
    // and suits 1 and 2 are gone.
    suits.prompter.queueAnswers({true});
    QCOMPARE(suits.save(), SuitsSaveResult::Saved);
    QVERIFY(readBytes(file).startsWith(gbk(header(1))));
}

void SuitsFileTest::undecodableFileIsIncomplete()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    const QByteArray content = gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                                        + suitIn(0, QStringLiteral("衣A,"))))
        + QByteArray("Hint=\x81\x20\r\n");
    QVERIFY(writeBytes(file, content));
    Suits suits(dir.path(), file);
    QString error;
    QVERIFY(!suits.reload(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(suits.table.recordCount(), 1); // shown, but marked as not the file
    QVERIFY(suits.file.report().incomplete());
    suits.prompter.queueAnswers({false});
    QCOMPARE(suits.save(), SuitsSaveResult::Declined);
    QCOMPARE(readBytes(file), content);
}

void SuitsFileTest::suitsOutsideCountMakeTheLoadIncomplete_data()
{
    QTest::addColumn<QStringList>("listLines");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("reason");
    const QString three = QStringLiteral("共 3 个套装未载入");
    // Without Count, no section lies inside the list, so the reason names all three sections and
    // none loads.
    QTest::newRow("no Count") << QStringList{QStringLiteral("[SuiteItems]")} << 0
                              << QStringLiteral("Count（缺失）没有包括套装段 [0]、[1]、[2]，") + three;
    // Here the reason is only checked to contain the note that Count is missing.
    QTest::newRow("no SuiteItems") << QStringList{} << 0 << QStringLiteral("Count（缺失）");
    QTest::newRow("negative") << QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=-1")} << 0
                              << QStringLiteral("Count（-1）");
    // Count=2 loads [0] and [1] and leaves [2] out, and the reason names it.
    QTest::newRow("too small") << QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=2")} << 2
                               << QStringLiteral("Count（2）没有包括套装段 [2]，共 1 个套装未载入");
}

// Suits that Count leaves out would be gone after a save: the load says so, the save asks.
void SuitsFileTest::suitsOutsideCountMakeTheLoadIncomplete()
{
    QFETCH(QStringList, listLines);
    QFETCH(int, loaded);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    const QByteArray content = gbk(crlf(listLines + suitIn(0, QStringLiteral("衣A,")) + suitIn(1, QStringLiteral("衣A,"))
                                        + suitIn(2, QStringLiteral("衣A,"))));
    QVERIFY(writeBytes(file, content));
    Suits suits(dir.path(), file);
    QVERIFY(suits.reload());
    QCOMPARE(suits.table.recordCount(), loaded);
    QVERIFY(suits.file.report().incomplete());
    QVERIFY2(suits.file.report().incompleteReason().contains(reason), qPrintable(suits.file.report().incompleteReason()));
    suits.prompter.queueAnswers({false});
    QCOMPARE(suits.save(), SuitsSaveResult::Declined);
    QCOMPARE(readBytes(file), content);
    QCOMPARE(suits.prompter.shown().size(), 1);
    QVERIFY(suits.prompter.shown().at(0).text.contains(reason));
}

void SuitsFileTest::droppedContentSummary()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    // How the counts arise: the comments are ;头 and ;尾, and the unrecognised line is the one
    // without '='. The unused sections are [3], at Count, and [Other], and the unknown or repeated
    // keys are Extra and the second Hint. Suit [1] has an empty UseItems, and suit [0]'s 18 items
    // exceed the 17 slots once. None of this marks the load incomplete.
    QVERIFY(writeBytes(file, gbk(crlf(QStringList{QStringLiteral(";头"), QStringLiteral("[SuiteItems]"),
                                                  QStringLiteral("Count=3"), QStringLiteral("无等号的行")}
                                      + suitIn(0, QStringLiteral("衣A,") + repeat(QStringLiteral("x,"), 17))
                                      + QStringList{QStringLiteral("Extra=1"), QStringLiteral("Hint=再一次")}
                                      + suitIn(1, QString()) + suitIn(2, QStringLiteral("衣A,"))
                                      + suitIn(3, QString())
                                      + QStringList{QStringLiteral("[Other]"), QStringLiteral(";尾")}))));
    Suits suits(dir.path(), file);
    QVERIFY(suits.reload());
    QCOMPARE(suits.file.report().droppedSummary,
             QStringLiteral("保存时不会写回：注释 2 行，无法识别的行 1 行，未用的段 2 个，未知或重复的键 2 个，"
                            "UseItems 为空而未载入的套装 1 个（1），物品或属性超出的值 1 处"));
    QVERIFY(!suits.file.report().incomplete());
}

void SuitsFileTest::failedWriteKeepsModified()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("suits.txt"));
    const QByteArray content = gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                                        + suitIn(0, QStringLiteral("衣A,"))));
    QVERIFY(writeBytes(file, content));
    Suits suits(dir.path(), file);
    QVERIFY(suits.reload());
    // A name the file's code page cannot hold: refused rather than written as "?".
    QVERIFY(suits.table.setText(SuitColumn::Name, QStringLiteral("套装\U0001F600")) && suits.table.post());
    suits.suite.Save = true;
    QString error;
    QCOMPARE(suits.save(&error), SuitsSaveResult::Failed);
    // The error comes back through the out parameter, starting with the file path in native form;
    // no message is shown.
    QVERIFY2(error.startsWith(QDir::toNativeSeparators(file)), qPrintable(error));
    QVERIFY(suits.suite.Save);
    QCOMPARE(readBytes(file), content);
    QVERIFY(suits.prompter.texts().isEmpty());
}

void SuitsFileTest::linkOutOfTheRootIsNotFollowed()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shell shortcut on Windows, which the file system does not follow");
#endif
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("suits.txt"));
    const QByteArray content = gbk(crlf(QStringList{QStringLiteral("[SuiteItems]"), QStringLiteral("Count=1")}
                                        + suitIn(0, QStringLiteral("衣A,"))));
    QVERIFY(writeBytes(outside, content));
    QVERIFY(QDir().mkpath(QFileInfo(defaultFile(root.path())).absolutePath()));
    // The default path becomes a symbolic link to a file outside the root; reload() must refuse it
    // with an error that starts with that path.
    QVERIFY(QFile::link(outside, defaultFile(root.path())));
    Suits suits(root.path());
    QString error;
    QVERIFY(!suits.reload(&error));
    QVERIFY(error.startsWith(defaultFile(root.path())));
    QCOMPARE(suits.table.recordCount(), 0);
    suits.prompter.queueAnswers({true}); // save the empty table anyway
    QCOMPARE(suits.save(&error), SuitsSaveResult::Failed);
    // Even with the prompt answered yes, the save fails, the outside file keeps its bytes, and the
    // root gets no backup.
    QCOMPARE(readBytes(outside), content);
    QVERIFY(!QDir(ServerLayout(root.path()).suitBackFolder()).exists()
            || QDir(ServerLayout(root.path()).suitBackFolder()).isEmpty());
}

void SuitsFileTest::palette()
{
    // 256 entries; the index just past the end, 256, gives 0.
    QCOMPARE(gamePalette().size(), size_t(256));
    QCOMPARE(gamePaletteRgb(0), 0x000000u);
    QCOMPARE(gamePaletteRgb(16), 0x181010u);
    QCOMPARE(gamePaletteRgb(215), 0x10FF00u);
    QCOMPARE(gamePaletteRgb(255), 0xFFFFFFu);
    QCOMPARE(gamePaletteRgb(256), 0u);
}

// A save killed while the new file is written: the next start removes its temporary file
// and the backup, which is still a second name of the unchanged file.
void SuitsFileTest::killedSaveLeavesNothingAfterRecovery()
{
#ifndef Q_OS_UNIX
    QSKIP("kills a child process");
#else
    QTemporaryDir dir;
    const QString root = dir.path();
    QStringList lines = {QStringLiteral("[SuiteItems]"), QStringLiteral("Count=8")};
    for (int i = 0; i < 8; ++i) // a file well above the size the child may write
        lines << suitIn(i, QStringLiteral("衣A,武B,"));
    QVERIFY(writeBytes(defaultFile(root), gbk(crlf(lines))));
    // The backup folder exists before the snapshot, so the state after recovery can equal the
    // snapshot exactly.
    QVERIFY(QDir().mkpath(ServerLayout(root).suitBackFolder()));
    const QMap<QString, QByteArray> before = snapshot(root);

    // The lambda returns 3 if setting up the edit fails and 4 once save() comes back. Expecting -1
    // shows the child returned neither, having stopped after killOnWritingBeyond(1024) was armed
    // and before save() returned.
    QCOMPARE(test::runInChild([&] {
                 Suits suits(root);
                 if (!suits.reload() || !suits.table.setText(SuitColumn::Name, QStringLiteral("乙"))
                     || !suits.table.post())
                     return 3;
                 test::killOnWritingBeyond(1024);
                 suits.save();
                 return 4;
             }),
             -1);
    QVERIFY(snapshot(root) != before);

    // recoverInterruptedRuns must report no failures. The root then matches the snapshot byte for
    // byte, the summary counts one backup and one temporary file removed, and the run folder is
    // gone.
    const RecoveryResult result = recoverInterruptedRuns(root);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.summary()));
    QCOMPARE(snapshot(root), before);
    QCOMPARE(result.summary(), QStringLiteral("已删除中断的保存留下的无效备份1个；已清除残留的临时文件1个"));
    QVERIFY(!QFileInfo::exists(runFolderOf(root)));
#endif
}

QTEST_GUILESS_MAIN(SuitsFileTest)
#include "tst_suitsfile.moc"
