#include "window/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace brivantelo::window {
namespace {

constexpr std::array<int, 3> stopSignals{SIGTERM, SIGINT, SIGHUP};

// One of the stop signals or SIGTSTP in `set`, or 0 for none.
int memberOf(const sigset_t& set) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTSTP}) {
        if (sigismember(&set, signal) == 1) {
            return signal;
        }
    }
    return 0;
}

bool ignoredOnEntry(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

Stop stopOf(int signal) {
    return signal == SIGHUP ? Stop::HungUp : Stop::Terminated;
}

StopSignalsBlocked::StopSignalsBlocked() {
    sigemptyset(&blocked_);
    for (const int signal : stopSignals) {
        if (!ignoredOnEntry(signal)) {
            sigaddset(&blocked_, signal);
        }
    }
    if (!ignoredOnEntry(SIGTSTP)) {
        sigaddset(&blocked_, SIGTSTP);
    }
    // A blocked SIGCONT still continues the process; it then waits to be taken.
    sigaddset(&blocked_, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &blocked_, &before_);
}

StopSignalsBlocked::~StopSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

StopSignals::StopSignals() {
    const Uint32 type = SDL_RegisterEvents(1);
    // The taker takes all but SIGCONT, which the front end takes itself as it reads its clock:
    // it must know of a stop before it reads a time that holds one.
    taken_ = blocked_.blocked();
    sigdelset(&taken_, SIGCONT);
    if (type == static_cast<Uint32>(-1) || memberOf(taken_) == 0) {
        return;
    }
    eventType_ = type;
    // Started with the signals blocked, as sigwaitinfo needs.
    taker_ = std::thread([this] { takeSignals(); });
}

StopSignals::~StopSignals() {
    if (taker_.joinable()) {
        ending_ = true;
        // Only the taker's own wait is woken: one of its signals, sent to it alone.
        pthread_kill(taker_.native_handle(), memberOf(taken_));
        taker_.join();
    }
}

void StopSignals::takeSignals() {
    for (;;) {
        siginfo_t info{};
        const int signal = sigwaitinfo(&taken_, &info);
        if (ending_) {
            return;
        }
        if (signal == SIGTSTP) {
            stopHere();
        } else if (signal > 0) {
            SDL_Event event{};
            event.type = eventType_;
            event.user.code = signal;
            SDL_PushEvent(&event);
        }
    }
}

void StopSignals::stopHere() {
    stoppedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
    // SIGSTOP stops every thread at once, as SIGTSTP's own action does.
    kill(getpid(), SIGSTOP);
}

std::optional<StopSignals::Stopped> StopSignals::takeContinued() const {
    sigset_t continued;
    sigemptyset(&continued);
    sigaddset(&continued, SIGCONT);
    const timespec now{0, 0};
    if (sigismember(&blocked_.blocked(), SIGCONT) != 1 ||
        sigtimedwait(&continued, nullptr, &now) != SIGCONT) {
        return std::nullopt;
    }
    Stopped stopped;
    if (const auto count = stoppedAt_.exchange(0); count != 0) {
        stopped.since =
            std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(count));
    }
    return stopped;
}

std::optional<int> StopSignals::signalOf(const SDL_Event& event) const {
    if (eventType_ == 0 || event.type != eventType_) {
        return std::nullopt;
    }
    return event.user.code;
}

}  // namespace brivantelo::window
