// A Wayland compositor asked whether it answers, with a time limit: SDL waits for its first
// answer for ever, and a hung desktop would hold the game in a window nobody sees.
#pragma once

#include <chrono>

namespace brivantelo::window {

enum class WaylandAnswer {
    NotThere,  // nothing to connect to: SDL finds that out at once by itself
    Answers,
    Silent,  // it took the connection but did not answer in time
};

// Asks the compositor that WAYLAND_DISPLAY names for one round trip.
WaylandAnswer askWayland(std::chrono::milliseconds limit);

}  // namespace brivantelo::window
