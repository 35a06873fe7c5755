#include "console/machine.h"

#include <algorithm>

namespace brivantelo {

void Machine::pump() {
    if (frontEnd_ != nullptr) {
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
        frontEnd_->waitUntil(*this, deadlineSeconds);
        serveEvents();
    }
}

void Machine::idle(double maxSeconds) {
    if (!keyboard.empty()) {
        return;
    }
    const double deadline = clock.elapsedSeconds() + maxSeconds;
    if (frontEnd_ == nullptr) {
        clock.advanceTo(deadline);
    } else {
        // Set while the front end sleeps, and cleared on every way out, ProgramClosed too.
        struct KeyWait {
            bool& flag;
            explicit KeyWait(bool& f) : flag(f) { flag = true; }
            ~KeyWait() { flag = false; }
            KeyWait(const KeyWait&) = delete;
            KeyWait& operator=(const KeyWait&) = delete;
        } keyWait(waitingForKey_);
        frontEnd_->waitUntil(*this, deadline);
    }
    serveEvents();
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

}  // namespace brivantelo
