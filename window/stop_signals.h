// The signals that ask a program in a window to end (SIGTERM, SIGINT, SIGHUP), taken by a
// thread of their own and handed to SDL's event queue: the program then ends by its usual way
// out, and its recording says how it was stopped. SDL's own handlers would make SIGTERM and
// SIGINT an SDL_QUIT that says nothing of where it came from.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <optional>
#include <thread>

#include "console/machine.h"

namespace brivantelo::window {

// How a signal stops the program, as its recording says it.
Stop stopOf(int signal);

// The stop signals blocked in the calling thread, and so in every thread it starts, while
// this lives: a blocked signal waits for whoever takes it. Signals ignored on entry (a game
// started in the background ignores SIGINT) stay ignored.
class StopSignalsBlocked {
  public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

    const sigset_t& blocked() const { return blocked_; }

  private:
    sigset_t blocked_;
    sigset_t before_;
};

// While this lives, each stop signal becomes an event in SDL's queue, which wakes a front
// end waiting for events. SDL's events must be up; the signals are blocked first, so that
// the threads started from here on (SDL's sound, say) never take one themselves.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal `event` brings, if it is one of these.
    std::optional<int> signalOf(const SDL_Event& event) const;

  private:
    void takeSignals();

    StopSignalsBlocked blocked_;
    Uint32 eventType_ = 0;
    std::atomic<bool> ending_{false};
    std::thread taker_;
};

}  // namespace brivantelo::window
