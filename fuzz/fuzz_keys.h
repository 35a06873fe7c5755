// Fuzz input turned into what a player can do at the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/keyboard.h"
#include "console/machine.h"

namespace brivantelo::fuzz {

// Delivers the key one byte stands for: typed ASCII and code page characters, the keys
// without a character, Ctrl+letters and Ctrl+Break.
inline void deliver(Machine& machine, std::uint8_t byte) {
    Keyboard& keyboard = machine.keyboard;
    if (byte >= 0x20 && byte < 0x7f) {
        keyboard.type(byte);
    } else if (byte < 0x20) {
        keyboard.typeCode(byte);
    } else if (byte < 0x7f + 24) {
        keyboard.press(static_cast<Key>(byte - 0x7f));
    } else if (byte == 0xff) {
        keyboard.pressBreak();
    } else {
        // Beyond ASCII: accented letters, box lines, and characters the PC lacks.
        keyboard.type(static_cast<char32_t>(0xa0 + (byte - 0x97) * 37));
    }
}

}  // namespace brivantelo::fuzz
