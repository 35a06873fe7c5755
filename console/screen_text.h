// The screen as text, the one rule every test and hook reads it by.
#pragma once

#include <string>

#include "console/display.h"

namespace brivantelo {

// What the screen shows, in UTF-8 (code page 437 as Unicode), one line per row, each ended
// by '\n': the text screen's 25 rows, or on the graphics page its 25 rows of 40 cells, each
// the text drawn there if it is intact, ' ' if the cell is empty and '.' if it holds other
// pixels.
std::string screenText(const Display& display);

// The code one cell shows by that rule.
char cellCode(const Display& display, int row, int column);

}  // namespace brivantelo
