#pragma once

#include "tables/categoryfilters.h"
#include "suits/suitcategories.h"
#include "suits/suithistory.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace selvin {

class RowSet;
struct TSetup;
struct TSuite;

// SuitCategoryFilters: the checked suit categories, caption -> condition.
class SuitCategoryFilters : public CategoryFilters {
public:
    SuitCategoryFilters();
};

// TZFieldSeach: the checked categories' filter into setup.TZFieldSeach and onto the suits
// view, filtering on when it is not empty. False with the reason when a pending edit of
// the view could not be posted first.
bool TZFieldSeach(RowSet &suits, const SuitCategoryFilters &filters, TSetup &setup, QString *error = nullptr);

// Why an item name cannot go into a slot (longer than the slot's width in the file's code
// page); empty when it fits. Cutting it would change the name silently, so it is refused.
QString slotNameRefusal(const QString &name);

// Why a typed value cannot go into a column of the suits table: a slot name wider than the
// slot, or a whole number outside the column's type (a colour above 255, a negative
// attribute, no number at all), which the next load would stop at. Empty when it can.
QString suitValueRefusal(int column, const QString &text);

// The suits view together with its "changed since load or save" flag (suite.Save). Every
// change of the view's rows sets the flag, whoever makes it (grids, side panel, commands),
// so no edit can be forgotten when the window closes; loading and saving clear it.
class SuitEdits : public QObject {
    Q_OBJECT
public:
    SuitEdits(RowSet &suits, TSuite &suite, QObject *parent = nullptr);

    RowSet &suits() { return mSuits; }
    TSuite &suite() { return mSuite; }
    // The undo history of the table since the last load or save.
    SuitHistory &history() { return mHistory; }
    bool isModified() const;
    void markModified();

    // Runs a load of the table: what it changes is not an edit; the flag and the history end
    // cleared.
    void reload(const std::function<void()> &load);
    // Runs a save: the flag and the history are cleared only when the save succeeded.
    bool save(const std::function<bool()> &write);

    // One cell of the current row, posted; the value is checked by suitValueRefusal.
    bool setCell(int column, const QString &text, QString *error = nullptr);

    // A new suit at the end, current: 编号 NextSuitNumber (then counted up), "待编辑",
    // colours 215, shown, percentages, hint "套装已激活.".
    bool newSuit(QString *error = nullptr);
    // A copy of the current suit with the next number appended; the source stays current.
    // An empty hint becomes "套装已激活.", empty numbers become 0.
    bool duplicateSuit(QString *error = nullptr);
    // Deletes the marked rows, or the current row when none is marked; NextSuitNumber goes
    // down by the number deleted.
    bool deleteSuits(const QList<int> &marked, QString *error = nullptr);

private:
    RowSet &mSuits;
    TSuite &mSuite;
    SuitHistory mHistory;
    int mQuiet = 0;
};

} // namespace selvin
