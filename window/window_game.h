// A program in a desktop window: the window front end's entry point.
#pragma once

#include <string>

#include "console/machine.h"
#include "speaker/speaker.h"

namespace brivantelo {

struct WindowOptions {
    SoundOutput sound = SoundOutput::Auto;
    // Whole multiples of 400 lines only, rather than the largest 4:3 that fits.
    bool integerScale = false;
};

struct DisplayCheck {
    // A real display answers: a window on it would be seen.
    bool available = false;
    // DISPLAY or WAYLAND_DISPLAY names one.
    bool named = false;
    // Why there is none, for a message.
    std::string reason;
};

// Whether a window can be opened where someone sees it. SDL's stand-ins for a display
// (offscreen, dummy) do not count: a game in them would run unseen.
DisplayCheck checkDisplay();

// Whether SDL's video driver `name` shows windows to someone.
bool realVideoDriver(const char* name);

// Runs `program` in a window; returns the exit status.
int runInWindow(const Program& program, const WindowOptions& options);

}  // namespace brivantelo
