// The PC's picture as pixels: a pure function from the display model to a 640 × 400 frame,
// which the window then stretches to 4:3.
#pragma once

#include <array>
#include <cstdint>

#include "console/display.h"
#include "console/display_timing.h"

namespace brivantelo::frame {

constexpr int frameWidth = 640;
constexpr int frameHeight = 400;

struct Frame {
    // 0xRRGGBB, row by row.
    std::array<std::uint32_t, frameWidth * frameHeight> pixels{};

    std::uint32_t at(int x, int y) const { return pixels[y * frameWidth + x]; }
};

// The colour around the frame: the border colour on the text screen, the background on the
// graphics page (the CGA draws its overscan in the page's background there).
std::uint32_t borderRgb(const Display& display);

// The text screen in 8 × 16 glyphs (each drawn twice as wide at 40 columns), or the page's
// pixels doubled each way. Blinking foregrounds show in their background colour in the
// hidden half of the blink; the cursor, while it shows, is the cell's bottom two lines in
// its foreground colour in the visible half.
void renderFrame(const Display& display, bool blinkOn, Frame& frame);

// The same for part of the screen only: text rows [fromRow, toRow) (counting from 0) of the
// text screen, or page lines [fromRow, toRow) of the graphics page. The rest of the frame
// stays as it was.
void renderRows(const Display& display, bool blinkOn, Frame& frame, int fromRow, int toRow);

}  // namespace brivantelo::frame
