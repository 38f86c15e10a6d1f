/*
 * Holds the fifteen suit categories as a static table of UTF-16 literals and converts them to
 * QStrings on the first call into a list returned by reference. Each condition names the slot
 * columns it tests; the bracelet and ring rows match when either the left or the right slot is
 * filled.
 */
#include "suits/suitcategories.h"

namespace selvin {

namespace {

struct SuitCategoryRow {
    const char16_t *action;
    const char16_t *caption;
    const char16_t *condition;
};

const SuitCategoryRow suitRows[] = {
    {u"衣服分", u"衣服", u"衣服 <> ''"},
    {u"武器分", u"武器", u"武器 <> ''"},
    {u"勋章分", u"勋章", u"勋章 <> ''"},
    {u"项链分", u"项链", u"项链 <> ''"},
    {u"头盔分", u"头盔", u"头盔 <> ''"},
    {u"手镯分", u"手镯", u"左手镯 <> '' or 右手镯 <> ''"},
    {u"戒指分", u"戒指", u"左戒指 <> '' or 右戒指 <> ''"},
    {u"毒符分", u"毒符", u"毒符 <> ''"},
    {u"腰带分", u"腰带", u"腰带 <> ''"},
    {u"靴子分", u"靴子", u"靴子 <> ''"},
    {u"宝石分", u"宝石", u"宝石 <> ''"},
    {u"斗笠分", u"斗笠", u"斗笠 <> ''"},
    {u"军鼓分", u"军鼓", u"军鼓 <> ''"},
    {u"马牌分", u"马牌", u"马牌 <> ''"},
    {u"时装分", u"时装", u"时装 <> ''"},
};

} // namespace

const QList<SuitCategory> &suitCategories()
{
    // The lambda runs once: a function-local static is initialised a single time, even across
    // threads.
    static const QList<SuitCategory> categories = [] {
        QList<SuitCategory> list;
        for (const SuitCategoryRow &row : suitRows)
            list.append({QString::fromUtf16(row.action), QString::fromUtf16(row.caption),
                         QString::fromUtf16(row.condition)});
        return list;
    }();
    return categories;
}

} // namespace selvin
