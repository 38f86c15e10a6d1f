#pragma once

#include "tables/tablework.h"

namespace selvin {

// Renumbering ("排序"): after a backup with the prefix "排序_", the rows the view shows once
// its search text is cleared (on the item view with a category checked: every row) get, in
// view order, ClassID base, base + 1, ... and ClassName prefix + number (numberingOf). All in
// one transaction: a row the database refuses rolls the whole run back and the message names
// it. Numbers still held by rows of the run never stop it; a new number held by a row the
// view hides (a duplicate filter) refuses the run before anything changes, its backup made all
// the same. The view's search text and category filter are put back in every case;
// "排序完成！" when done.
TableRunResult RenumberTable(TableWork &work);

} // namespace selvin
