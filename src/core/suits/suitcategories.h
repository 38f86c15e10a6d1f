#pragma once

#include <QList>
#include <QString>

namespace selvin {

// A suit category: a check box bound to the action named `action`; its caption is the key
// in the suit category filters and its condition tests the suit's slot columns.
struct SuitCategory {
    QString action;
    QString caption;
    QString condition;
};

// The 15 suit categories in their fixed order.
const QList<SuitCategory> &suitCategories();

} // namespace selvin
