// The start message, the course on the graphics page and the redraw of the horses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/canvas.h"
#include "console/clock.h"
#include "console/console.h"
#include "race/race.h"
#include "testing/clock_ticks.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"
#include "testing/race_pictures.h"

namespace brivantelo {
namespace {

using test::ExpectedPage;
using test::samePixels;

// The pause after each redraw of the horses, 0.4 s or 7.28 ticks of the clock, ends on the
// 8th tick after the one it starts in.
constexpr int drawPauseTicks = 8;

using test::ClockTicks;
using test::ticksOf;

const std::string message =
    "I cavalli sono sulla linea di partenza.Premi un tasto per farli partire.";

// The course in the order of its table, painted by hand.
ExpectedPage expectedCourse() {
    ExpectedPage page;
    const char labels[] = {'1', '2', '3', '4'};
    const int labelRows[] = {3, 8, 13, 18};
    for (int lane = 0; lane < 4; ++lane) {
        page.cell(labelRows[lane], 1, static_cast<std::uint8_t>(labels[lane]));
        page.cell(labelRows[lane], 2, 24);
    }
    page.cell(23, 1, '5');
    for (int x = 29; x <= 285; x += 32) {
        page.verticalLine(x, 1, 176, 1);
    }
    page.verticalLine(318, 1, 176, 3);
    page.verticalLine(313, 1, 176, 3);
    for (int n = 1; n <= 33; n += 4) {
        std::string label = " ";
        label += std::to_string(25 * n + 75);
        label += ' ';
        page.text(23, n + 1, label);
    }
    for (int y = 24; y <= 144; y += 40) {
        page.horizontalLine(y, 1, 319, 1);
    }
    page.text(9, 40, "A");
    page.text(10, 40, "R");
    page.text(11, 40, "R");
    page.text(12, 40, "I");
    page.text(13, 40, "V");
    page.text(14, 40, "O");
    page.cell(23, 2, 24);
    for (int lane = 0; lane < 5; ++lane) {
        page.sprite(test::pose1Picture, 10, 40 * lane, 2);
    }
    return page;
}

// The betting screen's last state as far as the course cares: 80 columns, 14 on 13.
void onBettingScreen(Console& console) {
    console.setWidth(80);
    console.setColor(Yellow, LightMagenta);
}

TEST(RaceCourse, MessageWaitsForAKeyThenTheCourseMatchesItsTable) {
    GameState state = test::startedState();
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        onBettingScreen(console);
        drawRaceCourse(state, console, canvas);
    }));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(14, 5, 72), message);
    const TextCell& first = driver.machine().display.text.at(14, 5);
    EXPECT_EQ(first.foreground, 14);
    EXPECT_EQ(first.background, 13);
    EXPECT_EQ(driver.machine().display.cursor.row, 15);
    EXPECT_EQ(driver.machine().display.mode, VideoMode::Text);

    // A function key counts like any other.
    const double pressed = driver.now();
    driver.press(Key::F5);
    ASSERT_TRUE(driver.runUntilFinished());
    const Display& display = driver.machine().display;
    ASSERT_EQ(display.mode, VideoMode::Graphics);
    EXPECT_EQ(display.page.backgroundColor, 10);
    EXPECT_EQ(display.page.palette, 0);
    EXPECT_TRUE(samePixels(display.page, expectedCourse()));
    EXPECT_EQ(state.currentFrame, state.gallopFrame1);
    // Row 23 reads "5", the arrow and the labels, as the last print restored column 2.
    EXPECT_EQ(driver.textAt(23, 1, 38), "5↑100 200 300 400 500 600 700 800 900 ");
    EXPECT_EQ(driver.textAt(3, 1, 2), "1↑");
    EXPECT_EQ(driver.textAt(18, 1, 2), "4↑");
    // The key is seen as the poll under way ends, a tick's length on; the pause of drawHorses
    // then ends the drawing on a tick.
    const double seen = pressed + 1 / ticksPerSecond;
    EXPECT_NEAR(driver.now(), ticksOf(driver.machine()).after(seen, drawPauseTicks), 1e-9);
}

TEST(RaceCourse, LinesAreInterruptedByTextCellsAndEndUnderTheLabels) {
    GameState state = test::startedState();
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        onBettingScreen(console);
        drawRaceCourse(state, console, canvas);
    }));
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilFinished());
    const GraphicsPage& page = driver.machine().display.page;

    // Both finish lines run down to y 176 outside the finish word, which stands in y 64..111.
    for (const int x : {313, 318}) {
        EXPECT_EQ(page.pixel(x, 63), 3) << x;
        EXPECT_EQ(page.pixel(x, 112), 3) << x;
        EXPECT_EQ(page.pixel(x, 176), 3) << x;
        EXPECT_EQ(page.pixel(x, 177), 0) << x;
        bool gap = false;
        for (int y = 64; y < 112; ++y) {
            gap = gap || page.pixel(x, y) == 0;
        }
        EXPECT_TRUE(gap) << "finish line " << x << " is not interrupted";
    }
    // The separators at y 64 and 104 stop at the letter cells; those at 24 and 144 do not.
    for (const int y : {64, 104}) {
        EXPECT_EQ(page.pixel(311, y), 1) << y;
        bool gap = false;
        for (int x = 312; x < 320; ++x) {
            gap = gap || page.pixel(x, y) != 1;
        }
        EXPECT_TRUE(gap) << "separator " << y << " is not interrupted";
    }
    EXPECT_EQ(page.pixel(319, 24), 1);
    EXPECT_EQ(page.pixel(319, 144), 1);
    EXPECT_EQ(page.pixel(0, 24), 0);
    // Marker bottoms at y 176 lie in the label cells of row 23, which hold text only.
    for (int column = 1; column <= 38; ++column) {
        EXPECT_TRUE(page.intactCharacter(23, column).has_value()) << column;
    }
    EXPECT_EQ(page.pixel(29, 175), 1);
}

TEST(RaceCourse, AKeyAlreadyWaitingStartsTheCourseAtOnce) {
    GameState state = test::startedState();
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        onBettingScreen(console);
        drawRaceCourse(state, console, canvas);
    }));
    driver.type("x");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(driver.machine().display.mode, VideoMode::Graphics);
    EXPECT_NEAR(driver.now(), ticksOf(driver.machine()).after(0, drawPauseTicks), 1e-9);
    EXPECT_TRUE(driver.machine().keyboard.empty());
}

// Every old sprite is erased before any new one is drawn: a new pose that overlaps the old
// one stays whole, and what lay under the old one is gone for good.
TEST(DrawHorses, ErasesEveryOldPoseBeforeDrawingAndPauses) {
    GameState state = test::startedState();
    state.previousFrame = state.gallopFrame1;
    state.currentFrame = state.gallopFrame2;
    state.horsePrevX = {30, 30, 30, 30, 30};
    state.horseX = {34, 40.5f, 41.5f, 60, 29.5f, 0};
    const Program program = test::machineProgram([&](Machine& machine, Console&, Canvas& canvas) {
        canvas.enterGraphics();
        for (int lane = 0; lane < 5; ++lane) {
            // Pose 1 at the old place over a marker line, as a race leaves them.
            canvas.drawLine(29, 0, 29, 199, 1);
            canvas.setPixel(30, static_cast<float>(40 * lane), 1);
            canvas.drawShape("c2" + state.gallopFrame1);
        }
        const double before = machine.clock.elapsedSeconds();
        drawHorses(state, canvas);
        EXPECT_NEAR(machine.clock.elapsedSeconds(), ticksOf(machine).after(before, drawPauseTicks),
                    1e-9);
    });
    // A start well into a tick: the pause is then that much short of 8 ticks.
    GameDriver driver(program, 12 * 3600 + 0.03);
    ASSERT_TRUE(driver.runUntilFinished());

    ExpectedPage expected;
    expected.verticalLine(29, 0, 199, 1);
    const int drawnX[] = {34, 40, 42, 60, 30};  // halves round to the even pixel
    for (int lane = 0; lane < 5; ++lane) {
        expected.sprite(test::pose1Picture, 30, 40 * lane, 0);
    }
    for (int lane = 0; lane < 5; ++lane) {
        expected.sprite(test::pose2Picture, drawnX[lane], 40 * lane, 2);
    }
    EXPECT_TRUE(samePixels(driver.machine().display.page, expected));
}

TEST(DrawHorses, AnEmptyPreviousPoseErasesOnlyTheReferencePixel) {
    GameState state = test::startedState();
    state.currentFrame = state.gallopFrame1;
    state.horsePrevX = {0, 0, 0, 0, 0};
    GameDriver driver(test::consoleProgram([&](Console&, Canvas& canvas) {
        canvas.enterGraphics();
        for (int y = 0; y < 200; ++y) {
            canvas.drawLine(0, static_cast<float>(y), 319, static_cast<float>(y), 3);
        }
        drawHorses(state, canvas);
    }));
    ASSERT_TRUE(driver.runUntilFinished());
    ExpectedPage expected;
    expected.horizontalLine(0, 0, 319, 3);
    for (int y = 0; y < 200; ++y) {
        expected.horizontalLine(y, 0, 319, 3);
    }
    for (int lane = 0; lane < 5; ++lane) {
        expected.set(0, 40 * lane, 0);
        expected.sprite(test::pose1Picture, 10, 40 * lane, 2);
    }
    EXPECT_TRUE(samePixels(driver.machine().display.page, expected));
}

}  // namespace
}  // namespace brivantelo
