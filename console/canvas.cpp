#include "console/canvas.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "console/console.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr float lowestToneHz = 37;
constexpr float highestToneHz = 32767;

// Reads a whole number at `position`, if one stands there, moving past it.
std::optional<int> readCount(std::string_view text, std::size_t& position) {
    while (position < text.size() && text[position] == ' ') {
        ++position;
    }
    if (position >= text.size() || !std::isdigit(static_cast<unsigned char>(text[position]))) {
        return std::nullopt;
    }
    long value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        value = std::min(value * 10 + (text[position] - '0'), 1'000'000L);
        ++position;
    }
    return static_cast<int>(value);
}

// The notes of the default octave, in hertz.
std::optional<double> noteFrequency(char note, int semitoneShift) {
    static constexpr double chromatic[12] = {1047, 1109, 1175, 1245, 1319, 1397,
                                             1480, 1568, 1661, 1760, 1865, 1976};
    static constexpr int semitoneOf[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (note < 'a' || note > 'g') {
        return std::nullopt;
    }
    const int semitone = (semitoneOf[note - 'a'] + semitoneShift + 12) % 12;
    return chromatic[semitone];
}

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
    display.page.reset();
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

void Canvas::straightLine(int x1, int y1, int x2, int y2, int color) {
    // Every pixel of an upright or level line gets the same colour once, so the part on the
    // page can be painted in any order.
    GraphicsPage& page = machine_.display.page;
    const bool upright = x1 == x2;
    const int across = upright ? x1 : y1;
    if (across < 0 || across >= (upright ? GraphicsPage::width : GraphicsPage::height)) {
        return;
    }
    const int last = (upright ? GraphicsPage::height : GraphicsPage::width) - 1;
    const int from = std::max(std::min(upright ? y1 : x1, upright ? y2 : x2), 0);
    const int to = std::min(std::max(upright ? y1 : x1, upright ? y2 : x2), last);
    for (int along = from; along <= to; ++along) {
        if (upright) {
            page.plotOnPage(across, along, color);
        } else {
            page.plotOnPage(along, across, color);
        }
    }
}

void Canvas::line(int x1, int y1, int x2, int y2, int color) {
    GraphicsPage& page = machine_.display.page;
    if (x1 == x2 || y1 == y2) {
        straightLine(x1, y1, x2, y2, color);
        page.cursorX = x2;
        page.cursorY = y2;
        return;
    }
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

namespace {

// The direction of a move command, (0, 0) for any other character.
std::pair<int, int> moveDirection(char command) {
    switch (command) {
        case 'u':
            return {0, -1};
        case 'd':
            return {0, 1};
        case 'l':
            return {-1, 0};
        case 'r':
            return {1, 0};
        case 'e':
            return {1, -1};
        case 'f':
            return {1, 1};
        case 'g':
            return {-1, 1};
        case 'h':
            return {-1, -1};
        default:
            return {0, 0};
    }
}

// Keeps the pixels of a shape that moves at most a few thousand pixels in all.
void flatten(Shape& shape) {
    constexpr long longestFlat = 4096;
    long moved = 0;
    for (const ShapeSegment& segment : shape.segments) {
        moved += segment.count;
    }
    if (moved > longestFlat) {
        return;
    }
    shape.flat = true;
    int x = 0;
    int y = 0;
    for (const ShapeSegment& segment : shape.segments) {
        for (int k = 0; segment.draws && k <= segment.count; ++k) {
            const int px = x + segment.dx * k;
            const int py = y + segment.dy * k;
            shape.pixels.push_back(
                {static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), segment.color});
            shape.minDx = std::min(shape.minDx, px);
            shape.maxDx = std::max(shape.maxDx, px);
            shape.minDy = std::min(shape.minDy, py);
            shape.maxDy = std::max(shape.maxDy, py);
        }
        x += segment.dx * segment.count;
        y += segment.dy * segment.count;
    }
    shape.endDx = x;
    shape.endDy = y;
}

}  // namespace

Shape parseShape(std::string_view commands) {
    Shape shape;
    int color = 3;
    bool blind = false;
    std::size_t position = 0;
    while (position < commands.size()) {
        const char command =
            static_cast<char>(std::tolower(static_cast<unsigned char>(commands[position++])));
        if (command == 'b') {
            blind = true;
            continue;
        }
        if (command == 'c') {
            color = readCount(commands, position).value_or(color) & 3;
            continue;
        }
        const auto [dx, dy] = moveDirection(command);
        if (dx == 0 && dy == 0) {
            continue;  // blanks, separators and commands the game does not use
        }
        ShapeSegment segment;
        segment.dx = static_cast<std::int8_t>(dx);
        segment.dy = static_cast<std::int8_t>(dy);
        segment.draws = !blind;
        segment.color = static_cast<std::uint8_t>(color);
        segment.count = readCount(commands, position).value_or(1);
        shape.segments.push_back(segment);
        blind = false;
    }
    flatten(shape);
    return shape;
}

void Canvas::drawShape(const Shape& shape) {
    GraphicsPage& page = machine_.display.page;
    // Near the page no move of a flat shape reaches the cursor's bound, so its pixels are
    // exactly what its moves would paint.
    constexpr int nearPage = 1 << 29;
    if (shape.flat && std::abs(page.cursorX) < nearPage && std::abs(page.cursorY) < nearPage) {
        const int x = page.cursorX;
        const int y = page.cursorY;
        if (shape.small() && x + shape.minDx >= 0 && x + shape.maxDx < GraphicsPage::width &&
            y + shape.minDy >= 0 && y + shape.maxDy < GraphicsPage::height) {
            page.plotBlock(x, y, shape.minDx, shape.minDy, shape.pixels);
        } else {
            for (const ShapePixel& pixel : shape.pixels) {
                page.plot(x + pixel.dx, y + pixel.dy, pixel.color);
            }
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
    drawShape(parsed(commands));
}

const Shape& Canvas::parsed(std::string_view commands) {
    // Sprites are short; long strings are parsed each time rather than kept.
    constexpr std::size_t longestKept = 256;
    // The race draws the same string for one horse after another: the last one found is
    // looked at first.
    const ParsedText& last = parsedShapes_[lastFound_];
    if (last.used && last.text == commands) {
        return last.shape;
    }
    for (std::size_t i = 0; i < parsedShapes_.size(); ++i) {
        if (parsedShapes_[i].used && parsedShapes_[i].text == commands) {
            lastFound_ = i;
            return parsedShapes_[i].shape;
        }
    }
    if (commands.size() > longestKept) {
        scratchShape_ = parseShape(commands);
        return scratchShape_;
    }
    lastFound_ = nextParsed_;
    ParsedText& entry = parsedShapes_[nextParsed_];
    nextParsed_ = (nextParsed_ + 1) % parsedShapes_.size();
    entry.text.assign(commands);
    entry.shape = parseShape(commands);
    entry.used = true;
    return entry.shape;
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
    int length = 4;
    std::size_t position = 0;
    while (position < music.size()) {
        const char command =
            static_cast<char>(std::tolower(static_cast<unsigned char>(music[position++])));
        const double now = machine_.clock.elapsedSeconds();
        if (command == 'l') {
            length = std::max(1, readCount(music, position).value_or(length));
            continue;
        }
        if (command == 'p') {
            const int pause = std::max(1, readCount(music, position).value_or(length));
            sound.addSilence(now, 2.0 / pause);
            continue;
        }
        if (command == 'o' || command == 't') {
            readCount(music, position);  // the octave and the tempo never change here
            continue;
        }
        int shift = 0;
        if (position < music.size() && (music[position] == '#' || music[position] == '+')) {
            shift = 1;
            ++position;
        } else if (position < music.size() && music[position] == '-') {
            shift = -1;
            ++position;
        }
        const auto frequency = noteFrequency(command, shift);
        if (!frequency) {
            continue;
        }
        // At 120 quarter notes a minute a note of length 1/n lasts 2/n seconds; it sounds for
        // the first seven eighths of that.
        const int noteLength = std::max(1, readCount(music, position).value_or(length));
        const double seconds = 2.0 / noteLength;
        sound.addTone(now, *frequency, seconds * 7 / 8);
        sound.addSilence(now, seconds / 8);
    }
    machine_.waitUntil(sound.endSeconds());
}

}  // namespace brivantelo
