/*
 * Builds, once per table, the "DBC" line layouts for items, monsters and skills, and derives from
 * each the steps the import takes to fill a row. FieldList appends fields in line order.
 * makeLayout adds the key, class name and class type steps, one step per read field (two for a
 * paired one) and the fixed texts, then orders the steps by column. The export reads the fields
 * one by one, and the import walks the steps.
 */
#include "transfer/dbclayout.h"

#include <algorithm>

namespace selvin {

namespace {

// Builders for the field tables below; each appends to the line in field order.
struct FieldList {
    QList<DbcField> fields;

    // A field's index in the line is its place in fields, not its position: on the item line,
    // column(0, Skip) is field 0 and column(3, AsIs) is field 1. paired >= 0 makes the import
    // store the same value into a second column.
    FieldList &column(int position, DbcRead read = DbcRead::ZeroIfEmpty, int paired = -1)
    {
        fields.append(DbcField{position, QString(), read, paired});
        return *this;
    }
    // Fields first..last hold the columns first + offset .. last + offset.
    FieldList &run(int first, int last, int offset)
    {
        for (int k = first; k <= last; ++k)
            column(k + offset);
        return *this;
    }
    // A field with no column: the export writes "0" and the import reads nothing back.
    FieldList &zero()
    {
        fields.append(DbcField{-1, QStringLiteral("0"), DbcRead::Skip, -1});
        return *this;
    }
};

struct Fixed {
    int first;
    int last;
    QString text;
};

DbcLayout makeLayout(GameTable table, QList<DbcField> fields, const QString &classPrefix,
                     const QString &classType, const QList<Fixed> &fixed)
{
    DbcLayout layout;
    layout.table = table;
    layout.fields = std::move(fields);
    layout.classPrefix = classPrefix;

    // Columns 0 to 2 always get the key, the class name and the class type. With an empty
    // classType, as in the skill layout, column 2 gets empty text.
    layout.steps.append(DbcStep{0, DbcStep::Kind::Key, QString(), -1, DbcRead::AsIs});
    layout.steps.append(DbcStep{1, DbcStep::Kind::ClassName, QString(), -1, DbcRead::AsIs});
    layout.steps.append(DbcStep{2, DbcStep::Kind::Text, classType, -1, DbcRead::AsIs});
    for (int k = 0; k < layout.fields.size(); ++k) {
        const DbcField &f = layout.fields[k];
        // Skip fields add no step; examples are the item source key and the fields made by zero().
        if (f.read == DbcRead::Skip)
            continue;
        layout.steps.append(DbcStep{f.position, DbcStep::Kind::Field, QString(), k, f.read});
        if (f.pairedPosition >= 0)
            layout.steps.append(DbcStep{f.pairedPosition, DbcStep::Kind::Field, QString(), k, f.read});
    }
    for (const Fixed &run : fixed)
        for (int p = run.first; p <= run.last; ++p)
            layout.steps.append(DbcStep{p, DbcStep::Kind::Text, run.text, -1, DbcRead::AsIs});
    // The sort is stable, so steps that share a column keep the order they were appended in. Since
    // put overwrites, a later step at the same column wins.
    std::stable_sort(layout.steps.begin(), layout.steps.end(),
                     [](const DbcStep &a, const DbcStep &b) { return a.position < b.position; });
    return layout;
}

DbcLayout itemLayout()
{
    FieldList f;
    f.column(0, DbcRead::Skip).column(3, DbcRead::AsIs).run(2, 23, 2);
    f.zero().column(27).column(28).zero().zero();
    f.column(34).column(31).column(32).run(32, 37, 3).column(30).column(29).run(40, 43, 1);
    f.column(46).column(55, DbcRead::AsIs);
    const QString zero = QStringLiteral("0");
    return makeLayout(GameTable::Item, f.fields, QStringLiteral("item_"), QStringLiteral("item"),
                      {{26, 26, zero}, {33, 33, zero}, {45, 45, zero}, {47, 54, zero}});
}

DbcLayout monsterLayout()
{
    FieldList f;
    f.column(3, DbcRead::AsIs).run(1, 8, 3);
    f.column(12, DbcRead::ZeroIfEmpty, 13).column(14, DbcRead::ZeroIfEmpty, 15);
    f.column(16).column(17);
    f.column(18, DbcRead::ZeroIfEmpty, 19).column(20, DbcRead::ZeroIfEmpty, 21);
    f.run(15, 27, 7);
    return makeLayout(GameTable::Monster, f.fields, QStringLiteral("mon_"), QStringLiteral("monster"),
                      {{35, 51, QStringLiteral("0")}});
}

DbcLayout skillLayout()
{
    FieldList f;
    f.column(3, DbcRead::AsIs).run(1, 10, 4).run(11, 41, 22);
    f.column(15).column(16).column(17).column(4, DbcRead::NulIfEmpty);
    const QString zero = QStringLiteral("0");
    return makeLayout(GameTable::Skill, f.fields, QStringLiteral("Skill_"), QString(),
                      {{18, 19, QStringLiteral("10")},
                       {20, 20, QStringLiteral("99")},
                       {21, 21, QStringLiteral("2")},
                       {22, 31, zero},
                       {32, 32, QStringLiteral("1")},
                       {64, 64, QStringLiteral("none")},
                       {65, 65, zero},
                       {66, 66, QStringLiteral("normal")},
                       {67, 69, QString()}});
}

} // namespace

// The item layout gives 55, so an item table needs 56 columns. Empty steps would give 0.
int DbcLayout::lastPosition() const
{
    int last = 0;
    for (const DbcStep &step : steps)
        last = std::max(last, step.position);
    return last;
}

const DbcLayout &dbcLayout(GameTable table)
{
    // Each layout is built on the first call and kept for the rest of the run.
    static const DbcLayout item = itemLayout();
    static const DbcLayout monster = monsterLayout();
    static const DbcLayout skill = skillLayout();
    // Any table other than Monster or Skill gets the item layout.
    return table == GameTable::Monster ? monster : table == GameTable::Skill ? skill : item;
}

QString exportSeparator(int outType)
{
    // Any type other than 1 gives ";", just as any type other than 1 gets ".TXT".
    return outType == 1 ? QStringLiteral(",") : QStringLiteral(";");
}

QString exportExtension(int outType)
{
    return outType == 1 ? QStringLiteral(".CSV") : QStringLiteral(".TXT");
}

QString nulText()
{
    // A string of length one holding U+0000, which is not an empty string.
    return QString(QChar(u'\0'));
}

} // namespace selvin
