// What the page's input events mean to the game. The page hands them on as short texts:
// "K<name>" for a key by its DOM name (event.key), "C<character>" for a typed character in
// UTF-8, and "B" for Ctrl+Break.
#pragma once

#include <string_view>

#include "console/keyboard.h"

namespace brivantelo::web {

// Puts one event into the keyboard; false if it means nothing to the game.
bool deliverInput(std::string_view event, Keyboard& keyboard);

}  // namespace brivantelo::web
