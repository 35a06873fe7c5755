#include "web/browser_front_end.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "web/page_imports.h"
#include "web/page_input.h"

namespace brivantelo::web {
namespace {

using namespace frame;

// Frames go to the canvas at most this often while the program is busy; before it sleeps
// the canvas is always brought up to date.
constexpr double busyFrameIntervalMs = 8;
// How late after its time a sleep may end in the page's time as the model sees it, however
// long the page slept.
constexpr double longestOversleepSeconds = 0.1;
// Sounds that start "now" are placed this far ahead of the worklet's current frame: the
// segments reach it by a message, and it renders 128 frames at a time.
constexpr std::int64_t leadSamples = 1024;
// While no audio runs, the timeline is consumed as if by a device far in the future, so
// that nothing is placed and nothing piles up for when the audio starts.
constexpr std::int64_t noDevicePosition = std::numeric_limits<std::int64_t>::max() / 4;

void toRgba(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        // Memory order R, G, B, A on a little-endian machine.
        to[i] = 0xFF000000U | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
    }
}

}  // namespace

BrowserFrontEnd::BrowserFrontEnd() : startMs_(brivantelo_page_now_ms()) {}

double BrowserFrontEnd::pageSeconds() const {
    return (brivantelo_page_now_ms() - startMs_) / 1000.0 - lagSeconds_;
}

void BrowserFrontEnd::advanceClock(Machine& machine) const {
    // The clock never goes back; while a game is played back it reckons from these times.
    machine.clock.advanceTo(pageSeconds());
}

void BrowserFrontEnd::sleep(double seconds) {
    const double milliseconds = std::max(1.0, std::ceil(seconds * 1000.0));
    const double wakeMs = brivantelo_page_now_ms() + milliseconds;
    brivantelo_page_sleep(milliseconds);
    const double lateSeconds =
        (brivantelo_page_now_ms() - wakeMs) / 1000.0 - longestOversleepSeconds;
    if (lateSeconds > 0) {
        lagSeconds_ += lateSeconds;
    }
}

bool BrowserFrontEnd::takeInput(Machine& machine) {
    std::array<char, 64> buffer{};
    bool input = false;
    for (;;) {
        const int length =
            brivantelo_page_next_input(buffer.data(), static_cast<int>(buffer.size()));
        if (length < 0) {
            return input;
        }
        const std::string_view event(buffer.data(), static_cast<std::size_t>(length));
        if (closesProgram(event)) {
            throw ProgramClosed{Stop::Closed};
        }
        input = deliverInput(event, machine.keyboard) || input;
    }
}

void BrowserFrontEnd::followSound(const Machine& machine) {
    const double frame = brivantelo_page_audio_frame();
    batch_.clear();
    const bool running = frame >= 0;
    follower_.follow(
        machine.sound, machine.clock.elapsedSeconds(),
        running ? static_cast<std::int64_t>(frame) : noDevicePosition, running ? leadSamples : 0,
        [&](const speaker::Segment& s) {
            if (running) {
                batch_.insert(batch_.end(),
                              {static_cast<double>(s.startSample), static_cast<double>(s.endSample),
                               s.frequencyHz, s.voice == speaker::Voice::Beep ? 1.0 : 0.0});
            }
            return true;
        });
    if (!batch_.empty()) {
        brivantelo_page_audio_post(batch_.data(), static_cast<int>(batch_.size() / 4));
    }
}

void BrowserFrontEnd::showReplay(const Machine& machine) {
    if (machine.replay == shownReplay_) {
        return;
    }
    shownReplay_ = machine.replay;
    const std::string text = replayStatusText(shownReplay_);
    brivantelo_page_replay_status(shownReplay_.replaying ? 1 : 0, shownReplay_.speed,
                                  shownReplay_.paused ? 1 : 0, text.c_str());
}

void BrowserFrontEnd::pump(Machine& machine) {
    showReplay(machine);
    takeInput(machine);
    advanceClock(machine);
    followSound(machine);
    if (brivantelo_page_now_ms() - lastPresentMs_ >= busyFrameIntervalMs) {
        present(machine);
    }
}

void BrowserFrontEnd::waitUntil(Machine& machine, double deadlineSeconds) {
    showReplay(machine);
    for (;;) {
        advanceClock(machine);
        const double now = machine.clock.elapsedSeconds();
        if (now >= deadlineSeconds) {
            return;
        }
        followSound(machine);
        present(machine);
        sleep(Presenter::nextWake(machine.display, now, deadlineSeconds) - now);
        if (takeInput(machine)) {
            advanceClock(machine);
            return;
        }
    }
}

std::optional<double> BrowserFrontEnd::sleepWhileIdle(Machine& machine, double limitSeconds) {
    showReplay(machine);
    const bool input = takeInput(machine);
    advanceClock(machine);
    const double now = machine.clock.elapsedSeconds();
    if (input || now >= limitSeconds) {
        return pageSeconds();
    }
    followSound(machine);
    present(machine);
    sleep(Presenter::nextWake(machine.display, now, limitSeconds) - now);
    // Input that woke the page stays queued for the pump after the polls slept through.
    return pageSeconds();
}

void BrowserFrontEnd::present(const Machine& machine) {
    int width = 0;
    int height = 0;
    brivantelo_page_canvas_size(&width, &height);
    const ScreenRows rows =
        presenter_.update(machine.display, machine.clock.elapsedSeconds(), width, height);
    if (rows.empty()) {
        return;
    }
    const auto first = static_cast<std::size_t>(rows.top) * static_cast<std::size_t>(width);
    const auto count =
        static_cast<std::size_t>(rows.bottom - rows.top) * static_cast<std::size_t>(width);
    rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    toRgba(presenter_.pixels() + first, rgba_.data() + first, count);
    brivantelo_page_put_image(reinterpret_cast<const std::uint8_t*>(rgba_.data()), width, height,
                              rows.top, rows.bottom);
    lastPresentMs_ = brivantelo_page_now_ms();
}

}  // namespace brivantelo::web
