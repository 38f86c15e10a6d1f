#pragma once

#include <QList>
#include <QString>

namespace selvin {

// The sidebar page an item category's check box sits on.
enum class CategoryPage {
    Equipment, // 装备类
    Trigger,   // 触发类
};

QString pageCaption(CategoryPage page);

// An item category: checking it adds caption -> condition to the item category filters.
// Conditions are row conditions over the item columns (column names in any letter case).
struct ItemCategory {
    QString caption;
    QString condition;
    CategoryPage page;
};

// The 28 item categories in their fixed order.
const QList<ItemCategory> &itemCategories();

} // namespace selvin
