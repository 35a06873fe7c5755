#include "frame/pixel_loop.h"

#include <algorithm>
#include <cmath>

#include "console/display_timing.h"

namespace brivantelo::frame {
namespace {

// Frames are put on the screen at most this often while the program is busy; before it
// sleeps the screen is always brought up to date.
constexpr double busyFrameIntervalSeconds = 0.008;

}  // namespace

void PixelLoop::advanceClock(Machine& machine) const {
    // The clock never goes back; while a game is played back it reckons from these times.
    machine.clock.advanceTo(platform_.clockSeconds());
}

bool PixelLoop::sleepToNextChange(const Machine& machine, double nowSeconds, double latestSeconds) {
    // Whole milliseconds, rounded up: a timer may fire up to a millisecond early, and an
    // early wake would only sleep again.
    const double wakeAt = Presenter::nextWake(machine.display, nowSeconds, latestSeconds);
    return platform_.sleepFor(
        std::max(1, static_cast<int>(std::ceil((wakeAt - nowSeconds) * 1000.0))));
}

void PixelLoop::pump(Machine& machine) {
    platform_.serviceStarts(machine);
    platform_.takeEvents(machine);
    advanceClock(machine);
    platform_.followSound(machine);
    if (!lastPresent_ || platform_.realSeconds() - *lastPresent_ >= busyFrameIntervalSeconds) {
        present(machine);
    }
}

void PixelLoop::waitUntil(Machine& machine, double deadlineSeconds) {
    platform_.serviceStarts(machine);
    for (;;) {
        advanceClock(machine);
        if (machine.clock.elapsedSeconds() >= deadlineSeconds) {
            return;
        }
        platform_.followSound(machine);
        present(machine);
        sleepToNextChange(machine, machine.clock.elapsedSeconds(), deadlineSeconds);
        if (platform_.takeEvents(machine)) {
            advanceClock(machine);
            return;
        }
    }
}

std::optional<double> PixelLoop::sleepWhileIdle(Machine& machine, double limitSeconds) {
    platform_.serviceStarts(machine);
    const bool input = platform_.takeEvents(machine);
    advanceClock(machine);
    const double now = machine.clock.elapsedSeconds();
    if (input || now >= limitSeconds) {
        return platform_.clockSeconds();
    }
    platform_.followSound(machine);
    present(machine);
    // The blink is shown while the clock stands where the program slept from: each of its
    // changes on time, reckoned from there in the front end's time, with no wake of the
    // program. The polls slept through run at the last change before the limit, rather than
    // at the limit, which would be a wake more.
    const double offset = now - platform_.clockSeconds();
    double shownAt = now;
    while (!sleepToNextChange(machine, shownAt, limitSeconds)) {
        const double next = platform_.clockSeconds() + offset;
        const auto change = nextChangeByItself(machine.display, next);
        // A sleep that passed no time has not reached the change: the program goes on.
        if (next <= shownAt || next >= limitSeconds || !change || *change >= limitSeconds) {
            break;
        }
        shownAt = next;
        present(machine, shownAt);
    }
    // Input that woke the sleep stays queued for the pump after the polls slept through.
    return platform_.clockSeconds();
}

void PixelLoop::present(const Machine& machine) {
    present(machine, machine.clock.elapsedSeconds());
}

void PixelLoop::present(const Machine& machine, double modelSeconds) {
    if (const auto surface = platform_.surface(machine)) {
        const ScreenChange change = presenter_.change(machine.display, modelSeconds, surface->width,
                                                      surface->height, surface->redrawAll);
        if (!change.empty()) {
            platform_.copy(presenter_, change);
            lastPresent_ = platform_.realSeconds();
        }
    }
    platform_.presented(machine);
}

}  // namespace brivantelo::frame
