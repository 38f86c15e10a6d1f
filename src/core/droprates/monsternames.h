#pragma once

#include "db/rowset.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace selvin {

// Which rows of a monster list a run takes its names from.
enum class MonsterRows {
    Shown,   // the rows the list shows under its search
    Held,    // every row the list holds, also those its search hides
    InTable, // the monster table as the database holds it now, read again: a file kept for a
             // monster another program added since the list was read is no orphan
};

// The Name column of those rows in table order; with only, just the rows of those bookmarks
// (Shown and Held). Nullopt with the reason in error when the list is closed or the table
// cannot be read: a partial set would make kept files look like orphans.
std::optional<QStringList> monsterNames(const RowSet &list, MonsterRows which,
                                        const QSet<RowSet::Bookmark> *only = nullptr, QString *error = nullptr);

} // namespace selvin
