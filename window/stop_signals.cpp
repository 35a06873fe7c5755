#include "window/stop_signals.h"

#include <pthread.h>

#include <array>

namespace brivantelo::window {
namespace {

constexpr std::array<int, 3> stopSignals{SIGTERM, SIGINT, SIGHUP};

bool ignoredOnEntry(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// One of the signals in `set`, or 0 for none.
int memberOf(const sigset_t& set) {
    for (const int signal : stopSignals) {
        if (sigismember(&set, signal) == 1) {
            return signal;
        }
    }
    return 0;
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
    pthread_sigmask(SIG_BLOCK, &blocked_, &before_);
}

StopSignalsBlocked::~StopSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

StopSignals::StopSignals() {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1) || memberOf(blocked_.blocked()) == 0) {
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
        pthread_kill(taker_.native_handle(), memberOf(blocked_.blocked()));
        taker_.join();
    }
}

void StopSignals::takeSignals() {
    for (;;) {
        siginfo_t info{};
        const int signal = sigwaitinfo(&blocked_.blocked(), &info);
        if (ending_) {
            return;
        }
        if (signal > 0) {
            SDL_Event event{};
            event.type = eventType_;
            event.user.code = signal;
            SDL_PushEvent(&event);
        }
    }
}

std::optional<int> StopSignals::signalOf(const SDL_Event& event) const {
    if (eventType_ == 0 || event.type != eventType_) {
        return std::nullopt;
    }
    return event.user.code;
}

}  // namespace brivantelo::window
