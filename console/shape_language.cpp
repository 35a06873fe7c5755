/*
 * Parses shape strings into move segments, precomputes the pixels of short shapes, and caches
 * recent results. parseShape carries colour and blindness from command to command, then hands the
 * finished segments to flatten. ShapeCache calls it only when no kept entry has the same text.
 */
#include "console/shape_language.h"

#include <cctype>
#include <utility>

#include "console/command_count.h"

namespace brivantelo {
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
    // A longer shape keeps flat false, with no pixels and a zero end offset, so those fields mean
    // something only when flat is set.
    if (moved > longestFlat) {
        return;
    }
    shape.flat = true;
    int x = 0;
    int y = 0;
    for (const ShapeSegment& segment : shape.segments) {
        // Both ends are painted: R3 from x 0 gives 0, 1, 2, 3, and a following D2 paints the
        // corner at x 3 again. A blind move paints nothing but still shifts x and y below.
        for (int k = 0; segment.draws && k <= segment.count; ++k) {
            shape.pixels.push_back({static_cast<std::int16_t>(x + segment.dx * k),
                                    static_cast<std::int16_t>(y + segment.dy * k), segment.color});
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
        // Blindness lasts until the next move, so it survives a colour change or skipped
        // characters in between, as in "bc1r5".
        if (command == 'b') {
            blind = true;
            continue;
        }
        if (command == 'c') {
            // Masking keeps the colour in 0 to 3, so C5 gives 1; a C without a number keeps the
            // current colour.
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

// Slots are refilled in turn, whether or not they were hit lately, so a returned reference may be
// overwritten by the next call that has to parse. Callers should finish with it before asking
// again.
const Shape& ShapeCache::parsed(std::string_view commands) {
    // Sprites are short; long strings are parsed each time rather than kept.
    constexpr std::size_t longestKept = 256;
    for (const Entry& entry : entries_) {
        // Without the used check, an empty string would match a slot that was never filled.
        if (entry.used && entry.text == commands) {
            return entry.shape;
        }
    }
    if (commands.size() > longestKept) {
        scratch_ = parseShape(commands);
        return scratch_;
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry.text.assign(commands);
    entry.shape = parseShape(commands);
    entry.used = true;
    return entry.shape;
}

}  // namespace brivantelo
