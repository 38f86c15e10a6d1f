#pragma once

#include <QFont>

class QTableView;

namespace selvin::ui {

// The grids' title font: 宋体 at 13 pixels, or the closest installed CJK family when 宋体 is
// missing (Linux desks rarely have it). Cells use the same family at the normal size.
QFont titleFont();

// Rows as tall as the view's text (cells and row header) needs and a little air, at least
// `minimum`: as database browsers draw them. The style's default is about twice the text.
void setCompactRows(QTableView *view, int minimum = 0);

} // namespace selvin::ui
