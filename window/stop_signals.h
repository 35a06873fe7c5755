// The signals that ask a program in a window to end (SIGTERM, SIGINT, SIGHUP), taken by a
// thread of their own and handed to SDL's event queue: the program then ends by its usual way
// out, and its recording says how it was stopped. SDL's own handlers would make SIGTERM and
// SIGINT an SDL_QUIT that says nothing of where it came from. The same thread takes SIGTSTP
// and stops the process itself, noting when; the SIGCONT that ends any stop (a SIGSTOP's too,
// which no process sees) is taken by the thread that reads the clock, so that the time the
// process stood still is not the game's.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "console/machine.h"

namespace brivantelo::window {

// How a signal stops the program, as its recording says it.
Stop stopOf(int signal);

// The stop signals, SIGTSTP and SIGCONT blocked in the calling thread, and so in every thread
// it starts, while this lives: a blocked signal waits for whoever takes it. Signals ignored on
// entry (a game started in the background ignores SIGINT) stay ignored.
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

    // The signal `event` brings, if it is one of the stop signals.
    std::optional<int> signalOf(const SDL_Event& event) const;

    // A stop of the process that has ended: since when it stood still, where that is known
    // (a SIGTSTP taken here), or not (a SIGSTOP, which no process sees).
    struct Stopped {
        std::optional<std::chrono::steady_clock::time_point> since;
    };
    // The stop that has ended since the last call, if one has: its SIGCONT is taken here, by
    // the thread that reads the clock, so that no time it reads holds a stop unknown to it.
    std::optional<Stopped> takeContinued() const;

  private:
    void takeSignals();
    // SIGTSTP: the process stops itself, as the signal would have, noting when.
    void stopHere();

    StopSignalsBlocked blocked_;
    // What the taker waits for: the blocked signals but SIGCONT.
    sigset_t taken_{};
    Uint32 eventType_ = 0;
    std::atomic<bool> ending_{false};
    // The steady clock's count when the last SIGTSTP stopped the process; none since then.
    mutable std::atomic<std::chrono::steady_clock::rep> stoppedAt_{0};
    std::thread taker_;
};

}  // namespace brivantelo::window
