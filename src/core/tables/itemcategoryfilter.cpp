/*
 * Builds the item sidebar's category filters from the item categories, and applies their filter to
 * the item view while keeping its text in setup.FieldSeach.
 */
#include "tables/itemcategoryfilter.h"

#include "tables/categories.h"
#include "db/rowset.h"
#include "platform/setup.h"

namespace selvin {
namespace {

// Copies each caption and condition in itemCategories order; the page is not needed for filtering.
QList<CategoryFilters::Category> itemCategoryConditions()
{
    QList<CategoryFilters::Category> list;
    for (const ItemCategory &category : itemCategories())
        list.append({category.caption, category.condition});
    return list;
}

} // namespace

ItemCategoryFilters::ItemCategoryFilters() : CategoryFilters(itemCategoryConditions()) {}

bool FieldSeach(RowSet &items, const ItemCategoryFilters &filters, TSetup &setup, QString *error)
{
    // setup.FieldSeach changes only when applyTo has set both the filter and its on/off state.
    return filters.applyTo(items, setup.FieldSeach, error);
}

} // namespace selvin
