#include "tables/rowduplication.h"

namespace selvin {

TableRunResult CopyDatas(TableWork &)
{
    return {};
}

} // namespace selvin
