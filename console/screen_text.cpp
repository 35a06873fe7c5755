/*
 * Turns the display into text cell by cell: screenText joins rows, screenRow joins cells, and
 * screenCode settles each cell's code for either video mode.
 */
#include "console/screen_text.h"

#include "console/cp437.h"

namespace brivantelo {

std::uint8_t screenCode(const Display& display, int row, int column) {
    if (display.mode == VideoMode::Text) {
        return display.text.at(row, column).character;
    }
    const GraphicsPage& page = display.page;
    if (const auto code = page.intactCharacter(row, column)) {
        return *code;
    }
    // Cells count from 1 but pixels from 0: row 2, column 3 covers y 8 to 15 and x 16 to 23. One
    // lit pixel is enough.
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x) {
            if (page.pixel(x, y) != 0) {
                return '.';
            }
        }
    }
    return ' ';
}

std::string screenRow(const Display& display, int row) {
    std::string text;
    for (int column = 1; column <= display.columns(); ++column) {
        cp437::appendUtf8(text, cp437::glyphOf(screenCode(display, row, column)));
    }
    return text;
}

std::string screenText(const Display& display) {
    std::string text;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        text += screenRow(display, row);
        text += '\n';
    }
    return text;
}

}  // namespace brivantelo
