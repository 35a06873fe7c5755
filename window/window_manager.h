// Whether the desktop has a window manager to serve a window's requests.
#pragma once

#include <SDL.h>

namespace brivantelo::window {

// Whether a window manager runs that takes full-screen requests: on X only an EWMH window
// manager does (SDL's full screen is such a request); elsewhere the system always serves it.
bool windowManagerRuns(SDL_Window* window);

}  // namespace brivantelo::window
