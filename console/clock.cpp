#include "console/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace brivantelo {
namespace {

// A millisecond count turned into seconds and back lands a hair either side of the whole
// number; this much is rounding, not time.
constexpr double roundingSlack = 1e-6;

// 18.2 ticks a second, 86,400 seconds a day: a whole number of ticks.
constexpr long long ticksPerDay = 1'572'480;

// The ticks since midnight at a time of day, and the clock's reading after so many: the
// seconds of its last whole tick, in single precision.
long long ticksSinceMidnight(double timeOfDay) {
    return static_cast<long long>(std::floor(timeOfDay * ticksPerSecond));
}

float readingAfter(long long ticks) {
    return static_cast<float>(static_cast<double>(ticks) / ticksPerSecond);
}

}  // namespace

void Clock::advanceTo(double elapsedSeconds) {
    if (paced_) {
        if (speed_ > 0) {
            // The first host time after `followHost` only ties the two time lines together. With
            // host 10 tied to model 2 at speed 4, host 10.5 gives 2 + 0.5 * 4 = 4.
            if (!hostOrigin_) {
                hostOrigin_ = elapsedSeconds;
                modelOrigin_ = elapsedSeconds_;
                return;
            }
            elapsedSeconds = modelOrigin_ + (elapsedSeconds - *hostOrigin_) * speed_;
        }
        // Stored before the limit and the rounding, so it can run ahead of `elapsedSeconds_`.
        frontEndSeconds_ = elapsedSeconds;
        elapsedSeconds = floorToMillisecond(std::min(elapsedSeconds, limit_));
    }
    elapsedSeconds_ = std::max(elapsedSeconds_, elapsedSeconds);
}

double Clock::waitEndSeconds(double deadlineSeconds) const {
    return paced_ ? millisecondDeadline(deadlineSeconds, elapsedSeconds_) : deadlineSeconds;
}

void Clock::catchUpTo(double seconds) {
    elapsedSeconds_ = std::max(elapsedSeconds_, paced_ ? floorToMillisecond(seconds) : seconds);
}

void Clock::followHost(double speed) {
    speed_ = speed;
    hostOrigin_.reset();
    // The front end's time is reckoned afresh from where the model's stands.
    frontEndSeconds_ = elapsedSeconds_;
}

double Clock::modelSecondsAt(double hostSeconds) const {
    if (!paced_ || speed_ <= 0 || !hostOrigin_) {
        return hostSeconds;
    }
    return modelOrigin_ + (hostSeconds - *hostOrigin_) * speed_;
}

void Clock::unpace() {
    paced_ = false;
    frontEndSeconds_ = 0;
    speed_ = 0;
    hostOrigin_.reset();
}

void Clock::setTimeOfDayAtStart(double secondsSinceMidnight) {
    timeOfDayAtStart_ = std::fmod(std::max(0.0, secondsSinceMidnight), secondsPerDay);
}

double Clock::timeOfDaySeconds() const {
    ++timeOfDayReads_;
    return std::fmod(timeOfDayAtStart_ + elapsedSeconds_, secondsPerDay);
}

float Clock::clockSeconds() const {
    return readingAfter(ticksSinceMidnight(timeOfDaySeconds()));
}

double Clock::timedWaitEnd(float seconds) const {
    const double now = elapsedSeconds_;
    if (timedWaits_ == TimedWaits::Exact) {
        // The length as those waits had it, a decimal number of seconds, not its nearest
        // single-precision neighbour: 0.4, not 0.4000000060.
        return now + std::round(std::max(0.0, static_cast<double>(seconds)) * 1e6) / 1e6;
    }
    // Ticks and readings counted on past midnight from the start of the wait's day, so that
    // a wait across midnight ends too, `seconds` after its start as every other.
    const double startMoment = timeOfDayAtStart_ + now;
    const double startDay = startMoment - std::fmod(startMoment, secondsPerDay);
    const auto ticksAt = [&](double elapsed) {
        const double moment = timeOfDayAtStart_ + elapsed;
        const double timeOfDay = std::fmod(moment, secondsPerDay);
        const auto days = std::llround((moment - timeOfDay - startDay) / secondsPerDay);
        return days * ticksPerDay + ticksSinceMidnight(timeOfDay);
    };
    const auto readingAt = [](long long tick) {
        const long long days = tick / ticksPerDay;
        return static_cast<double>(days) * secondsPerDay +
               static_cast<double>(readingAfter(tick - days * ticksPerDay));
    };
    long long tick = ticksAt(now);
    const auto waitStart = static_cast<float>(readingAt(tick));
    const float target = waitStart + seconds;
    double end = now;
    while (readingAt(tick) < static_cast<double>(target)) {
        ++tick;
        // Where the tick begins; a paced clock moves in whole milliseconds, so there it is
        // the first one into the tick. Rounding may put the reckoned start a hair early.
        end = startDay + static_cast<double>(tick) / ticksPerSecond - timeOfDayAtStart_;
        end = paced_ ? ceilToMillisecond(end) : end;
        while (ticksAt(end) < tick) {
            end = paced_ ? millisecondsToSeconds(wholeMilliseconds(end) + 1)
                         : std::nextafter(end, std::numeric_limits<double>::infinity());
        }
        tick = ticksAt(end);
    }
    return end;
}

double millisecondsToSeconds(long long milliseconds) {
    return static_cast<double>(milliseconds) / 1000.0;
}

long long wholeMilliseconds(double seconds) {
    return std::llround(seconds * 1000.0);
}

double floorToMillisecond(double seconds) {
    return millisecondsToSeconds(
        static_cast<long long>(std::floor(seconds * 1000.0 + roundingSlack)));
}

double ceilToMillisecond(double seconds) {
    return millisecondsToSeconds(
        static_cast<long long>(std::ceil(seconds * 1000.0 - roundingSlack)));
}

double millisecondDeadline(double deadlineSeconds, double now) {
    long long milliseconds = wholeMilliseconds(ceilToMillisecond(std::max(deadlineSeconds, now)));
    // The slack in `ceilToMillisecond` can round a deadline down: 0.4000000005 becomes 400 ms,
    // which is still early, so the loop moves on to 401.
    while (millisecondsToSeconds(milliseconds) < deadlineSeconds) {
        ++milliseconds;
    }
    return millisecondsToSeconds(milliseconds);
}

double hostSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Taken from the same `now` as the whole seconds, so the two parts add up to one instant.
    const std::chrono::duration<double> fraction =
        now - std::chrono::system_clock::from_time_t(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction.count();
}

}  // namespace brivantelo
