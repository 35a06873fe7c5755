// What the PC shows: the colour text screen and the four-colour graphics page.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "console/pc_colors.h"

namespace brivantelo {

enum class VideoMode { Text, Graphics };

// One character cell of the text screen, with its colours exactly as they were set:
// a foreground of 16 to 31 blinks in colour n - 16, a background of 8 to 15 shows as n - 8.
struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t foreground = LightGray;
    std::uint8_t background = Black;

    bool operator==(const TextCell&) const = default;
};
// Cells are compared a row at a time as bytes.
static_assert(std::has_unique_object_representations_v<TextCell>);

// The colour a cell shows: the sixteen-colour values a display draws, and whether it blinks.
struct ShownColors {
    int foreground = LightGray;
    int background = Black;
    bool blinking = false;
};
inline ShownColors shownColors(const TextCell& cell) {
    return {cell.foreground & 15, cell.background & 7, cell.foreground >= 16};
}

struct TextScreen {
    static constexpr int rows = 25;
    static constexpr int maxColumns = 80;
    // The other width the screen has.
    static constexpr int narrowColumns = 40;

    int width = 80;
    std::array<std::array<TextCell, maxColumns>, rows> cells{};

    // Rows 1 to `count` all `cell`.
    void fillRows(int count, TextCell cell) {
        assert(count >= 1 && count <= rows);
        std::for_each(cells.begin(), cells.begin() + count, [&](auto& row) { row.fill(cell); });
    }

    // Rows and columns count from 1.
    const TextCell& at(int row, int column) const {
        assert(row >= 1 && row <= rows && column >= 1 && column <= maxColumns);
        return cells[row - 1][column - 1];
    }
    TextCell& at(int row, int column) {
        assert(row >= 1 && row <= rows && column >= 1 && column <= maxColumns);
        return cells[row - 1][column - 1];
    }
};

// The 320 × 200 page; every pixel holds colour 0 to 3. Front ends read `pixels` and
// `intactText` as they are; the model changes them only through the operations below, which
// keep the two in step.
struct GraphicsPage {
    static constexpr int width = 320;
    static constexpr int height = 200;
    static constexpr int textRows = 25;
    static constexpr int textColumns = 40;
    static constexpr int cellSize = 8;
    // The colour text is drawn in; the rest of its cell is colour 0.
    static constexpr std::uint8_t textColor = 3;

    std::array<std::uint8_t, width * height> pixels{};
    // The text colour (0 to 15) that page colour 0 shows as, and the palette of colours 1 to 3.
    int backgroundColor = Black;
    int palette = 1;
    // The character printed in each 8 × 8 cell, for as long as none of its pixels has been
    // painted over since: front ends that show the page as text show these as text.
    std::array<std::int16_t, textRows * textColumns> intactText{};
    // The drawing cursor of setPixel and drawShape.
    int cursorX = width / 2;
    int cursorY = height / 2;

    GraphicsPage() { intactText.fill(-1); }

    std::uint8_t pixel(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return pixels[y * width + x];
    }
    // Rows and columns of text cells count from 1.
    std::optional<std::uint8_t> intactCharacter(int row, int column) const;

    // Sets one pixel to colour 0-3; a pixel off the page is dropped. A pixel that changes
    // colour ends the intact text of its cell.
    void plot(int x, int y, int color) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        const auto ux = static_cast<unsigned>(x);
        const auto uy = static_cast<unsigned>(y);
        auto& shown = pixels[uy * width + ux];
        const auto value = static_cast<std::uint8_t>(color & 3);
        if (shown != value) {
            shown = value;
            intactText[(uy / cellSize) * textColumns + ux / cellSize] = -1;
        }
    }
    // Paints the cell at `row`, `column` whole with character `code` and records it as intact.
    void printCharacter(int row, int column, std::uint8_t code);
    // Every pixel colour 0, no text.
    void clear();
    // Moves cell rows 2 to `rows` up by one, pixels and intact text alike; row `rows` becomes
    // colour 0 with no text and the rows below stay as they are.
    void scrollUp(int rows);

    // The 24-bit colour a page colour shows as, for the current background and palette.
    std::uint32_t rgbOf(int pageColor) const;
};

// The sixteen PC text colours as 0xRRGGBB.
std::uint32_t textColorRgb(int color);

// The cursor: row 1-25, column 1 to width + 1; width + 1 means it waits after the last
// column, and the next character or line end goes to the next row.
struct Cursor {
    int row = 1;
    int column = 1;
};

struct Display {
    VideoMode mode = VideoMode::Text;
    TextScreen text;
    GraphicsPage page;
    Cursor cursor;
    int foreground = LightGray;
    int background = Black;
    int border = Black;
    // The PC shows its cursor only while a line is being typed.
    bool cursorVisible = false;
    // Back to the text screen at `width` columns, all 25 rows blank on black, the cursor home.
    void resetText(int width);
    // Rows and columns of the grid text is printed into: the text screen, or the page's cells.
    int columns() const { return mode == VideoMode::Text ? text.width : GraphicsPage::textColumns; }
};

}  // namespace brivantelo
