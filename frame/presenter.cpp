/*
 * Turns a display into window pixels in two stages and tells the caller which rows to copy. What
 * differs from the last shown display is rendered into the kept frame, then the scaler redraws the
 * window rows which that part of the frame reaches. The kept frame, display, blink half and border
 * must stay in step, because the next call works out its difference from them.
 */
#include "frame/presenter.h"

#include <algorithm>

#include "console/display_timing.h"
#include "frame/frame_change.h"

namespace brivantelo::frame {

ScreenRows Presenter::update(const Display& display, double modelSeconds, int width, int height,
                             bool redrawAll) {
    // Returns before any state is touched, so changes made meanwhile are still found at the next
    // real size.
    if (width <= 0 || height <= 0) {
        return {};
    }
    const bool blinkOn = blinkVisible(modelSeconds);
    const FrameChange change =
        frameChange(hasShown_ ? shown_.get() : nullptr, shownBlinkOn_, display, blinkOn);
    const bool resized = !scaler_ || scaler_->width() != width || scaler_->height() != height;
    const std::uint32_t border = borderRgb(display);
    if (change.none() && !resized && !redrawAll && border == shownBorder_) {
        return {};
    }
    if (resized) {
        scaler_.emplace(width, height, wholeMultiples_);
        // Not cleared: all of it is drawn next.
        pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
    const auto [from, to] = renderChange(display, blinkOn, change, *frame_);
    if (!change.none()) {
        *shown_ = display;
        shownBlinkOn_ = blinkOn;
        hasShown_ = true;
    }
    ScreenRows rows{0, height};
    if (!resized && !redrawAll && border == shownBorder_) {
        if (from >= to) {
            return {};
        }
        // At 800 × 600, frame rows [64, 80) give window rows [96, 120).
        const auto [top, bottom] = scaler_->windowRows(from, to);
        rows = {top, bottom};
    }
    // Stored only after both comparisons above, which need the previous border.
    shownBorder_ = border;
    scaler_->draw(*frame_, border, rows.top, rows.bottom, pixels_.data(), width);
    return rows;
}

double Presenter::nextWake(const Display& display, double modelSeconds, double latestSeconds) {
    return std::min(latestSeconds,
                    nextChangeByItself(display, modelSeconds).value_or(latestSeconds));
}

}  // namespace brivantelo::frame
