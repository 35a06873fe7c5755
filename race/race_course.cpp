#include <string>
#include <string_view>

#include "console/pc_colors.h"
#include "race/private/course.h"
#include "race/race.h"

namespace brivantelo {
namespace {

using race::courseBottom;
using race::courseTop;
using race::groundColor;
using race::laneSpacing;
using race::lineColor;

constexpr const char* upArrow = "\x18";
constexpr float drawPauseSeconds = 0.4F;

constexpr const char* eraseInGround = "c0";
constexpr const char* drawInRed = "c2";
constexpr int courseBackground = LightGreen;
constexpr int coursePalette = 0;

// Lane labels stand two rows under their lanes, rowsPerLane apart; lane 5's shares the
// bottom row with the distance labels, which stand under their markers, one every
// markerColumns columns: n = 1, 5, ..., 33 while n is at most distanceLimit.
constexpr int rowsPerLane = laneSpacing / GraphicsPage::cellSize;
constexpr int firstLabelRow = 3;
constexpr int bottomLabelRow = firstLabelRow + rowsPerLane * (horseCount - 1);
constexpr int markerColumns = static_cast<int>(race::markerSpacing) / GraphicsPage::cellSize;
constexpr int distanceLimit = 36;

// The separators lie between the lanes, from firstSeparatorY one lane apart.
constexpr float firstSeparatorY = 24;
constexpr float lastSeparatorY = firstSeparatorY + laneSpacing * (horseCount - 2);

// The double finish line, either side of finishX; the finish word runs down the last column
// over both.
constexpr float innerFinishX = 313;
constexpr float outerFinishX = 318;
constexpr int finishWordRow = 9;

void drawCourse(GameState& state, Console& console, Canvas& canvas) {
    // Lane labels 1 to 4 under their lanes; lane 5's arrow is restored at the very end,
    // after the first distance label's leading blank has wiped it.
    int laneNumber = 0;
    for (int row = firstLabelRow; row < bottomLabelRow; row += rowsPerLane) {
        ++laneNumber;
        const std::string laneLabel =
            numberText(static_cast<float>(laneNumber)).substr(1) + upArrow;
        console.locate(row, 1);
        console.println({laneLabel});
    }
    console.locate(bottomLabelRow, 1);
    console.println({"5"});

    for (float x = race::firstMarkerX; x <= race::markerLimitX; x += race::markerSpacing) {
        canvas.drawLine(x, courseTop, x, courseBottom, lineColor);
    }
    canvas.drawLine(outerFinishX, courseTop, outerFinishX, courseBottom);
    canvas.drawLine(innerFinishX, courseTop, innerFinishX, courseBottom);

    // 100 under the first marker, 100 more under each one after.
    for (int n = 1; n <= distanceLimit; n += markerColumns) {
        console.locate(bottomLabelRow, n + 1);
        console.println({25 * n + 75});
    }
    // The right end lies off the page, so the separators end at its edge.
    for (float y = firstSeparatorY; y <= lastSeparatorY; y += laneSpacing) {
        canvas.drawLine(1, y, GraphicsPage::width, y, lineColor);
    }
    for (int row = finishWordRow; row < finishWordRow + DataList::finishLetterCount; ++row) {
        const std::string finishLetter = state.dataList.readNext();
        console.locate(row, GraphicsPage::textColumns);
        console.println({finishLetter});
    }
    console.locate(bottomLabelRow, 2);
    console.println({upArrow});
}

// The start message, on the betting screen under its questions.
struct CourseTexts {
    std::string_view startMessage;
};
constexpr CourseTexts italianCourse{
    .startMessage = "I cavalli sono sulla linea di partenza.Premi un tasto per farli partire.",
};
constexpr CourseTexts englishCourse{
    .startMessage = "The horses are under starter's orders. Press a key to let them go!",
};
constexpr Place startMessagePlace{14, 5};

constexpr bool fits(const CourseTexts& texts) {
    return fitsField(texts.startMessage, italianCourse.startMessage);
}
static_assert(fits(italianCourse));
static_assert(fits(englishCourse));
static_assert(isPlainText(englishCourse.startMessage));

}  // namespace

void drawRaceCourse(GameState& state, Console& console, Canvas& canvas) {
    console.locate(startMessagePlace.row, startMessagePlace.column);
    console.println({textsIn(state.language(), italianCourse, englishCourse).startMessage});
    console.waitForKey();

    // The finish word follows the horse names in the data list.
    state.dataList.rewind();
    for (int item = 0; item < DataList::horseNameCount; ++item) {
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
    // Each string is put together once for all five horses.
    const std::string erasure = eraseInGround + state.previousFrame;
    for (int slot = 0; slot < horseCount; ++slot) {
        canvas.setPixel(state.horsePrevX[slot], static_cast<float>(laneSpacing * slot),
                        groundColor);
        canvas.drawShape(erasure);
    }
    // The reference pixel is set in colour 1; the shape's first move repaints it red.
    const std::string pose = drawInRed + state.currentFrame;
    for (int slot = 0; slot < horseCount; ++slot) {
        canvas.setPixel(state.horseX[slot], static_cast<float>(laneSpacing * slot), lineColor);
        canvas.drawShape(pose);
    }
    canvas.timedWait(drawPauseSeconds);
}

}  // namespace brivantelo
