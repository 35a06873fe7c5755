// The sixteen PC text colours by name, and the key characters every key read gives.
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

// The characters key reads give for keys that are not letters.
namespace keyChar {
inline constexpr char esc = '\x1b';
inline constexpr char enter = '\r';
inline constexpr char backspace = '\b';
}  // namespace keyChar

}  // namespace brivantelo
