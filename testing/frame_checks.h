// Checks of a rendered frame against the display model, pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>

#include "console/display.h"
#include "console/glyphs.h"
#include "frame/frame_renderer.h"

namespace brivantelo::test {

// What one pixel of the frame must be, worked out from the cell under it and its glyph.
inline std::uint32_t expectedPixel(const Display& display, bool blinkOn, int x, int y) {
    if (display.mode == VideoMode::Graphics) {
        // The page is drawn at double size: frame pixel (101, 51) shows page pixel (50, 25).
        return display.page.rgbOf(display.page.pixel(x / 2, y / 2));
    }
    const int cellWidth = display.text.width == 40 ? 16 : 8;
    // Cells count from 1: with 80 columns, pixel (17, 33) lies in row 3, column 3.
    const TextCell& cell = display.text.at(y / 16 + 1, x / cellWidth + 1);
    const int background = cell.background % 8;
    // Foregrounds from 16 up blink: 20 is drawn as colour 4 while blinkOn holds and in the
    // background colour otherwise.
    const bool hidden = cell.foreground >= 16 && !blinkOn;
    const int foreground = hidden ? background : cell.foreground % 16;
    // With 40 columns each glyph column covers two pixels: offset 5 in the cell gives 5 * 8 / 16 =
    // 2, which is bit 5, as the leftmost column is the highest bit.
    const int glyphColumn = (x % cellWidth) * 8 / cellWidth;
    const bool lit = (glyphs::font8x16()[cell.character][y % 16] >> (7 - glyphColumn)) & 1;
    // The cursor fills the two lowest lines of its cell, in the blinkOn phase only. A cursor
    // column past the width counts as the last column.
    const bool underCursor =
        display.cursorVisible && blinkOn && y % 16 >= 14 && y / 16 + 1 == display.cursor.row &&
        x / cellWidth + 1 == std::min(display.cursor.column, display.text.width);
    return textColorRgb(lit ? foreground : underCursor ? cell.foreground % 16 : background);
}

inline testing::AssertionResult matchesModel(const Display& display, bool blinkOn) {
    auto frame = std::make_unique<frame::Frame>();
    frame->pixels.fill(0x123456);  // nothing of this may be left
    frame::renderFrame(display, blinkOn, *frame);
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < frame::frameHeight; ++y) {
        for (int x = 0; x < frame::frameWidth; ++x) {
            const std::uint32_t want = expectedPixel(display, blinkOn, x, y);
            // The order of the two tests matters: wrong grows only for a differing pixel, and only
            // the first one is described.
            if (frame->at(x, y) != want && wrong++ == 0) {
                first << "first at (" << x << ", " << y << "): " << std::hex << frame->at(x, y)
                      << " instead of " << want;
            }
        }
    }
    if (wrong == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << wrong << " pixels differ; " << first.str();
}

// Counts exact matches over the whole frame, whether the colour comes from a glyph, a background
// or the cursor.
inline int pixelsOf(const Display& display, bool blinkOn, std::uint32_t rgb) {
    auto frame = std::make_unique<frame::Frame>();
    frame::renderFrame(display, blinkOn, *frame);
    int count = 0;
    for (const std::uint32_t p : frame->pixels) {
        count += p == rgb ? 1 : 0;
    }
    return count;
}
}  // namespace brivantelo::test
