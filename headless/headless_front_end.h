// A front end with no screen and a virtual clock: time moves only when the program waits or
// polls, so a race of twelve seconds runs in a few milliseconds.
#pragma once

#include <cstdint>
#include <functional>

#include "console/machine.h"

namespace brivantelo {

class HeadlessFrontEnd : public FrontEnd {
  public:
    // Called at every wait before the clock moves on; a test driver hands control to the
    // test there. Keys pushed meanwhile end the wait at once, as real input would.
    using WaitHook = std::function<void(Machine&, double deadlineSeconds)>;

    void setWaitHook(WaitHook hook) { waitHook_ = std::move(hook); }

    void pump(Machine& machine) override;
    void waitUntil(Machine& machine, double deadlineSeconds) override;

    // Polls in a row without any wait: a loop that never sleeps would burn a core on a real
    // front end, so past `busyLoopLimit` the program is stopped as faulty.
    static constexpr std::int64_t busyLoopLimit = 5'000'000;

  private:
    WaitHook waitHook_;
    std::int64_t pumpsWithoutWait_ = 0;
};

// Thrown by the headless front end when the program polls without ever waiting.
struct BusyLoopDetected {};

}  // namespace brivantelo
