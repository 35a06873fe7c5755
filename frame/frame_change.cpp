/*
 * Compares the picture on show with the next one and redraws only what differs. frameChange picks
 * between a whole redraw, a pixel comparison of the graphics page and a cell comparison of the
 * text screen, collecting both the rows to draw and the frame rectangles they touch. renderChange
 * then takes that result, with the same `next` and blink half, and draws it over the frame that
 * still holds the earlier picture.
 */
#include "frame/frame_change.h"

#include <algorithm>

#include "console/display_timing.h"
#include "frame/frame_renderer.h"

namespace brivantelo::frame {
namespace {

// The page's colours count as layout because changing them recolours pixels whose stored values
// stay equal, which a pixel comparison would miss.
bool sameLayout(const Display& a, const Display& b) {
    if (a.mode != b.mode) {
        return false;
    }
    if (a.mode == VideoMode::Graphics) {
        return a.page.backgroundColor == b.page.backgroundColor && a.page.palette == b.page.palette;
    }
    return a.text.width == b.text.width;
}

// Page pixels are frame pixels doubled each way; text rows are 16 lines of the whole width.
constexpr int pageScale = 2;
constexpr int textRowLines = 16;
// Spans of two lines this close across are one rectangle: a sprite's lines, not two sprites.
constexpr int mergeSlackPixels = 16;
// Past this many rectangles a change is drawn as the one rectangle around them all.
constexpr std::size_t mostAreas = 32;

// Adds frame rectangle `area` below the last ones: joined to the last when it continues it.
void addArea(std::vector<Rect>& areas, const Rect& area) {
    // Only the last rectangle is looked at, so areas must arrive from top to bottom. With {100,
    // 10, 20, 2} last, {130, 12, 10, 2} starts right below it and within 16 pixels of its right
    // edge, giving {100, 10, 40, 4}.
    if (!areas.empty()) {
        Rect& last = areas.back();
        if (last.y + last.height == area.y && area.x <= last.x + last.width + mergeSlackPixels &&
            last.x <= area.x + area.width + mergeSlackPixels) {
            // Taken before last.x moves, since the old right edge is measured from the old x.
            const int right = std::max(last.x + last.width, area.x + area.width);
            last.x = std::min(last.x, area.x);
            last.width = right - last.x;
            last.height += area.height;
            return;
        }
    }
    areas.push_back(area);
}

void boundAreas(std::vector<Rect>& areas) {
    if (areas.size() <= mostAreas) {
        return;
    }
    // The start values are inside out, so the first area replaces all four.
    int left = frameWidth;
    int top = frameHeight;
    int right = 0;
    int bottom = 0;
    for (const Rect& area : areas) {
        left = std::min(left, area.x);
        top = std::min(top, area.y);
        right = std::max(right, area.x + area.width);
        bottom = std::max(bottom, area.y + area.height);
    }
    areas = {Rect{left, top, right - left, bottom - top}};
}

void changedPageLines(const GraphicsPage& shown, const GraphicsPage& next, FrameChange& change) {
    for (int y = 0; y < GraphicsPage::height; ++y) {
        const auto begin =
            next.pixels.begin() + static_cast<std::ptrdiff_t>(y) * GraphicsPage::width;
        const auto end = begin + GraphicsPage::width;
        const auto was =
            shown.pixels.begin() + static_cast<std::ptrdiff_t>(y) * GraphicsPage::width;
        const auto [first, wasFirst] = std::mismatch(begin, end, was);
        if (first == end) {
            continue;
        }
        change.rows.push_back(y);
        auto last = end;
        auto wasLast = was + GraphicsPage::width;
        // Needs no bounds check: the pixel at `first` differs, so the walk back stops there at the
        // latest.
        while (*(last - 1) == *(wasLast - 1)) {
            --last;
            --wasLast;
        }
        const auto x = static_cast<int>(first - begin);
        const auto width = static_cast<int>(last - first);
        addArea(change.areas, {x * pageScale, y * pageScale, width * pageScale, pageScale});
    }
}

std::vector<int> changedTextRows(const Display& shown, bool shownBlinkOn, const Display& next,
                                 bool blinkOn) {
    const bool blinkTurned = blinkOn != shownBlinkOn;
    const bool cursorMoved =
        cursorRow(next) != cursorRow(shown) || cursorColumn(next) != cursorColumn(shown);
    // Only the columns on show are compared; sameLayout has already made sure both widths are
    // equal.
    const auto width = static_cast<std::ptrdiff_t>(next.text.width);
    std::vector<int> rows;
    for (int row = 0; row < TextScreen::rows; ++row) {
        const auto& now = next.text.cells[static_cast<std::size_t>(row)];
        const auto& was = shown.text.cells[static_cast<std::size_t>(row)];
        const bool cursorHere = row == cursorRow(next) || row == cursorRow(shown);
        // Testing for blinking cells in `next` alone is enough, because a row whose cells differ
        // is already taken by the first condition.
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
    if (shown == nullptr || !sameLayout(*shown, next)) {
        change.whole = true;
        change.areas = {Rect{0, 0, frameWidth, frameHeight}};
    } else if (next.mode == VideoMode::Graphics) {
        changedPageLines(shown->page, next.page, change);
    } else {
        change.rows = changedTextRows(*shown, shownBlinkOn, next, blinkOn);
        for (const int row : change.rows) {
            addArea(change.areas, {0, row * textRowLines, frameWidth, textRowLines});
        }
    }
    boundAreas(change.areas);
    return change;
}

std::pair<int, int> renderChange(const Display& next, bool blinkOn, const FrameChange& change,
                                 Frame& frame) {
    if (change.whole) {
        renderFrame(next, blinkOn, frame);
        return {0, frameHeight};
    }
    // front() and back() below need at least one row.
    if (change.rows.empty()) {
        return {0, 0};
    }
    for (const int row : change.rows) {
        renderRows(next, blinkOn, frame, row, row + 1);
    }
    const int linesPerRow = next.mode == VideoMode::Graphics ? 2 : 16;
    // The range runs from the first changed row to the last, unchanged ones between included: text
    // rows 3 and 7 give {48, 128}.
    return {change.rows.front() * linesPerRow, (change.rows.back() + 1) * linesPerRow};
}

}  // namespace brivantelo::frame
