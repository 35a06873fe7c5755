#include "headless/headless_front_end.h"

namespace brivantelo {

void HeadlessFrontEnd::pump(Machine&) {
    if (++pumpsWithoutWait_ > busyLoopLimit) {
        throw BusyLoopDetected{};
    }
}

void HeadlessFrontEnd::waitUntil(Machine& machine, double deadlineSeconds) {
    pumpsWithoutWait_ = 0;
    if (waitHook_) {
        waitHook_(machine, deadlineSeconds);
    }
    // Virtual time: the whole wait passes at once. The clock is moved, not told a time of the
    // front end's own: there is none to follow.
    machine.clock.catchUpTo(deadlineSeconds);
}

}  // namespace brivantelo
