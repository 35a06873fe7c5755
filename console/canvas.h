// The four-colour graphics page, the speaker's tone generator, the clock and the random
// generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"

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
    // The box the pixels lie in, relative to the start: where it fits on the page, no pixel
    // needs its own bounds check.
    int minDx = 0;
    int maxDx = 0;
    int minDy = 0;
    int maxDy = 0;

    // The box lies within 8 × 8 cells, however it stands on them.
    bool small() const {
        constexpr int smallestLarge = 7 * GraphicsPage::cellSize;
        return maxDx - minDx < smallestLarge && maxDy - minDy < smallestLarge;
    }
};
Shape parseShape(std::string_view commands);

class Canvas {
  public:
    explicit Canvas(Machine& machine) : machine_(machine) {}

    // The 320 × 200 page, cleared to colour 0; text then goes into 40 × 25 cells of 8 × 8.
    void enterGraphics();
    // Colour 0 shows as text colour `background` (0-15); palette 0 makes colours 1, 2 and 3
    // green, red and brown, palette 1 cyan, magenta and white.
    void setGraphicsColors(int background, int palette);
    // Back to the colour text screen, 40 columns wide and cleared to black.
    void enterText();

    // Coordinates are rounded to the nearest pixel, halves to even; pixels off the page are
    // dropped.
    void setPixel(float x, float y, int color);
    void drawLine(float x1, float y1, float x2, float y2, int color = 3);
    // Runs a shape string from the drawing cursor: U, D, L, R with an optional count (1 if
    // missing), B in front of a move to move without drawing, C n to change colour; either
    // case.
    // The strings last drawn are kept parsed, so a sprite drawn every step is parsed once.
    void drawShape(std::string_view commands);
    void drawShape(const Shape& shape);

    // 37 to 32767 Hz for `durationTicks` clock ticks (1/18.2 s, fractions allowed): waits
    // for every earlier sound to end, starts the tone and returns.
    void playTone(float frequencyHz, float durationTicks);
    // Plays a tune (notes a to g, L n, P n) after earlier sounds and returns at its end.
    void playTune(std::string_view music);

    // Seconds since midnight in whole clock ticks, single precision.
    float clockSeconds() const { return machine_.clock.clockSeconds(); }
    // The one timed wait of the game: sleeps `seconds`, serving input, across midnight too.
    void wait(double seconds) { machine_.wait(seconds); }

    float random() { return machine_.random.next(); }
    void randomize(double seed) { machine_.random.reseed(seed); }

  private:
    void line(int x1, int y1, int x2, int y2, int color);
    void straightLine(int x1, int y1, int x2, int y2, int color);
    void ray(int dx, int dy, int count, int color);
    const Shape& parsed(std::string_view commands);

    Machine& machine_;
    // The shape strings parsed last, reused in turn.
    struct ParsedText {
        std::string text;
        Shape shape;
        bool used = false;
    };
    std::array<ParsedText, 8> parsedShapes_;
    std::size_t nextParsed_ = 0;
    std::size_t lastFound_ = 0;
    Shape scratchShape_;
};

}  // namespace brivantelo
