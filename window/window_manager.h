// Whether the desktop has a window manager to serve a window's requests.
#pragma once

#include <SDL.h>

#include <string>

namespace brivantelo::window {

// Whether a window manager runs that takes full-screen requests: on X only an EWMH window
// manager does (SDL's full screen is such a request); elsewhere the system always serves it.
bool windowManagerRuns(SDL_Window* window);

// Titles the window with `utf8`, also where the C locale keeps SDL from writing the UTF-8
// title a window manager shows (X with a title beyond ASCII).
void setWindowTitle(SDL_Window* window, const std::string& utf8);

}  // namespace brivantelo::window
