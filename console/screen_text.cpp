#include "console/screen_text.h"

#include "console/cp437.h"

namespace brivantelo {

char cellCode(const Display& display, int row, int column) {
    if (display.mode == VideoMode::Text) {
        return static_cast<char>(display.text.at(row, column).character);
    }
    const GraphicsPage& page = display.page;
    if (const auto code = page.intactCharacter(row, column)) {
        return static_cast<char>(*code);
    }
    for (int y = (row - 1) * 8; y < row * 8; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x) {
            if (page.pixel(x, y) != 0) {
                return '.';
            }
        }
    }
    return ' ';
}

std::string screenText(const Display& display) {
    std::string text;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= display.columns(); ++column) {
            cp437::appendUtf8(
                text, cp437::glyphOf(static_cast<std::uint8_t>(cellCode(display, row, column))));
        }
        text += '\n';
    }
    return text;
}

}  // namespace brivantelo
