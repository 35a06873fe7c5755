#include <string>

#include "race/race.h"

namespace brivantelo {
namespace {

constexpr const char* upArrow = "\x18";
constexpr int laneSpacing = 40;
constexpr double drawPauseSeconds = 0.4;

// Course colours: 0 the light green ground, 1 green lines, 2 red horses, 3 brown lines.
constexpr int groundColor = 0;
constexpr int lineColor = 1;
constexpr const char* eraseInGround = "c0";
constexpr const char* drawInRed = "c2";
constexpr int courseBackground = 10;
constexpr int coursePalette = 0;

constexpr float courseTop = 1;
constexpr float courseBottom = 176;

void drawCourse(GameState& state, Console& console, Canvas& canvas) {
    // Lane labels 1 to 4 under their lanes; lane 5's arrow is restored at the very end,
    // after the first distance label's leading blank has wiped it.
    int laneNumber = 0;
    for (const int row : {3, 8, 13, 18}) {
        ++laneNumber;
        const std::string laneLabel =
            numberText(static_cast<float>(laneNumber)).substr(1) + upArrow;
        console.locate(row, 1);
        console.println({laneLabel});
    }
    console.locate(23, 1);
    console.println({"5"});

    for (float x = 29; x <= 288; x += 32) {
        canvas.drawLine(x, courseTop, x, courseBottom, lineColor);
    }
    canvas.drawLine(318, courseTop, 318, courseBottom);
    canvas.drawLine(313, courseTop, 313, courseBottom);

    for (int n = 1; n <= 36; n += 4) {
        console.locate(23, n + 1);
        console.println({25 * n + 75});
    }
    // The right end lies off the page, so the separators end at its edge.
    for (float y = 24; y <= 144; y += 40) {
        canvas.drawLine(1, y, 320, y, lineColor);
    }
    for (int row = 9; row <= 14; ++row) {
        const std::string finishLetter = state.dataList.readNext();
        console.locate(row, 40);
        console.println({finishLetter});
    }
    console.locate(23, 2);
    console.println({upArrow});
}

}  // namespace

void drawRaceCourse(GameState& state, Console& console, Canvas& canvas) {
    console.locate(14, 5);
    console.println({"I cavalli sono sulla linea di partenza.Premi un tasto per farli partire."});
    console.waitForKey();

    // The finish word follows the five horse names in the data list.
    state.dataList.rewind();
    for (int item = 0; item < horseCount; ++item) {
        state.dataList.readNext();
    }

    canvas.enterGraphics();
    canvas.setGraphicsColors(courseBackground, coursePalette);
    console.clearScreen();
    state.currentFrame = state.gallopFrame1;
    drawCourse(state, console, canvas);
    drawHorses(state, canvas);
}

void drawHorses(GameState& state, Canvas& canvas) {
    // Every erasure comes before every drawing, so that no new pose is wiped by an old one.
    for (int slot = 0; slot < horseCount; ++slot) {
        canvas.setPixel(state.horsePrevX[slot], static_cast<float>(laneSpacing * slot),
                        groundColor);
        canvas.drawShape(eraseInGround + state.previousFrame);
    }
    // The reference pixel is set in colour 1; the shape's first move repaints it red.
    for (int slot = 0; slot < horseCount; ++slot) {
        canvas.setPixel(state.horseX[slot], static_cast<float>(laneSpacing * slot), lineColor);
        canvas.drawShape(drawInRed + state.currentFrame);
    }
    canvas.wait(drawPauseSeconds);
}

}  // namespace brivantelo
