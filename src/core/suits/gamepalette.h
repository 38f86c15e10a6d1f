#pragma once

#include <QtGlobal>

#include <array>

namespace selvin {

// The game client's colour table: a suit's colour index 0-255 picks one entry, given as
// 0xRRGGBB (core has no colour type; the suits tab turns it into one for its swatches).
const std::array<quint32, 256> &gamePalette();

// The entry of a colour index; 0 (black) outside 0-255.
quint32 gamePaletteRgb(int index);

} // namespace selvin
