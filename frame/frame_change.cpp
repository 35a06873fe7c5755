/*
 * Compares the picture on show with the next one and lists the rows that differ, then draws those
 * rows into the existing frame. A change of layout skips the comparison and asks for a whole
 * redraw. Both steps must get the same next picture and blink half, and the frame must still hold
 * the shown picture, because unlisted rows keep their old pixels.
 */
#include "frame/frame_change.h"

#include <algorithm>

#include "console/display_timing.h"
#include "frame/frame_renderer.h"

namespace brivantelo::frame {
namespace {

// A new palette or background recolours pixels whose stored values stay equal, so comparing lines
// would miss it. The border is not compared, as it lies outside the frame.
bool sameLayout(const Display& a, const Display& b) {
    if (a.mode != b.mode) {
        return false;
    }
    if (a.mode == VideoMode::Graphics) {
        return a.page.backgroundColor == b.page.backgroundColor && a.page.palette == b.page.palette;
    }
    return a.text.width == b.text.width;
}

std::vector<int> changedPageLines(const GraphicsPage& shown, const GraphicsPage& next) {
    std::vector<int> lines;
    for (int y = 0; y < GraphicsPage::height; ++y) {
        const auto begin =
            next.pixels.begin() + static_cast<std::ptrdiff_t>(y) * GraphicsPage::width;
        const auto was =
            shown.pixels.begin() + static_cast<std::ptrdiff_t>(y) * GraphicsPage::width;
        if (!std::equal(begin, begin + GraphicsPage::width, was)) {
            lines.push_back(y);
        }
    }
    return lines;
}

// Needs equal widths on both sides: just the first `width` cells of a row are compared, so at 40
// columns the cells beyond are ignored.
std::vector<int> changedTextRows(const Display& shown, bool shownBlinkOn, const Display& next,
                                 bool blinkOn) {
    const bool blinkTurned = blinkOn != shownBlinkOn;
    const bool cursorMoved =
        cursorRow(next) != cursorRow(shown) || cursorColumn(next) != cursorColumn(shown);
    const auto width = static_cast<std::ptrdiff_t>(next.text.width);
    std::vector<int> rows;
    for (int row = 0; row < TextScreen::rows; ++row) {
        const auto& now = next.text.cells[static_cast<std::size_t>(row)];
        const auto& was = shown.text.cells[static_cast<std::size_t>(row)];
        // The row the cursor left counts too, or its old underline would stay on the screen.
        const bool cursorHere = row == cursorRow(next) || row == cursorRow(shown);
        if (!std::equal(now.begin(), now.begin() + width, was.begin()) ||
            (cursorHere && (blinkTurned || cursorMoved)) ||
            (blinkTurned && std::any_of(now.begin(), now.begin() + width, blinksVisibly))) {
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace

FrameChange frameChange(const Display* shown, bool shownBlinkOn, const Display& next,
                        bool blinkOn) {
    FrameChange change;
    // The null test comes first because sameLayout takes a reference to the shown picture.
    if (shown == nullptr || !sameLayout(*shown, next)) {
        change.whole = true;
    } else if (next.mode == VideoMode::Graphics) {
        change.rows = changedPageLines(shown->page, next.page);
    } else {
        change.rows = changedTextRows(*shown, shownBlinkOn, next, blinkOn);
    }
    return change;
}

std::pair<int, int> renderChange(const Display& next, bool blinkOn, const FrameChange& change,
                                 Frame& frame) {
    if (change.whole) {
        renderFrame(next, blinkOn, frame);
        return {0, frameHeight};
    }
    if (change.rows.empty()) {
        return {0, 0};
    }
    for (const int row : change.rows) {
        renderRows(next, blinkOn, frame, row, row + 1);
    }
    const int linesPerRow = next.mode == VideoMode::Graphics ? 2 : 16;
    return {change.rows.front() * linesPerRow, (change.rows.back() + 1) * linesPerRow};
}

}  // namespace brivantelo::frame
