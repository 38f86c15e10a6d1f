#pragma once

#include "tables/categoryfilters.h"

#include <QString>

namespace selvin {

class RowSet;
struct TSetup;

// ItemCategoryFilters: the checked item categories, caption -> condition.
class ItemCategoryFilters : public CategoryFilters {
public:
    ItemCategoryFilters();
};

// FieldSeach: puts the filter text of the checked categories into setup.FieldSeach and
// applies it to the item view, filtering on when it is not empty. False with the reason
// when the view's pending edit could not be posted first; then nothing changed.
bool FieldSeach(RowSet &items, const ItemCategoryFilters &filters, TSetup &setup, QString *error = nullptr);

} // namespace selvin
