// What SDL's events mean to the game: keys and typed characters into the keyboard, and the
// few events that concern the window itself.
#pragma once

#include <SDL.h>

#include "console/keyboard.h"

namespace brivantelo::window {

enum class WindowAction {
    None,
    Input,             // something reached the keyboard (a key, a character, a Ctrl+Break)
    ToggleFullScreen,  // F11 or Alt+Enter
    Redraw,            // the window was resized or uncovered
    Close,             // the window was closed: the program ends
};

WindowAction handleEvent(const SDL_Event& event, Keyboard& keyboard);

}  // namespace brivantelo::window
