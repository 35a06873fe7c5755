// The shape language of drawShape: U, D, L, R (and the diagonals E, F, G, H) with an optional
// count, B in front of a move to move without drawing, C n to change colour; either case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivantelo {

// One move of a shape: `count` pixels in direction (dx, dy) from the drawing cursor, drawn
// in `color` or, for a blind move, only moved.
struct ShapeSegment {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    bool draws = true;
    std::uint8_t color = 3;
    int count = 1;

    bool operator==(const ShapeSegment&) const = default;
};

// One pixel a shape paints, relative to where it starts.
struct ShapePixel {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::uint8_t color = 3;
};

// A shape string parsed once into its moves; drawing it is a loop over them. A short shape
// (a sprite) also keeps the pixels its moves paint, in painting order, and where it leaves
// the cursor, so that drawing it is one loop of plots.
struct Shape {
    std::vector<ShapeSegment> segments;
    bool flat = false;
    std::vector<ShapePixel> pixels;
    int endDx = 0;
    int endDy = 0;
};
Shape parseShape(std::string_view commands);

// The shape strings parsed last, so that a sprite drawn every step is parsed once.
class ShapeCache {
  public:
    const Shape& parsed(std::string_view commands);

  private:
    struct Entry {
        std::string text;
        Shape shape;
        bool used = false;
    };
    std::array<Entry, 8> entries_;
    std::size_t next_ = 0;
    Shape scratch_;
};

}  // namespace brivantelo
