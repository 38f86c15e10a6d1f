/*
 * Checks the field tables that dbcLayout returns for the item, monster and skill tables in both
 * directions. The export side says, per written field, which column position it takes or what
 * fixed text it writes; the import side says, per column position, whether it gets the key, the
 * prefixed class name, fixed text or a read field. The helpers flatten each side into strings such
 * as "p4" or "p5=e(f2)", so a whole table compares as one QStringList and a mismatch shows at its
 * place. A cross-check then ties every field the import reads back to a position the export
 * writes.
 */
#include "transfer/dbclayout.h"

#include <QTest>

using namespace selvin;

namespace {

// The columns a "DBC" line writes, field by field: a number is a column position, "0" the
// fixed text. Written out from the field tables of the format, not from the code's builders.
QStringList range(int first, int last)
{
    // Inclusive at both ends: range(4, 25) yields the 22 strings p4 to p25, and a first greater
    // than last yields an empty list.
    QStringList out;
    for (int p = first; p <= last; ++p)
        out.append(QStringLiteral("p%1").arg(p));
    return out;
}

// Flattens the export side in field order: a field with a position of 0 or more shows as
// p<position>, any other field as its fixedText, so each "0" in the expected lists is a field that
// writes fixed text.
QStringList written(const DbcLayout &layout)
{
    QStringList out;
    for (const DbcField &f : layout.fields)
        out.append(f.position >= 0 ? QStringLiteral("p%1").arg(f.position) : f.fixedText);
    return out;
}

// "p<position>=<what>" for every import step, in the order taken.
QStringList stored(const DbcLayout &layout)
{
    QStringList out;
    for (const DbcStep &s : layout.steps) {
        QString what;
        switch (s.kind) {
        case DbcStep::Kind::Key: what = QStringLiteral("key"); break;
        // Rendered as the layout's classPrefix followed by "key", so the expected strings pin the
        // prefix of each table: "item_key", "mon_key" and "Skill_key".
        case DbcStep::Kind::ClassName: what = layout.classPrefix + QStringLiteral("key"); break;
        case DbcStep::Kind::Text: what = QLatin1Char('\'') + s.text + QLatin1Char('\''); break;
        case DbcStep::Kind::Field:
            // ZeroIfEmpty shows as e(fN), NulIfEmpty as nul(fN), and any other read mode as a bare
            // fN.
            what = (s.read == DbcRead::ZeroIfEmpty ? QStringLiteral("e(f%1)")
                    : s.read == DbcRead::NulIfEmpty ? QStringLiteral("nul(f%1)")
                                                    : QStringLiteral("f%1")).arg(s.field);
            break;
        }
        out.append(QStringLiteral("p%1=").arg(s.position) + what);
    }
    return out;
}

// Pairs positions firstPos..lastPos with consecutive fields from firstField in the given form:
// runOf(4, 25, 2) gives p4=e(f2) up to p25=e(f23).
QStringList runOf(int firstPos, int lastPos, int firstField, const QString &form = QStringLiteral("e(f%1)"))
{
    QStringList out;
    for (int p = firstPos; p <= lastPos; ++p)
        out.append(QStringLiteral("p%1=").arg(p) + form.arg(firstField + p - firstPos));
    return out;
}

// One step per position, each writing the same text: fixedRun(47, 54, "0") is eight steps of '0',
// and an empty text renders as p<n>=''.
QStringList fixedRun(int firstPos, int lastPos, const QString &text)
{
    QStringList out;
    for (int p = firstPos; p <= lastPos; ++p)
        out.append(QStringLiteral("p%1='%2'").arg(p).arg(text));
    return out;
}

} // namespace

class TestDbcLayout : public QObject {
    Q_OBJECT
private slots:
    void exportFields_data();
    void exportFields();
    void importSteps_data();
    void importSteps();
    void bothDirectionsAgree();
    void separatorsAndExtensions();
};

void TestDbcLayout::exportFields_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QStringList>("expected");
    const QString z = QStringLiteral("0");
    // 2 + 22 + 8 + 6 + 2 + 4 + 2 = 46 entries, the fieldCount checked below; positions 29 to 34
    // come out of order, and positions 1 and 2, which the import fills from the key and fixed
    // text, are never written.
    QTest::newRow("item") << int(GameTable::Item)
                          << (QStringList{QStringLiteral("p0"), QStringLiteral("p3")} + range(4, 25)
                              + QStringList{z, QStringLiteral("p27"), QStringLiteral("p28"), z, z,
                                            QStringLiteral("p34"), QStringLiteral("p31"), QStringLiteral("p32")}
                              + range(35, 40) + QStringList{QStringLiteral("p30"), QStringLiteral("p29")}
                              + range(41, 44) + QStringList{QStringLiteral("p46"), QStringLiteral("p55")});
    // 10 + 5 + 13 = 28 fields; positions 13, 15, 19 and 21 are not written, and the import fills
    // each from the same field as the position just before it.
    QTest::newRow("monster") << int(GameTable::Monster)
                             << (range(3, 12) + QStringList{QStringLiteral("p14"), QStringLiteral("p16"),
                                                            QStringLiteral("p17"), QStringLiteral("p18"),
                                                            QStringLiteral("p20")}
                                 + range(22, 34));
    // 1 + 10 + 31 + 3 + 1 = 46 fields: positions 33..63 are written before 15..17, and the last
    // field is position 4.
    QTest::newRow("skill") << int(GameTable::Skill)
                           << (QStringList{QStringLiteral("p3")} + range(5, 14) + range(33, 63)
                               + range(15, 17) + QStringList{QStringLiteral("p4")});
}

void TestDbcLayout::exportFields()
{
    QFETCH(int, table);
    QFETCH(QStringList, expected);
    const DbcLayout &layout = dbcLayout(GameTable(table));
    QCOMPARE(written(layout), expected);
    QCOMPARE(layout.fieldCount(), table == int(GameTable::Monster) ? 28 : 46);
    // Each line ends with the separator, so splitting one gives an empty value after the last
    // field; the import's report accordingly expects 47 values for the item's 46 fields.
    QCOMPARE(layout.valueCount(), layout.fieldCount() + 1);
}

void TestDbcLayout::importSteps_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("lastPosition");
    const QString z = QStringLiteral("0");
    auto s = [](const char *text) { return QString::fromUtf8(text); };

    // Field 0, the key, is not read back, and neither are the fixed "0"s, fields 24, 27 and 28;
    // p29 and p30 read fields 39 and 38, undoing the export's order, and the name (f1) and
    // description (f45) are read plain, so empty stays empty.
    QTest::newRow("item")
        << int(GameTable::Item)
        << (QStringList{s("p0=key"), s("p1=item_key"), s("p2='item'"), s("p3=f1")} + runOf(4, 25, 2)
            + fixedRun(26, 26, z) + runOf(27, 28, 25) + QStringList{s("p29=e(f39)"), s("p30=e(f38)")}
            + runOf(31, 32, 30) + fixedRun(33, 33, z) + runOf(34, 34, 29) + runOf(35, 40, 32)
            + runOf(41, 44, 40) + fixedRun(45, 45, z) + runOf(46, 46, 44) + fixedRun(47, 54, z)
            + QStringList{s("p55=f45")})
        << 55;
    // Fields 9, 10, 13 and 14 each fill two adjacent positions: 12 and 13, 14 and 15, 18 and 19,
    // 20 and 21; positions 35 to 51 get fixed '0'.
    QTest::newRow("monster")
        << int(GameTable::Monster)
        << (QStringList{s("p0=key"), s("p1=mon_key"), s("p2='monster'"), s("p3=f0")} + runOf(4, 11, 1)
            + QStringList{s("p12=e(f9)"), s("p13=e(f9)"), s("p14=e(f10)"), s("p15=e(f10)"),
                          s("p16=e(f11)"), s("p17=e(f12)"), s("p18=e(f13)"), s("p19=e(f13)"),
                          s("p20=e(f14)"), s("p21=e(f14)")}
            + runOf(22, 34, 15) + fixedRun(35, 51, z))
        << 51;
    // p4 reads the last field and stores NUL text when that field is empty; p2 is empty text,
    // positions 18 to 32 and 64 to 69 are constants, and the last three are the empty string.
    QTest::newRow("skill")
        << int(GameTable::Skill)
        << (QStringList{s("p0=key"), s("p1=Skill_key"), s("p2=''"), s("p3=f0"), s("p4=nul(f45)")}
            + runOf(5, 14, 1) + runOf(15, 17, 42) + fixedRun(18, 19, s("10")) + fixedRun(20, 20, s("99"))
            + fixedRun(21, 21, s("2")) + fixedRun(22, 31, z) + fixedRun(32, 32, s("1")) + runOf(33, 63, 11)
            + fixedRun(64, 64, s("none")) + fixedRun(65, 65, z) + fixedRun(66, 66, s("normal"))
            + fixedRun(67, 69, QString()))
        << 69;
}

void TestDbcLayout::importSteps()
{
    QFETCH(int, table);
    QFETCH(QStringList, expected);
    QFETCH(int, lastPosition);
    const DbcLayout &layout = dbcLayout(GameTable(table));
    QCOMPARE(stored(layout), expected);
    // The highest position any step fills: 55 for items, 51 for monsters, 69 for skills.
    QCOMPARE(layout.lastPosition(), lastPosition);
}

// A field the import reads goes back to the column the export took it from; the fields it
// skips are the source key and the fixed "0"s.
void TestDbcLayout::bothDirectionsAgree()
{
    for (GameTable table : {GameTable::Item, GameTable::Monster, GameTable::Skill}) {
        const DbcLayout &layout = dbcLayout(table);
        for (const DbcStep &step : layout.steps) {
            if (step.kind != DbcStep::Kind::Field)
                continue;
            const DbcField &field = layout.fields.at(step.field);
            // For the monster's positions 13, 15, 19 and 21 only pairedPosition matches, since the
            // export writes those fields at 12, 14, 18 and 20.
            QVERIFY(step.position == field.position || step.position == field.pairedPosition);
        }
        // A skipped field must either write fixed text, with a negative position, or be the field
        // at position 0.
        for (const DbcField &field : layout.fields)
            if (field.read == DbcRead::Skip)
                QVERIFY(field.position < 0 || field.position == 0);
    }
}

void TestDbcLayout::separatorsAndExtensions()
{
    // Index 0 gives the semicolon and ".TXT", index 1 the comma and ".CSV"; the export tests pass
    // the same index as outType.
    QCOMPARE(exportSeparator(0), QStringLiteral(";"));
    QCOMPARE(exportSeparator(1), QStringLiteral(","));
    QCOMPARE(exportExtension(0), QStringLiteral(".TXT"));
    QCOMPARE(exportExtension(1), QStringLiteral(".CSV"));
    // A single U+0000 character, the value the skill import stores for an empty type.
    QCOMPARE(nulText().size(), 1);
    QCOMPARE(nulText().at(0).unicode(), 0);
}

QTEST_GUILESS_MAIN(TestDbcLayout)
#include "tst_dbclayout.moc"
