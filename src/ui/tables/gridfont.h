#pragma once

#include <QFont>

namespace selvin::ui {

// The grids' title font: 宋体 at 13 pixels, or the closest installed CJK family when 宋体 is
// missing (Linux desks rarely have it). Cells use the same family at the normal size.
QFont titleFont();

} // namespace selvin::ui
