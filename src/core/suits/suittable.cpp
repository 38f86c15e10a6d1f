/*
 * Builds the suit table's 65 column definitions once, in the fixed order that the SuitColumn
 * positions name, and opens memory tables with them. It also works out once the whole-number range
 * of each numeric column, which fills use to check every value before it goes into a cell.
 */
#include "suits/suittable.h"

#include "db/cellvalue.h"

#include <array>

namespace selvin {

namespace {

RowSetColumn column(const char16_t *name, const char *type)
{
    // The value kind comes from the declared type text, so a column's type string alone decides
    // how its cells are read.
    const QString declared = QLatin1String(type);
    return {QString::fromUtf16(name), declared, valueKindOf(declared)};
}

QList<RowSetColumn> buildColumns()
{
    using namespace SuitColumnType;
    QList<RowSetColumn> c;
    c.reserve(SuitColumn::Count);
    c << column(u"编号", Int32) << column(u"套装名称", Text);
    // The order of every list here must match SuitColumn, because callers address columns by
    // position: these 17 slots take positions 2 to 18.
    for (const char16_t *slot : {u"衣服", u"武器", u"勋章", u"项链", u"头盔", u"左手镯", u"右手镯", u"左戒指",
                                 u"右戒指", u"毒符", u"腰带", u"靴子", u"宝石", u"斗笠", u"军鼓", u"马牌", u"时装"})
        c << column(slot, Slot);
    c << column(u"激活颜色", UInt8) << column(u"属性颜色", UInt8) << column(u"显示套装", UInt8)
      << column(u"显示方式", UInt8);
    // These 14 amounts take positions 23 to 36.
    for (const char16_t *amount : {u"HP", u"MP", u"物防", u"魔防", u"攻击", u"魔法", u"道术", u"准确", u"敏捷",
                                   u"魔法躲避", u"毒物躲避", u"毒物恢复", u"HP恢复", u"MP恢复"})
        c << column(amount, UInt32);
    // These 16 switches take positions 37 to 52, matching FirstSwitch and LastSwitch.
    for (const char16_t *flag : {u"麻痹", u"护身", u"传送", u"复活", u"负载", u"技巧", u"探测", u"吸血", u"隐身",
                                 u"防麻痹", u"防全毒", u"破复活", u"破护身", u"记忆属性", u"背包不掉", u"身上不掉"})
        c << column(flag, UInt8);
    // These 10 amounts take positions 53 to 62, ending the 40 attribute columns.
    for (const char16_t *amount : {u"内功恢复", u"暴击", u"目标爆率", u"防爆", u"忽视防御", u"增加伤害", u"伤害反射",
                                   u"物伤减免", u"魔伤减免", u"经验吸收"})
        c << column(amount, UInt32);
    c << column(u"技能", Text) << column(u"套装注释", Text);
    // The count is checked only in debug builds; a release build with a wrong list would shift
    // every later position.
    Q_ASSERT(c.size() == SuitColumn::Count);
    return c;
}

} // namespace

const QList<RowSetColumn> &suitTableColumns()
{
    // This is a function-local static, so it is built on the first call, once, and then shared.
    static const QList<RowSetColumn> columns = buildColumns();
    return columns;
}

void openSuitTable(RowSet &table)
{
    table.openMemory(suitTableColumns());
}

bool suitColumnRange(int column, qint64 *lowest, qint64 *highest)
{
    // Worked out once: fills check every numeric cell of every suit.
    static const std::array<std::optional<WholeRange>, SuitColumn::Count> ranges = [] {
        std::array<std::optional<WholeRange>, SuitColumn::Count> r{};
        // A column whose type has no whole-number range keeps an empty entry, and that empty entry
        // is what makes a text column return false below.
        for (int c = 0; c < SuitColumn::Count; ++c)
            r[size_t(c)] = wholeRangeOf(cellTypeOf(suitTableColumns().at(c).declaredType));
        return r;
    }();
    // Both a position outside the table and a text column return false and leave the outputs
    // untouched.
    if (column < 0 || column >= SuitColumn::Count || !ranges[size_t(column)])
        return false;
    // Either output may be null, so a caller can ask for just one bound.
    if (lowest)
        *lowest = ranges[size_t(column)]->low;
    if (highest)
        *highest = ranges[size_t(column)]->high;
    return true;
}

} // namespace selvin
