// Model time: fed in by the front end, read by the game's waits and the time-of-day clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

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
    double timeOfDayAtStart() const { return timeOfDayAtStart_; }
    double timeOfDaySeconds() const;
    // The time of day in whole clock ticks, as the PC reads it; 0 again at midnight.
    float clockSeconds() const;

    // How the program's timed waits end. On the PC a wait reads the clock at its start and
    // runs until the clock reads that plus its length, both single-precision numbers: it
    // ends on a tick. Games recorded before the waits went by the ticks replay with the
    // waits they were made with, which ended exactly their length after their start.
    enum class TimedWaits { Ticks, Exact };
    void setTimedWaits(TimedWaits waits) { timedWaits_ = waits; }
    TimedWaits timedWaits() const { return timedWaits_; }
    // Elapsed time at which a timed wait of `seconds` that starts now ends. A wait whose end
    // lies past midnight ends as though the clock went on counting past 86,400.
    double timedWaitEnd(float seconds) const;

    // Paced time, for a game that is recorded or played back: the clock then moves in whole
    // milliseconds and never past the limit, which the recording's front end sets at every
    // service point (only the machine's catch-up passes it). The program sees only times
    // that a recording can give back exactly.
    void pace() { paced_ = true; }
    void limitTo(double limitSeconds) { limit_ = limitSeconds; }
    // While paced, the times given to advanceTo are the host's, and the clock runs `speed`
    // times as fast as they do from the first one given.
    void followHost(double speed);
    void unpace();
    bool paced() const { return paced_; }
    // A time of the front end's own, as the clock that follows it reckons it in the model's.
    double modelSecondsAt(double hostSeconds) const;
    // Where a wait to `deadlineSeconds` that runs its full length ends: while paced, at the
    // first whole millisecond not before it, as the recording's front end ends it.
    double waitEndSeconds(double deadlineSeconds) const;
    // Moves the clock at once to `seconds`, past the limit while paced: the machine runs the
    // program's polls of a time the front end has already slept through.
    void catchUpTo(double seconds);
    // While paced: where the front end's own time has got to, in model seconds (the clock
    // itself may be held behind it). A faster replay asks the front end to sleep only for
    // what is left from there.
    double frontEndSeconds() const { return std::max(frontEndSeconds_, elapsedSeconds_); }

    // How often the time of day has been read: a program that read it between two key polls
    // may be timing something, and is woken at every tick.
    std::uint64_t timeOfDayReads() const { return timeOfDayReads_; }

  private:
    double elapsedSeconds_ = 0;
    double timeOfDayAtStart_ = 0;
    bool paced_ = false;
    double limit_ = 0;
    double speed_ = 0;
    std::optional<double> hostOrigin_;
    double modelOrigin_ = 0;
    double frontEndSeconds_ = 0;
    TimedWaits timedWaits_ = TimedWaits::Ticks;

    // Counted by the const readers too: a reading changes nothing the program sees.
    mutable std::uint64_t timeOfDayReads_ = 0;
};

// Whole milliseconds as seconds, and seconds down or up to whole milliseconds: the one way
// both a recording and its replay reckon, so that both get the very same doubles.
double millisecondsToSeconds(long long milliseconds);
long long wholeMilliseconds(double seconds);
double floorToMillisecond(double seconds);
double ceilToMillisecond(double seconds);
// A deadline in whole milliseconds, never before it nor before `now`: where a paced wait
// ends.
double millisecondDeadline(double deadlineSeconds, double now);

// The host's local time of day, in seconds since midnight: where a machine's clock starts.
double hostSecondsSinceMidnight();

}  // namespace brivantelo
