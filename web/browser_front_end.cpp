#include "web/browser_front_end.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "console/display_timing.h"
#include "web/page_imports.h"
#include "web/page_input.h"

namespace brivantelo::web {
namespace {

using namespace frame;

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

BrowserFrontEnd::BrowserFrontEnd() : startMs_(brivantelo_page_now_ms()), loop_(*this) {}

double BrowserFrontEnd::clockSeconds() const {
    return (brivantelo_page_now_ms() - startMs_) / 1000.0 - lagSeconds_;
}

double BrowserFrontEnd::realSeconds() const {
    return brivantelo_page_now_ms() / 1000.0;
}

bool BrowserFrontEnd::sleepFor(int milliseconds) {
    const double wakeMs = brivantelo_page_now_ms() + milliseconds;
    brivantelo_page_sleep(milliseconds);
    const double wokeMs = brivantelo_page_now_ms();
    const double lateSeconds = (wokeMs - wakeMs) / 1000.0 - longestOversleepSeconds;
    if (lateSeconds > 0) {
        lagSeconds_ += lateSeconds;
    }
    // The page's sleep ends early only for input or a new canvas size (a timer that fires a
    // little early is taken for one too, which costs only a wake).
    return wokeMs < wakeMs;
}

bool BrowserFrontEnd::takeEvents(Machine& machine) {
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

void BrowserFrontEnd::serviceStarts(const Machine& machine) {
    if (machine.replay == shownReplay_) {
        return;
    }
    shownReplay_ = machine.replay;
    const std::string text = replayStatusText(shownReplay_);
    brivantelo_page_replay_status(shownReplay_.replaying ? 1 : 0, shownReplay_.speed,
                                  shownReplay_.paused ? 1 : 0, text.c_str());
}

std::optional<frame::PixelPlatform::Surface> BrowserFrontEnd::surface(const Machine& /*machine*/) {
    int width = 0;
    int height = 0;
    brivantelo_page_canvas_size(&width, &height);
    // Not cleared: only what the presenter drew is converted and put.
    const std::size_t size = static_cast<std::size_t>(std::max(width, 0)) *
                             static_cast<std::size_t>(std::max(height, 0));
    if (size != rgbaSize_) {
        rgba_.reset(new std::uint32_t[size]);
        rgbaSize_ = size;
    }
    return Surface{width, height, false};
}

void BrowserFrontEnd::copy(const Presenter& presenter, const ScreenChange& change) {
    // A frame that only turned the blink, or drew the same picture again at a new size,
    // changed no text: the screen reader is not asked to read it again.
    const Display& shown = presenter.shown();
    const bool textChanged = !showsSame(shown, *textShown_);
    if (textChanged) {
        copyWhatShows(shown, *textShown_);
    }
    const int width = presenter.width();
    const int height = presenter.height();
    for (std::size_t i = 0; i < change.rects.size(); ++i) {
        const Rect& rect = change.rects[i];
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(rect.x);
            toRgba(presenter.pixels() + at, rgba_.get() + at, static_cast<std::size_t>(rect.width));
        }
        const bool last = i + 1 == change.rects.size();
        brivantelo_page_put_rect(reinterpret_cast<const std::uint8_t*>(rgba_.get()), width, height,
                                 rect.x, rect.y, rect.width, rect.height,
                                 last && textChanged ? 1 : 0);
    }
}

}  // namespace brivantelo::web
