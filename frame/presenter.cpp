/*
 * Keeps a buffer of screen pixels in step with a display by comparing it with a copy of the one
 * last drawn. The changed parts are rendered into the frame first and then scaled from there into
 * the buffer. Display, blink half and border are remembered for the next comparison, so a caller
 * has to copy what each call returns: the next call won't report it again.
 */
#include "frame/presenter.h"

#include <algorithm>

#include "console/display_timing.h"
#include "frame/frame_change.h"

namespace brivantelo::frame {

ScreenRows ScreenChange::rows() const {
    if (rects.empty()) {
        return {};
    }
    // Starts from a real rectangle, since a start at 0 would pull the top up to the first row.
    ScreenRows all{rects.front().y, rects.front().y + rects.front().height};
    for (const Rect& rect : rects) {
        all.top = std::min(all.top, rect.y);
        all.bottom = std::max(all.bottom, rect.y + rect.height);
    }
    return all;
}

ScreenRows Presenter::update(const Display& display, double modelSeconds, int width, int height,
                             bool redrawAll) {
    return change(display, modelSeconds, width, height, redrawAll).rows();
}

ScreenChange Presenter::change(const Display& display, double modelSeconds, int width, int height,
                               bool redrawAll) {
    // Leaves before anything is remembered, so changes made meanwhile are still found once there
    // is a screen.
    if (width <= 0 || height <= 0) {
        return {};
    }
    const bool blinkOn = blinkVisible(modelSeconds);
    const FrameChange change =
        frameChange(hasShown_ ? shown_.get() : nullptr, shownBlinkOn_, display, blinkOn);
    const bool resized = !scaler_ || scaler_->width() != width || scaler_->height() != height;
    const std::uint32_t border = borderRgb(display);
    // The first call has no scaler yet and so counts as resized, which fills the new buffer
    // completely.
    const bool whole = resized || redrawAll || border != shownBorder_;
    if (change.none() && !whole) {
        return {};
    }
    if (resized) {
        scaler_.emplace(width, height, wholeMultiples_);
        // Not cleared: all of it is drawn next.
        pixels_.reset(
            new std::uint32_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
    }
    renderChange(display, blinkOn, change, *frame_);
    if (!change.none()) {
        *shown_ = display;
        shownBlinkOn_ = blinkOn;
        hasShown_ = true;
    }
    shownBorder_ = border;
    ScreenChange screen;
    if (whole) {
        screen.whole = true;
        screen.rects = {Rect{0, 0, width, height}};
        scaler_->draw(*frame_, border, 0, height, pixels_.get(), width);
        return screen;
    }
    for (const Rect& area : change.areas) {
        const Rect rect = scaler_->windowRect(area);
        // In a tiny window an area can fall between the taps and reach no pixel.
        if (rect.width > 0 && rect.height > 0) {
            scaler_->draw(*frame_, border, rect, pixels_.get(), width);
            screen.rects.push_back(rect);
        }
    }
    return screen;
}

double Presenter::nextWake(const Display& display, double modelSeconds, double latestSeconds) {
    return std::min(latestSeconds,
                    nextChangeByItself(display, modelSeconds).value_or(latestSeconds));
}

}  // namespace brivantelo::frame
