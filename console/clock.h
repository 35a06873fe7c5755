// Model time: fed in by the front end, read by the game's waits and the time-of-day clock.
#pragma once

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

  private:
    double elapsedSeconds_ = 0;
    double timeOfDayAtStart_ = 0;
};

}  // namespace brivantelo
