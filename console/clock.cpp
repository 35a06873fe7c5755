#include "console/clock.h"

#include <algorithm>
#include <cmath>

namespace brivantelo {

void Clock::advanceTo(double elapsedSeconds) {
    elapsedSeconds_ = std::max(elapsedSeconds_, elapsedSeconds);
}

void Clock::setTimeOfDayAtStart(double secondsSinceMidnight) {
    timeOfDayAtStart_ = std::fmod(std::max(0.0, secondsSinceMidnight), secondsPerDay);
}

double Clock::timeOfDaySeconds() const {
    ++timeOfDayReads_;
    return std::fmod(timeOfDayAtStart_ + elapsedSeconds_, secondsPerDay);
}

float Clock::clockSeconds() const {
    const double ticks = std::floor(timeOfDaySeconds() * ticksPerSecond);
    return static_cast<float>(ticks / ticksPerSecond);
}

}  // namespace brivantelo
