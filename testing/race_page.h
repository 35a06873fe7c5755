// A race-like graphics page for the terminal's tests and benchmark: the course's markers,
// finish lines and lane separators, its distance labels and title, and horses in the two
// poses of the sprite, drawn as the race draws them.
#pragma once

#include <string>

#include "console/canvas.h"
#include "console/console.h"

namespace brivantelo::test {

// The two poses of a horse sprite, as shape strings.
inline constexpr const char* samplePoseOne = "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld";
inline constexpr const char* samplePoseTwo = "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl";

// The course without horses: markers every 32 pixels from x 29, the two finish lines at
// x 313 and 318, lane separators at y 24, 64, 104 and 144, the distances 100 to 900 on text
// row 23 and "Pronti ..." on the first row.
inline void drawSampleCourse(Console& console, Canvas& canvas) {
    canvas.enterGraphics();
    canvas.setGraphicsColors(10, 0);
    console.clearScreen();
    for (int x = 29; x <= 288; x += 32) {
        canvas.drawLine(static_cast<float>(x), 1, static_cast<float>(x), 176, 1);
    }
    canvas.drawLine(318, 1, 318, 176);
    canvas.drawLine(313, 1, 313, 176);
    for (int y = 24; y <= 144; y += 40) {
        canvas.drawLine(1, static_cast<float>(y), 320, static_cast<float>(y), 1);
    }
    for (int n = 1; n <= 33; n += 4) {
        console.locate(23, n + 1);
        console.print({25 * n + 75});
    }
    console.locate(1, 15);
    console.print({"Pronti ..."});
}

// The horse of `lane` (0 the top one) at `x` in `pose`, in `color` (0 erases it).
inline void drawSampleHorse(Canvas& canvas, float x, int lane, const char* pose, int color = 2) {
    canvas.setPixel(x, static_cast<float>(40 * lane), color == 0 ? 0 : 1);
    canvas.drawShape("c" + std::to_string(color) + pose);
}

}  // namespace brivantelo::test
