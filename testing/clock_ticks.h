// Where the clock's ticks fall in a machine's elapsed time, for tests of the timed waits,
// which end on a tick.
#pragma once

#include <cmath>

#include "console/clock.h"
#include "console/machine.h"

namespace brivantelo::test {

struct ClockTicks {
    double timeOfDayAtStart;
    // The tick under way `elapsed` seconds in, counted on past midnight; a moment reckoned a
    // rounding short of a tick's start belongs to that tick.
    long long at(double elapsed) const {
        return static_cast<long long>(
            std::floor((timeOfDayAtStart + elapsed) * ticksPerSecond + 1e-6));
    }
    // The elapsed time at which the `ticks`-th tick after the one under way at `elapsed`
    // begins.
    double after(double elapsed, long long ticks) const {
        return static_cast<double>(at(elapsed) + ticks) / ticksPerSecond - timeOfDayAtStart;
    }
};

inline ClockTicks ticksOf(const Machine& machine) {
    return {machine.clock.timeOfDayAtStart()};
}

}  // namespace brivantelo::test
