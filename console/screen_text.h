// What the screen shows, as text, for tests and the page's hooks.
#pragma once

#include <cstdint>
#include <string>

#include "console/display.h"

namespace brivantelo {

// The code a cell shows: its character, or on the graphics page its intact text cell, ' ' for
// an empty cell and '.' for one holding other pixels.
std::uint8_t screenCode(const Display& display, int row, int column);

// One row of those codes, in UTF-8 through the code page's glyphs.
std::string screenRow(const Display& display, int row);

// All 25 rows, each ending in '\n'.
std::string screenText(const Display& display);

}  // namespace brivantelo
