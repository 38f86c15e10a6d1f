/*
 * Holds the item categories as a constant table of UTF-16 literals and converts it, once, into the
 * list that itemCategories returns, in table order. pageCaption gives the caption of the sidebar
 * page a category's check box sits on. The conditions are row conditions that the category filters
 * later join with " or ".
 */
#include "tables/categories.h"

namespace selvin {

namespace {

// Raw pointers to the literals keep the table constant data; they become QStrings only when the
// list is built.
struct ItemCategoryRow {
    const char16_t *caption;
    const char16_t *condition;
    CategoryPage page;
};

// Some Stdmode values appear in more than one row (2 in 双击触发 and 卷轴聚灵珠, 1 in 食物 and 杂物, 46 in 宝箱钥匙
// and 杂物), so one item can match several checked categories.
const ItemCategoryRow itemRows[] = {
    {u"武器", u"Stdmode=5 or Stdmode=6", CategoryPage::Equipment},
    {u"头盔", u"Stdmode=15", CategoryPage::Equipment},
    {u"斗笠面巾", u"Stdmode=16", CategoryPage::Equipment},
    {u"男衣服", u"Stdmode=10", CategoryPage::Equipment},
    {u"女衣服", u"Stdmode=11", CategoryPage::Equipment},
    {u"勋章蜡烛", u"Stdmode=30", CategoryPage::Equipment},
    {u"项链", u"Stdmode=19 or Stdmode=20 or Stdmode=21", CategoryPage::Equipment},
    {u"手镯", u"Stdmode=24 or Stdmode=26", CategoryPage::Equipment},
    {u"戒指", u"Stdmode=22 or Stdmode=23", CategoryPage::Equipment},
    {u"腰带", u"Stdmode=27", CategoryPage::Equipment},
    {u"靴子", u"Stdmode=28", CategoryPage::Equipment},
    {u"宝石", u"Stdmode=29", CategoryPage::Equipment},
    {u"马牌", u"Stdmode=18", CategoryPage::Equipment},
    {u"军鼓", u"Stdmode=17", CategoryPage::Equipment},
    {u"毒符", u"Stdmode=25", CategoryPage::Equipment},
    {u"称号", u"Stdmode=51", CategoryPage::Equipment},
    {u"气血石",
     u"(Stdmode=7 and Shape>=1 and Shape<=3) or (Stdmode=53 and Anicount>=1 and Anicount<=3)",
     CategoryPage::Equipment},
    {u"双击触发", u"Stdmode=31 or Stdmode=2", CategoryPage::Trigger},
    {u"普通药品", u"Stdmode=0 and Shape=0", CategoryPage::Trigger},
    {u"快速药品", u"Stdmode=0 and Shape=1", CategoryPage::Trigger},
    {u"卷轴聚灵珠", u"Stdmode=3 or Stdmode=2", CategoryPage::Trigger},
    {u"技能书", u"Stdmode=4", CategoryPage::Trigger},
    {u"食物", u"Stdmode=1", CategoryPage::Trigger},
    {u"宝箱钥匙",
     u"Stdmode=55 or Stdmode=56 or Stdmode=57 or Stdmode=58 or Stdmode=59 or Stdmode=46",
     CategoryPage::Trigger},
    {u"杂物",
     u"Stdmode=1 or Stdmode=41 or Stdmode=42 or Stdmode=43 or Stdmode=44 or Stdmode=45 "
     u"or Stdmode=46 or Stdmode=49",
     CategoryPage::Trigger},
    {u"时装男", u"Stdmode=12", CategoryPage::Equipment},
    {u"时装女", u"Stdmode=13", CategoryPage::Equipment},
    {u"镶嵌宝石", u"Stdmode=48", CategoryPage::Equipment},
};

} // namespace

QString pageCaption(CategoryPage page)
{
    switch (page) {
    case CategoryPage::Equipment:
        return QStringLiteral("装备类");
    case CategoryPage::Trigger:
        return QStringLiteral("触发类");
    }
    // Reached only for a value outside the two enumerators, such as one cast from an integer; the
    // caption is then empty.
    return QString();
}

const QList<ItemCategory> &itemCategories()
{
    // A function-local static set by an immediately invoked lambda: the conversion runs on the
    // first call only, the language makes that initialization thread-safe, and every call returns
    // the same list by reference.
    static const QList<ItemCategory> categories = [] {
        QList<ItemCategory> list;
        for (const ItemCategoryRow &row : itemRows)
            list.append({QString::fromUtf16(row.caption), QString::fromUtf16(row.condition), row.page});
        return list;
    }();
    return categories;
}

} // namespace selvin
