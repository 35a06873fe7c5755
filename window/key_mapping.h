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

// The full-screen toggles asked for since the last frame. Without a window manager a change
// can block for long, so a run of presses counts only by whether it is odd, and the window
// changes at most once per frame.
class FullScreenRequests {
  public:
    void request() { pending_ = !pending_; }
    // Whether the window is to change now; the requests so far are then served.
    bool take() {
        const bool due = pending_;
        pending_ = false;
        return due;
    }

  private:
    bool pending_ = false;
};

}  // namespace brivantelo::window
