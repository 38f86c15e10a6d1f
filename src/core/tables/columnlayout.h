#pragma once

#include "db/fielddictionary.h"

#include <QString>

#include <optional>

namespace selvin {

// How ApplyColumnLayout treats one column of a table grid.
struct ColumnLayout {
    bool hide = false;            // a class column while the table's class option is on
    std::optional<int> width;     // none for the class columns: their width is left alone
    bool ellipsisButton = false;  // opens the column's drop-down editor
};

ColumnLayout columnLayoutFor(GameTable table, int position, const QString &name, bool hideClassColumns);

// ApplyCaptions for one column: the two-line caption when captions are on and the column
// has one, else empty (the grid then shows the plain column name).
QString columnTitleFor(GameTable table, const QString &name, bool captionsOn);

// Columns that stay in place when the grid scrolls sideways.
int frozenColumnCount(GameTable table);

} // namespace selvin
