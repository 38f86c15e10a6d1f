#pragma once

#include <QList>
#include <QString>

namespace selvin {

class RowSet;

// The checked categories of a fixed list (caption -> row condition): the item categories of
// the item sidebar and the suit categories of the suits tab work alike.
class CategoryFilters {
public:
    struct Category {
        QString caption;
        QString condition;
    };
    explicit CategoryFilters(QList<Category> categories);

    bool isChecked(const QString &caption) const { return mChecked.contains(caption); }
    // Checks an unchecked category and unchecks a checked one; unknown captions are ignored.
    void toggle(const QString &caption);
    void clear() { mChecked.clear(); }
    bool isEmpty() const { return mChecked.isEmpty(); }
    // The conditions of the checked categories joined by " or ", in the categories' order.
    QString filterText() const;
    // Puts filterText on the view, filtering on when it is not empty, and into *inForce (the
    // setting that remembers it). False with the reason when the view's pending edit could not
    // be posted first; then nothing changed.
    bool applyTo(RowSet &view, QString &inForce, QString *error) const;

private:
    QList<Category> mCategories;
    QList<QString> mChecked;
};

} // namespace selvin
