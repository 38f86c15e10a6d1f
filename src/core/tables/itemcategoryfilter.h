#pragma once

#include <QList>
#include <QString>

namespace selvin {

class RowSet;
struct TSetup;

// ItemCategoryFilters: the checked item categories, caption -> condition.
class ItemCategoryFilters {
public:
    bool isChecked(const QString &caption) const;
    // Checks an unchecked category and unchecks a checked one; unknown captions are ignored.
    void toggle(const QString &caption);
    void clear() { mChecked.clear(); }
    bool isEmpty() const { return mChecked.isEmpty(); }
    // The conditions of the checked categories joined by " or ", in the categories' order.
    QString filterText() const;

private:
    QList<QString> mChecked;
};

// FieldSeach: puts the filter text of the checked categories into setup.FieldSeach and
// applies it to the item view, filtering on when it is not empty. False with the reason
// when the view's pending edit could not be posted first; then nothing changed.
bool FieldSeach(RowSet &items, const ItemCategoryFilters &filters, TSetup &setup, QString *error = nullptr);

} // namespace selvin
