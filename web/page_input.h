// What the page's input events mean to the game. The page hands them on as short texts,
// deciding nothing: "K<name>" for a key by its DOM name (event.key, a character's name
// being the character; "Ctrl+z" for Ctrl with Z), "C<text>" for text typed into the page's
// text field, in UTF-8, "B" for Ctrl+Break, and "X" when the page ends the program at once
// (a new game is started).
#pragma once

#include <string_view>

#include "console/keyboard.h"

namespace brivantelo::web {

// Whether the event means something to the game (the page then keeps it from the browser).
bool meansInput(std::string_view event);

// Puts one event into the keyboard; false if it means nothing to the game.
bool deliverInput(std::string_view event, Keyboard& keyboard);

// Whether the event ends the program at once.
bool closesProgram(std::string_view event);

}  // namespace brivantelo::web
