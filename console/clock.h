// Model time: fed in by the front end, read by the game's waits and the time-of-day clock.
#pragma once

#include <cstdint>

namespace brivantelo {

constexpr double ticksPerSecond = 18.2;
constexpr double secondsPerDay = 86400;

class Clock {
  public:
    // Seconds since the machine started; never goes back.
    double elapsedSeconds() const { return elapsedSeconds_; }
    void advanceTo(double elapsedSeconds);

    // The time of day (seconds since midnight) at which the machine started.
    void setTimeOfDayAtStart(double secondsSinceMidnight);
    double timeOfDaySeconds() const;
    // The time of day in whole clock ticks, as the PC reads it; 0 again at midnight.
    float clockSeconds() const;

    // How often the time of day has been read: a program that read it between two key polls
    // may be timing something, and is woken at every tick.
    std::uint64_t timeOfDayReads() const { return timeOfDayReads_; }

  private:
    double elapsedSeconds_ = 0;
    double timeOfDayAtStart_ = 0;
    // Counted by the const readers too: a reading changes nothing the program sees.
    mutable std::uint64_t timeOfDayReads_ = 0;
};

}  // namespace brivantelo
