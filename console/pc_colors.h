// The sixteen PC text colours by name.
#pragma once

namespace brivantelo {

// Foregrounds 0-15; a foreground plus `Blink` blinks. Backgrounds 8-15 show as 0-7.
enum PcColor : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
    Blink = 16,
};

// A foreground that blinks, as in `Yellow + Blink`.
constexpr PcColor operator+(PcColor color, PcColor blink) {
    return static_cast<PcColor>(static_cast<int>(color) + static_cast<int>(blink));
}

}  // namespace brivantelo
