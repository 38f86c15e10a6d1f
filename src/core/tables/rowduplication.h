#pragma once

#include "tables/tablework.h"

namespace selvin {

// CopyDatas: inserts the view's current row again as a new row with the key K = base + the
// number of all rows of the table (filters ignored), ClassName prefix + K, its name column
// followed by "*", and every other column as the source row's text (a null as the empty
// text), all values bound. A refused insert shows "请检查ClassID值是否连贯" and adds
// nothing. The new row joins the view (read alone) with the source row current again.
// Nothing happens on an empty view.
TableRunResult CopyDatas(TableWork &work);

} // namespace selvin
