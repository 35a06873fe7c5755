// The four-colour graphics page, the speaker's tone generator, the clock and the random
// generator.
#pragma once

#include <string_view>

#include "console/machine.h"
#include "console/shape_language.h"

namespace brivantelo {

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
    // Runs a shape string (see parseShape) from the drawing cursor; the strings last drawn
    // are kept parsed.
    void drawShape(std::string_view commands);
    void drawShape(const Shape& shape);

    // 37 to 32767 Hz for `durationTicks` clock ticks (1/18.2 s, fractions allowed): waits
    // for every earlier sound to end, starts the tone and returns.
    void playTone(float frequencyHz, float durationTicks);
    // Plays a tune (see parseTune) after earlier sounds and returns at its end.
    void playTune(std::string_view music);

    // Seconds since midnight in whole clock ticks, single precision.
    float clockSeconds() const { return machine_.clock.clockSeconds(); }
    // A timed wait: `waitStart` ← clockSeconds, then until the clock reads `waitStart` +
    // `seconds`, so that it ends on a tick; it sleeps, serving input, and ends across
    // midnight too.
    void timedWait(float seconds) { machine_.waitUntil(machine_.clock.timedWaitEnd(seconds)); }
    // A pause of a fixed length, where the PC counted empty loop passes.
    void pause(double seconds) { machine_.wait(seconds); }

    float random() { return machine_.random.next(); }
    void randomize(double seed) { machine_.random.reseed(seed); }

  private:
    void line(int x1, int y1, int x2, int y2, int color);
    void ray(int dx, int dy, int count, int color);

    Machine& machine_;
    ShapeCache shapes_;
};

}  // namespace brivantelo
