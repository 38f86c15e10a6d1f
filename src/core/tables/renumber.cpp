#include "tables/renumber.h"

namespace selvin {

TableRunResult RenumberTable(TableWork &)
{
    return {false, QStringLiteral("not built yet")};
}

} // namespace selvin
