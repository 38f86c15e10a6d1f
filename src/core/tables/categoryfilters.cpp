/*
 * Tracks which captions of a fixed caption-to-condition list are checked and turns them into one
 * row filter. toggle changes the checked set, filterText joins the checked conditions, and applyTo
 * puts them on a RowSet.
 */
#include "tables/categoryfilters.h"

#include "db/rowset.h"

#include <QStringList>

#include <utility>

namespace selvin {

CategoryFilters::CategoryFilters(QList<Category> categories) : mCategories(std::move(categories)) {}

void CategoryFilters::toggle(const QString &caption)
{
    // A checked caption is removed and the call ends. Otherwise only a caption found in the list
    // is appended, so mChecked never holds duplicates or unknown captions.
    if (mChecked.removeAll(caption) > 0)
        return;
    for (const Category &category : std::as_const(mCategories)) {
        if (category.caption == caption) {
            mChecked.append(caption);
            return;
        }
    }
}

QString CategoryFilters::filterText() const
{
    QStringList conditions;
    // Walking mCategories rather than mChecked keeps the list's order, whatever order the boxes
    // were checked in.
    for (const Category &category : mCategories) {
        if (mChecked.contains(category.caption))
            conditions << category.condition;
    }
    return conditions.join(QStringLiteral(" or "));
}

bool CategoryFilters::applyTo(RowSet &view, QString &inForce, QString *error) const
{
    const QString text = filterText();
    // The short-circuit skips setFiltered when setFilter fails, and inForce changes only when both
    // calls succeed.
    if (!view.setFilter(text, error) || !view.setFiltered(!text.isEmpty(), error))
        return false;
    inForce = text;
    return true;
}

} // namespace selvin
