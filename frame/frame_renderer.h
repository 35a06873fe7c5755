// The PC's picture as pixels: a pure function from the display model to a 640 × 400 frame,
// which the window then stretches to 4:3.
#pragma once

#include <array>
#include <cstdint>

#include "console/display.h"

namespace brivantelo::frame {

constexpr int frameWidth = 640;
constexpr int frameHeight = 400;

// Blinking text is shown for 16 frames and hidden for 16, at the CGA's 60 frames a second.
constexpr double blinkHalfPeriodSeconds = 16.0 / 60.0;

struct Frame {
    // 0xRRGGBB, row by row.
    std::array<std::uint32_t, frameWidth * frameHeight> pixels{};

    std::uint32_t at(int x, int y) const { return pixels[y * frameWidth + x]; }
};

// Whether blinking text is in its visible half at `elapsedSeconds` of model time.
bool blinkVisible(double elapsedSeconds);
// When the blink phase next changes after `elapsedSeconds`.
double nextBlinkChange(double elapsedSeconds);

// Whether the frame changes with the blink phase: a cell on the shown screen blinks, or the
// cursor of a line being typed shows (it blinks in the same rhythm).
bool changesWithBlink(const Display& display);

// The text row (from 0) holding the cursor while it shows, or -1.
int cursorRow(const Display& display);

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
