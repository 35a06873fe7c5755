#include "console/display.h"

namespace brivantelo {

ShownColors shownColors(const TextCell& cell) {
    return {cell.foreground & 15, cell.background & 7, cell.foreground >= 16};
}

std::uint32_t textColorRgb(int color) {
    static constexpr std::uint32_t colors[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return colors[color & 15];
}

std::uint32_t GraphicsPage::rgbOf(int pageColor) const {
    // The CGA's two palettes of colours 1 to 3 at low intensity.
    static constexpr std::uint32_t palettes[2][3] = {
        {0x00AA00, 0xAA0000, 0xAA5500},
        {0x00AAAA, 0xAA00AA, 0xAAAAAA},
    };
    if (pageColor == 0) {
        return textColorRgb(backgroundColor);
    }
    return palettes[palette & 1][(pageColor & 3) - 1];
}

void Display::resetText(int width) {
    mode = VideoMode::Text;
    text.width = width;
    for (auto& row : text.cells) {
        row.fill(TextCell{});
    }
    cursor = {};
}

std::optional<std::uint8_t> GraphicsPage::intactCharacter(int row, int column) const {
    const std::int16_t code = intactText[(row - 1) * textColumns + (column - 1)];
    if (code < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(code);
}

}  // namespace brivantelo
