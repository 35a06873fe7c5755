/*
 * Resets the text screen, draws and scrolls characters on the graphics page, and turns colour
 * numbers into 24-bit values. The page functions treat `pixels` and `intactText` as one state,
 * changing both for the same cells. Callers count rows and columns from 1, the flat arrays from 0,
 * and an `intactText` entry of -1 means no intact character.
 */
#include "console/display.h"

#include <algorithm>

#include "console/glyphs.h"

namespace brivantelo {

std::uint32_t textColorRgb(int color) {
    static constexpr std::uint32_t colors[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    // Wraps to 0-15, so the blinking foreground 30 gives colour 14, 0xFFFF55.
    return colors[color & 15];
}

std::uint32_t GraphicsPage::rgbOf(int pageColor) const {
    // The CGA's two palettes of colours 1 to 3 at low intensity.
    static constexpr std::uint32_t palettes[2][3] = {
        {0x00AA00, 0xAA0000, 0xAA5500},
        {0x00AAAA, 0xAA00AA, 0xAAAAAA},
    };
    // Colour 0 leaves here because the table starts at colour 1: colour 2 is at index 1.
    if (pageColor == 0) {
        return textColorRgb(backgroundColor);
    }
    return palettes[palette & 1][(pageColor & 3) - 1];
}

void Display::resetText(int width) {
    mode = VideoMode::Text;
    text.width = width;
    // Blanks all 80 columns even when `width` is 40.
    text.fillRows(TextScreen::rows, TextCell{});
    cursor = {};
}

std::optional<std::uint8_t> GraphicsPage::intactCharacter(int row, int column) const {
    assert(row >= 1 && row <= textRows && column >= 1 && column <= textColumns);
    const std::int16_t code = intactText[(row - 1) * textColumns + (column - 1)];
    if (code < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(code);
}

void GraphicsPage::printCharacter(int row, int column, std::uint8_t code) {
    assert(row >= 1 && row <= textRows && column >= 1 && column <= textColumns);
    const auto& glyph = glyphs::font8x8()[code];
    const int left = (column - 1) * cellSize;
    const int top = (row - 1) * cellSize;
    for (int y = 0; y < cellSize; ++y) {
        for (int x = 0; x < cellSize; ++x) {
            // The top bit of a glyph row is its leftmost pixel.
            const bool ink = (glyph[y] & (0x80 >> x)) != 0;
            pixels[(top + y) * width + left + x] = ink ? textColor : 0;
        }
    }
    intactText[(row - 1) * textColumns + (column - 1)] = code;
}

void GraphicsPage::clear() {
    pixels.fill(0);
    intactText.fill(-1);
}

void GraphicsPage::scrollUp(int rows) {
    assert(rows >= 1 && rows <= textRows);
    constexpr int rowPixels = width * cellSize;
    const int scrolledPixels = rowPixels * rows;
    // With `rows` 24, pixels 2560 to 61439 move to the front and the last 2560 of that range
    // become 0, so row 25 is not reached. The ranges overlap, which a forward copy allows because
    // the target starts first.
    std::copy(pixels.begin() + rowPixels, pixels.begin() + scrolledPixels, pixels.begin());
    std::fill(pixels.begin() + scrolledPixels - rowPixels, pixels.begin() + scrolledPixels,
              std::uint8_t{0});
    constexpr int rowCells = textColumns;
    const int scrolledCells = rowCells * rows;
    std::copy(intactText.begin() + rowCells, intactText.begin() + scrolledCells,
              intactText.begin());
    std::fill(intactText.begin() + scrolledCells - rowCells, intactText.begin() + scrolledCells,
              std::int16_t{-1});
}

}  // namespace brivantelo
