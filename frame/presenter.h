// What a front end that shows the model in pixels (the window, the page) has on its screen,
// and what a new picture changes there: the front end only copies the rows it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/display.h"
#include "frame/frame_renderer.h"
#include "frame/presentation.h"

namespace brivantelo::frame {

// Rows [top, bottom) of the screen's pixels; none when top == bottom.
struct ScreenRows {
    int top = 0;
    int bottom = 0;

    bool empty() const { return top >= bottom; }
    bool operator==(const ScreenRows&) const = default;
};

// The parts of the screen's pixels a new picture changed: none, a few rectangles, or all of
// it in one (`whole`: a new size, border or mode, or a screen that lost its pixels).
struct ScreenChange {
    bool whole = false;
    std::vector<Rect> rects;

    bool empty() const { return rects.empty(); }
    // The rows that hold them all.
    ScreenRows rows() const;
};

// The shown display and its half of the blink, the 640 × 400 frame, its scaling to the
// screen and the border around it, with the screen's pixels (0xRRGGBB, row by row).
class Presenter {
  public:
    // With `wholeMultiples` the frame keeps to whole multiples of 400 lines.
    explicit Presenter(bool wholeMultiples = false) : wholeMultiples_(wholeMultiples) {}

    // Brings the screen's pixels up to `display` at `modelSeconds` of model time on a screen
    // of `width` × `height` pixels, and returns the rows that changed: all of them when the
    // size or the border changed or `redrawAll` asks for it (the screen lost its pixels).
    ScreenRows update(const Display& display, double modelSeconds, int width, int height,
                      bool redrawAll = false);
    // The same, with the rectangles that changed: only their pixels are drawn again, and a
    // front end copies only those.
    ScreenChange change(const Display& display, double modelSeconds, int width, int height,
                        bool redrawAll = false);
    // When to wake next to keep the picture up to date: the picture's next change by
    // itself after `modelSeconds`, or `latestSeconds` if that comes first or it never does.
    static double nextWake(const Display& display, double modelSeconds, double latestSeconds);

    const std::uint32_t* pixels() const { return pixels_.get(); }
    int width() const { return scaler_ ? scaler_->width() : 0; }
    int height() const { return scaler_ ? scaler_->height() : 0; }

    // What the screen shows: nothing yet, or the display last drawn and its blink half.
    bool hasShown() const { return hasShown_; }
    const Display& shown() const { return *shown_; }
    bool shownBlinkOn() const { return shownBlinkOn_; }

  private:
    bool wholeMultiples_ = false;
    std::optional<Scaler> scaler_;
    std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
    // Left uninitialised when made: the whole screen is drawn before anyone reads it, and
    // clearing megabytes first would only delay the first frame.
    std::unique_ptr<std::uint32_t[]> pixels_;
    std::unique_ptr<Display> shown_ = std::make_unique<Display>();
    bool shownBlinkOn_ = true;
    bool hasShown_ = false;
    std::uint32_t shownBorder_ = 0;
};

}  // namespace brivantelo::frame
