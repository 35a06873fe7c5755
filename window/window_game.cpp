#include "window/window_game.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/clock.h"
#include "console/run_on.h"
#include "speaker/speaker.h"
#include "window/stop_signals.h"
#include "window/wayland_probe.h"
#include "window/window_front_end.h"

namespace brivantelo {

bool realVideoDriver(const char* name) {
    // The drivers that put windows on a screen; SDL's offscreen and dummy drivers do not.
    static const char* const shown[] = {"x11",     "wayland", "kmsdrm",  "cocoa",
                                        "windows", "winrt",   "uikit",   "android",
                                        "haiku",   "RPI",     "vivante", "directfb"};
    if (name == nullptr) {
        return false;
    }
    for (const char* driver : shown) {
        if (SDL_strcasecmp(name, driver) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

// Starts SDL's video. Display libraries complain on stderr about what is not there
// (Wayland's runtime directory, say); our one line says what matters. The stop signals are
// the game's own (see runInWindow), and SDL starts its threads without them.
bool startVideoQuietly() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const window::StopSignalsBlocked blocked;
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) {
        close(null);
    }
    return up;
}

}  // namespace

DisplayCheck checkDisplay() {
    DisplayCheck check;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    check.named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    if (!check.named) {
        check.reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return check;
    }
    const std::string named = x11 != nullptr && *x11 != '\0'
                                  ? std::string("DISPLAY ") + x11
                                  : std::string("WAYLAND_DISPLAY ") + wayland;
#if BRIVANTELO_WINDOW_WAYLAND
    // A compositor that takes the connection and never answers (a hung desktop) would hold
    // SDL for ever: it has two seconds, and past them only X is tried.
    if (wayland != nullptr && *wayland != '\0' &&
        window::askWayland(std::chrono::seconds(2)) == window::WaylandAnswer::Silent) {
        if (x11 == nullptr || *x11 == '\0') {
            check.reason = std::string("WAYLAND_DISPLAY ") + wayland + " does not answer";
            return check;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
#endif
    // The video stays up for runInWindow.
    if (!startVideoQuietly()) {
        check.reason = named + " does not answer";
        return check;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!realVideoDriver(driver)) {
        // SDL would fall back to drawing where nobody sees it.
        check.reason = named + " does not answer";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return check;
    }
    check.available = true;
    return check;
}

int runInWindow(const Program& program, const WindowOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    // SIGTERM, SIGINT and SIGHUP end the game through its way out, so that its recording
    // says so: SDL would make the first two a quit that looks like a closed window. No
    // thread of SDL's takes them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const window::StopSignalsBlocked blocked;
    // Only what the game uses: the joystick subsystem would turn SDL's event wait into
    // polling.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "brivantelo: no window can be opened: %s\n", SDL_GetError());
        return 2;
    }
    // The window's pixels go straight to the X server; SDL would otherwise load a GL driver
    // (tens of megabytes) to show them. Other systems keep SDL's own choice.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    int status = 0;
    {
        const window::StopSignals signals;
        Machine machine;
        machine.clock.setTimeOfDayAtStart(hostSecondsSinceMidnight());
        // A window has no bell: only the sound device makes a sound.
        const SoundOutput sound =
            chooseSoundOutput(options.sound, std::getenv("SSH_CONNECTION"), std::getenv("SSH_TTY"));
        const auto openSpeaker = [sound] {
            return sound == SoundOutput::Speaker ? Speaker::open() : Speaker::silent();
        };
        window::WindowFrontEnd frontEnd(openSpeaker, start, options.integerScale);
        frontEnd.endOn(signals);
        if (frontEnd.opened()) {
            runOn(machine, frontEnd, program);
            // Ended by a signal, the game says so as if the signal had ended it.
            if (const auto signal = frontEnd.endedBySignal()) {
                status = 128 + *signal;
            }
        } else {
            std::fprintf(stderr, "brivantelo: no window can be opened: %s\n", SDL_GetError());
            status = 2;
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace brivantelo
