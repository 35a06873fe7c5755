#include "console/canvas.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "console/console.h"
#include "console/pc_colors.h"
#include "console/tune_language.h"

namespace brivantelo {
namespace {

constexpr float lowestToneHz = 37;
constexpr float highestToneHz = 32767;

// The drawing cursor after a move: far off the page it stops at a bound no move can
// overflow from (a move is at most a million pixels).
int movedCursor(int from, int step, int count) {
    constexpr long bound = 1L << 30;
    return static_cast<int>(std::clamp(from + static_cast<long>(step) * count, -bound, bound));
}

}  // namespace

void Canvas::enterGraphics() {
    Display& display = machine_.display;
    display.mode = VideoMode::Graphics;
    display.page = GraphicsPage{};
    display.cursor = {};
}

void Canvas::setGraphicsColors(int background, int palette) {
    GraphicsPage& page = machine_.display.page;
    // One of the sixteen text colours; release builds hold a wrong one to that range.
    assert(background >= 0 && background <= White);
    page.backgroundColor = std::clamp(background, 0, static_cast<int>(White));
    page.palette = palette & 1;
}

void Canvas::enterText() {
    machine_.display.resetText(GraphicsPage::textColumns);
}

void Canvas::line(int x1, int y1, int x2, int y2, int color) {
    GraphicsPage& page = machine_.display.page;
    // Bresenham's line, both ends included.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        page.plot(x1, y1, color);
        if (x1 == x2 && y1 == y2) {
            break;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y1 += stepY;
        }
    }
    page.cursorX = x2;
    page.cursorY = y2;
}

void Canvas::ray(int dx, int dy, int count, int color) {
    // The pixels cursor + k × (dx, dy) for k = 0 to count, as Bresenham draws a straight or
    // diagonal line; only the steps that land on the page are walked, so that a long move
    // far off the page costs nothing.
    GraphicsPage& page = machine_.display.page;
    long first = 0;
    long last = count;
    const auto keepOnPage = [&](int from, int step, int size) {
        if (step == 0) {
            if (from < 0 || from >= size) {
                last = -1;
            }
            return;
        }
        // from + step × k in [0, size - 1]
        const long low = step > 0 ? -static_cast<long>(from) : static_cast<long>(from) - (size - 1);
        const long high = step > 0 ? static_cast<long>(size - 1) - from : static_cast<long>(from);
        first = std::max(first, low);
        last = std::min(last, high);
    };
    keepOnPage(page.cursorX, dx, GraphicsPage::width);
    keepOnPage(page.cursorY, dy, GraphicsPage::height);
    for (long k = first; k <= last; ++k) {
        page.plot(static_cast<int>(page.cursorX + dx * k), static_cast<int>(page.cursorY + dy * k),
                  color);
    }
}

void Canvas::setPixel(float x, float y, int color) {
    GraphicsPage& page = machine_.display.page;
    page.cursorX = roundHalfEven(x);
    page.cursorY = roundHalfEven(y);
    page.plot(page.cursorX, page.cursorY, color);
}

void Canvas::drawLine(float x1, float y1, float x2, float y2, int color) {
    line(roundHalfEven(x1), roundHalfEven(y1), roundHalfEven(x2), roundHalfEven(y2), color);
}

void Canvas::drawShape(const Shape& shape) {
    GraphicsPage& page = machine_.display.page;
    // Near the page no move of a flat shape reaches the cursor's bound, so its pixels are
    // exactly what its moves would paint.
    constexpr int nearPage = 1 << 29;
    if (shape.flat && std::abs(page.cursorX) < nearPage && std::abs(page.cursorY) < nearPage) {
        const int x = page.cursorX;
        const int y = page.cursorY;
        for (const ShapePixel& pixel : shape.pixels) {
            page.plot(x + pixel.dx, y + pixel.dy, pixel.color);
        }
        page.cursorX = x + shape.endDx;
        page.cursorY = y + shape.endDy;
        return;
    }
    for (const ShapeSegment& segment : shape.segments) {
        if (segment.draws) {
            ray(segment.dx, segment.dy, segment.count, segment.color);
        }
        page.cursorX = movedCursor(page.cursorX, segment.dx, segment.count);
        page.cursorY = movedCursor(page.cursorY, segment.dy, segment.count);
    }
}

void Canvas::drawShape(std::string_view commands) {
    drawShape(shapes_.parsed(commands));
}

void Canvas::playTone(float frequencyHz, float durationTicks) {
    if (!(durationTicks > 0)) {
        return;
    }
    const double frequency = std::clamp(frequencyHz, lowestToneHz, highestToneHz);
    const ToneEvent& tone = machine_.sound.addTone(machine_.clock.elapsedSeconds(), frequency,
                                                   durationTicks / ticksPerSecond);
    machine_.waitUntil(tone.startSeconds);
}

void Canvas::playTune(std::string_view music) {
    SoundTimeline& sound = machine_.sound;
    // Nothing waits while the tune is laid out: every sound goes after the one before it.
    const double now = machine_.clock.elapsedSeconds();
    for (const TuneSound& tuneSound : parseTune(music)) {
        if (tuneSound.frequencyHz > 0) {
            sound.addTone(now, tuneSound.frequencyHz, tuneSound.seconds);
        } else {
            sound.addSilence(now, tuneSound.seconds);
        }
    }
    machine_.waitUntil(sound.endSeconds());
}

}  // namespace brivantelo
