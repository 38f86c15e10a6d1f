#pragma once

#include "db/packedrows.h"
#include "db/rowids.h"

namespace selvin {

class SqliteStatement;

// Steps on through at most limit rows of a "SELECT _rowid_, *", packing each as a view holds
// its rows; the rows packed. A reader may take a table a range of rows at a time.
int packRows(SqliteStatement &select, int count, int limit, PackedRows &rows, RowIds &ids);

} // namespace selvin
