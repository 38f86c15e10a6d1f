#include "tables/itemcategoryfilter.h"

#include "db/categories.h"
#include "db/rowset.h"
#include "platform/setup.h"

namespace selvin {

bool ItemCategoryFilters::isChecked(const QString &caption) const
{
    return mChecked.contains(caption);
}

void ItemCategoryFilters::toggle(const QString &caption)
{
    if (mChecked.removeAll(caption) > 0)
        return;
    for (const ItemCategory &category : itemCategories()) {
        if (category.caption == caption) {
            mChecked.append(caption);
            return;
        }
    }
}

QString ItemCategoryFilters::filterText() const
{
    QStringList conditions;
    for (const ItemCategory &category : itemCategories()) {
        if (mChecked.contains(category.caption))
            conditions << category.condition;
    }
    return conditions.join(QStringLiteral(" or "));
}

bool FieldSeach(RowSet &items, const ItemCategoryFilters &filters, TSetup &setup, QString *error)
{
    const QString text = filters.filterText();
    if (!items.setFilter(text, error) || !items.setFiltered(!text.isEmpty(), error))
        return false;
    setup.FieldSeach = text;
    return true;
}

} // namespace selvin
