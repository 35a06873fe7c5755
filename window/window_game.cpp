#include "window/window_game.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "speaker/speaker.h"
#include "window/window_front_end.h"

namespace brivantelo {
namespace {

double localSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::chrono::duration<double> fraction =
        now - std::chrono::system_clock::from_time_t(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction.count();
}

}  // namespace

bool windowAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return false;
    }
    // Left up for runWindowGame, which would bring it up again anyway.
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

int runInWindow(const Program& program) {
    const auto start = std::chrono::steady_clock::now();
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
        Machine machine;
        machine.clock.setTimeOfDayAtStart(localSecondsSinceMidnight());
        const auto speaker = Speaker::open();
        window::WindowFrontEnd frontEnd(*speaker, start);
        if (frontEnd.opened()) {
            machine.attach(&frontEnd);
            program(machine);
            machine.attach(nullptr);
        } else {
            std::fprintf(stderr, "brivantelo: no window can be opened: %s\n", SDL_GetError());
            status = 2;
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace brivantelo
