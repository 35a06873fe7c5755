// Which part of the frame a new picture changes, decided apart from drawing it, so that a
// front end draws again only the rows that differ.
#pragma once

#include <utility>
#include <vector>

#include "console/display.h"
#include "frame/presentation.h"

namespace brivantelo::frame {

struct Frame;

struct FrameChange {
    // Everything: nothing is drawn yet, or the mode, the text width or the page's colours
    // changed.
    bool whole = false;
    // Otherwise the rows to draw again, in order: text rows (0-24) or page lines (0-199).
    std::vector<int> rows;
    // The frame's pixels those rows change, as few rectangles (whole text rows; on the page
    // the columns between a line's first and last changed pixel); the whole frame when
    // `whole`.
    std::vector<Rect> areas;

    bool none() const { return !whole && rows.empty(); }
};

// What changes from `shown`, drawn in blink half `shownBlinkOn` (null while nothing is), to
// `next` in blink half `blinkOn`: the rows whose cells or pixels differ, the rows the cursor
// leaves, enters or blinks on, and the rows with visibly blinking cells when the half changes.
FrameChange frameChange(const Display* shown, bool shownBlinkOn, const Display& next, bool blinkOn);

// Draws the change into `frame`, which holds the shown picture; returns the frame lines
// [first, last) it covers, first == last when there are none.
std::pair<int, int> renderChange(const Display& next, bool blinkOn, const FrameChange& change,
                                 Frame& frame);

}  // namespace brivantelo::frame
