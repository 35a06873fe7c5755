#include "console/machine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "console/display_timing.h"

namespace brivantelo {

void Machine::pump() {
    // While the polls slept through are run, nothing has come in yet.
    if (frontEnd_ != nullptr && clock.elapsedSeconds() >= catchUpSeconds_) {
        frontEnd_->pump(*this);
    }
    serveEvents();
}

void Machine::wait(double seconds) {
    waitUntil(clock.elapsedSeconds() + std::max(0.0, seconds));
}

void Machine::waitUntil(double deadlineSeconds) {
    serveEvents();
    while (clock.elapsedSeconds() < deadlineSeconds) {
        if (frontEnd_ == nullptr) {
            clock.advanceTo(deadlineSeconds);
            break;
        }
        if (clock.elapsedSeconds() < catchUpSeconds_) {
            clock.catchUpTo(std::min(clock.waitEndSeconds(deadlineSeconds), catchUpSeconds_));
            continue;
        }
        frontEnd_->waitUntil(*this, deadlineSeconds);
        serveEvents();
    }
}

void Machine::idle(double maxSeconds) {
    idleFor(maxSeconds, std::numeric_limits<double>::infinity(), ticksPerIdleSleep);
}

void Machine::idleUntil(double deadlineSeconds) {
    idleFor(std::min(deadlineSeconds - clock.elapsedSeconds(), 1 / ticksPerSecond), deadlineSeconds,
            ticksPerIdleSleep);
}

void Machine::idleForKey() {
    idleFor(1 / ticksPerSecond, std::numeric_limits<double>::infinity(), ticksPerKeySleep);
}

void Machine::idleFor(double maxSeconds, double latestSeconds, int ticksPerSleep) {
    if (!keyboard.empty()) {
        return;
    }
    // Only a front end that may sleep needs to know whether the program was quiet.
    const bool quiet =
        (frontEnd_ == nullptr || frontEnd_->sleepsWhileIdle()) && quietSinceLastIdle();
    const double now = clock.elapsedSeconds();
    const double deadline = std::min(now + std::max(0.0, maxSeconds), latestSeconds);
    if (frontEnd_ == nullptr) {
        clock.advanceTo(deadline);
        serveEvents();
        return;
    }
    // Set while the front end sleeps, and cleared on every way out, ProgramClosed too.
    struct KeyWait {
        bool& flag;
        explicit KeyWait(bool& f) : flag(f) { flag = true; }
        ~KeyWait() { flag = false; }
        KeyWait(const KeyWait&) = delete;
        KeyWait& operator=(const KeyWait&) = delete;
    } keyWait(waitingForKey_);
    bool slept = false;
    if (now >= catchUpSeconds_ && quiet) {
        // The limit falls at the end of a poll's tick, summed as the ticks are, so that a
        // sleep to it adds no poll.
        double limit = now;
        for (int tick = 0; tick < ticksPerSleep && limit < latestSeconds; ++tick) {
            limit = std::min(limit + std::max(0.0, maxSeconds), latestSeconds);
        }
        if (const auto woke = frontEnd_->sleepWhileIdle(*this, limit)) {
            // A front end held up past the limit (a stopped process, a hidden page) runs the
            // polls up to it only; its clock goes on from where it is.
            catchUpSeconds_ = std::min(*woke, limit);
            slept = true;
        }
    }
    // A poll of the time slept through: it saw no key, and its tick passes at once, the one
    // that holds the wake ending there, as a wait ends for input or a change of the picture.
    // A paced clock ends a poll only where a wait would: the one that holds the wake goes on
    // in the front end.
    if (slept || now < catchUpSeconds_) {
        const double end = clock.waitEndSeconds(deadline);
        clock.catchUpTo(std::min(end, catchUpSeconds_));
        if (!clock.paced() || clock.elapsedSeconds() >= end) {
            serveEvents();
            return;
        }
    }
    frontEnd_->waitUntil(*this, deadline);
    serveEvents();
}

bool Machine::quietSinceLastIdle() {
    Doings& last = lastIdle_;
    bool quiet = true;
    if (!showsSame(display, *last.display)) {
        copyWhatShows(display, *last.display);
        quiet = false;
    }
    const std::size_t tones = sound.toneCount();
    const std::size_t beeps = sound.beepCount();
    const double soundEnd = sound.endSeconds();
    const std::uint64_t reads = clock.timeOfDayReads();
    if (tones != last.tones || beeps != last.beeps || soundEnd != last.soundEndSeconds ||
        reads != last.timeOfDayReads) {
        last.tones = tones;
        last.beeps = beeps;
        last.soundEndSeconds = soundEnd;
        last.timeOfDayReads = reads;
        quiet = false;
    }
    return quiet;
}

void Machine::beep() {
    sound.addBeep(clock.elapsedSeconds());
}

void Machine::serveEvents() {
    const int breaks = keyboard.takeBreaks();
    if (breakTrapped_) {
        for (int i = 0; i < breaks; ++i) {
            beep();
        }
    }
    // Keys refused by a full buffer all at once (a paste, a held key) are one beep: a
    // flood of them would otherwise ring on long after it.
    if (keyboard.takeRefusals() > 0) {
        beep();
    }
}

std::string replayStatusText(const ReplayStatus& status) {
    if (!status.replaying) {
        return {};
    }
    const std::string speed = std::to_string(status.speed) + "\u00d7";
    if (status.inEnglish) {
        return "Replay " + speed + (status.paused ? " \u00b7 paused" : "") +
               " \u00b7 Space: pause \u00b7 +/-: speed \u00b7 Tab: play from here \u00b7 Esc: "
               "leave";
    }
    return "Replica " + speed + (status.paused ? " \u00b7 in pausa" : "") +
           " \u00b7 Spazio: pausa \u00b7 +/-: velocit\u00e0 \u00b7 Tab: gioca da qui \u00b7 Esc: "
           "esci";
}

}  // namespace brivantelo
