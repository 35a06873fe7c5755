// The cash standings table and its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/canvas.h"
#include "console/clock.h"
#include "console/console.h"
#include "settlement/settlement.h"
#include "testing/clock_ticks.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"
#include "testing/settlement_seats.h"

namespace brivantelo {
namespace {

using test::colorsAt;
using test::Seat;
using test::stateWith;

const std::string tops = [] {
    std::string row;
    for (int i = 0; i < 16; ++i) {
        row += "┌───┐";
    }
    return row;
}();
const std::string bottoms = [] {
    std::string row;
    for (int i = 0; i < 16; ++i) {
        row += "└───┘";
    }
    return row;
}();

// The 3 s pause before the final wait, 54.6 ticks, ends on the 55th tick: the first that reads
// its start's reading plus 3.
constexpr int pauseTicks = 55;

using test::ClockTicks;
using test::ticksOf;

Program standingsProgram(GameState& state) {
    return test::consoleProgram([&state](Console& console, Canvas& canvas) {
        console.setWidth(80);
        showCashStandings(state, console, canvas);
    });
}

// The frames of the middle of the table and above the names, for `text` from `column`.
void expectBox(const GameDriver& driver, int row, int column, const std::string& text) {
    const std::string rule = [&] {
        std::string line;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            line += "─";
        }
        return line;
    }();
    const int width = static_cast<int>(text.size()) + 3;
    EXPECT_EQ(driver.textAt(row, column, width), "┌" + rule + "┐");
    EXPECT_EQ(driver.textAt(row + 1, column, width), "│" + text + " │");
    EXPECT_EQ(driver.textAt(row + 2, column, width), "└" + rule + "┘");
    for (int r = row; r < row + 3; ++r) {
        EXPECT_TRUE(colorsAt(driver, r, column, width, 0, 2));
    }
}

TEST(CashStandings, FourPlayersPatternHeadingFramesAndNames) {
    GameState state = stateWith({{"Ada", 500}, {"Bruno", 1000}, {"Carla", 20}, {"Dario", 1e8f}});
    GameDriver driver(standingsProgram(state));
    // The first player's amount in the middle of the table, before it is wiped.
    ASSERT_TRUE(driver.runUntilTextAt(10, 35, "┌──────┐"));
    expectBox(driver, 10, 35, " 500$");
    EXPECT_EQ(driver.textAt(23, 1, 3), "Ada");
    EXPECT_TRUE(colorsAt(driver, 23, 1, 3, 7, 0));

    // The screen as the final wait for a key begins.
    ASSERT_TRUE(driver.runUntilKeyWait());
    const Display& display = driver.machine().display;
    EXPECT_EQ(display.border, 11);
    for (int row = 1; row <= 16; ++row) {
        if (row < 6 || row > 13) {
            EXPECT_EQ(driver.row(row), row % 2 == 1 ? tops : bottoms) << row;
        }
    }
    EXPECT_TRUE(colorsAt(driver, 1, 1, 80, 15, 4));
    EXPECT_EQ(driver.textAt(6, 20, 43), "╔═════════════════════════════════════════╗");
    EXPECT_EQ(driver.textAt(7, 20, 43), "║     H O R S E               C A S H     ║");
    EXPECT_EQ(driver.textAt(8, 20, 43), "╚═╦═════════════════════════════════════╦═╝");
    EXPECT_TRUE(colorsAt(driver, 7, 20, 43, 14, 10));
    // The pattern shows on either side of the heading and the body.
    EXPECT_EQ(driver.textAt(7, 1, 19), "┌───┐┌───┐┌───┐┌───");
    EXPECT_EQ(driver.textAt(10, 1, 21), "└───┘└───┘└───┘└───┘└");
    for (int row = 9; row <= 13; ++row) {
        EXPECT_EQ(driver.textAt(row, 22, 39), "║" + std::string(37, ' ') + "║") << row;
        EXPECT_TRUE(colorsAt(driver, row, 22, 1, 14, 10));
        // The middle frames are wiped in 7 on 0, the rest of the body was blanked on 0.
        EXPECT_EQ(driver.machine().display.text.at(row, 40).background, 0);
        EXPECT_TRUE(colorsAt(driver, row, 60, 1, 14, 10));
    }
    expectBox(driver, 18, 1, " 500$");
    expectBox(driver, 18, 24, " 1000$");
    expectBox(driver, 18, 47, " 20$");
    expectBox(driver, 18, 70, " 1E+08$");
    const std::vector<std::pair<int, std::string>> names{
        {1, "Ada"}, {24, "Bruno"}, {47, "Carla"}, {70, "Dario"}};
    for (const auto& [column, name] : names) {
        EXPECT_EQ(driver.textAt(23, column, static_cast<int>(name.size())), name);
    }
    EXPECT_EQ(driver.row(17), std::string(80, ' '));
    EXPECT_EQ(driver.row(21), std::string(80, ' '));

    // Without a key the table ends by itself five seconds on.
    const double waitFrom = driver.now();
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_NEAR(driver.now() - waitFrom, 5, 1e-9);
}

TEST(CashStandings, SoundSweepsUpWithTheMiddleFrameAndDownWithTheNamedOne) {
    GameState state = stateWith({{"Ada", 500}, {"Bruno", 700}}, -1);
    GameDriver driver(standingsProgram(state));
    ASSERT_TRUE(driver.runUntilFinished());
    std::vector<double> expected;
    for (int player = 0; player < 2; ++player) {
        for (int hz = 200; hz <= 400; hz += 20) {
            expected.push_back(hz);
        }
        for (int hz = 400; hz >= 200; hz -= 10) {
            expected.push_back(hz);
        }
    }
    EXPECT_EQ(test::frequencies(driver), expected);
    const auto& tones = driver.machine().sound.tones();
    EXPECT_NEAR(tones[0].durationSeconds, 0.1 / 18.2, 1e-9);
    EXPECT_NEAR(tones[11].durationSeconds, 0.7 / 18.2, 1e-9);
    // Each amount is framed 0.1 s before its rising sweep.
    EXPECT_NEAR(tones[0].startSeconds, 0.1, 1e-9);
}

TEST(CashStandings, OnePlayerUsesOnlyTheFirstColumnAndEndsTheSameWay) {
    GameState state = stateWith({{"Ada", 500}});
    GameDriver driver(standingsProgram(state));
    ASSERT_TRUE(driver.runUntilKeyWait());
    // Two delays of 0.1 s and the pause of 3 s.
    EXPECT_NEAR(driver.now(), ticksOf(driver.machine()).after(2 * 0.1, pauseTicks), 1e-9);
    expectBox(driver, 18, 1, " 500$");
    EXPECT_EQ(driver.textAt(18, 9, 72), std::string(72, ' '));
    EXPECT_EQ(driver.textAt(23, 1, 80), "Ada" + std::string(77, ' '));
    // The key ends the table as the poll under way ends.
    const double typed = driver.now();
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_NEAR(driver.now(), typed + 1 / ticksPerSecond, 1e-9);
}

// A nine-character amount makes player 4's frame run past column 80: each piece that does
// not fit its row goes on at column 1 of the next one.
TEST(CashStandings, ANineCharacterAmountWrapsPlayerFoursFrame) {
    GameState state = stateWith({{"Ada", 500}, {"Bruno", 500}, {"Carla", 500}, {"Dario", 1000000}});
    GameDriver driver(standingsProgram(state));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(18, 70, 11), "┌──────────");
    EXPECT_EQ(driver.textAt(19, 70, 11), "│ 1000000$ ");
    EXPECT_EQ(driver.textAt(20, 70, 11), "└──────────");
    // The closing pieces land in the first columns of the next rows, over player 1's frame.
    EXPECT_EQ(driver.textAt(19, 1, 8), "┐ 500$ │");
    EXPECT_EQ(driver.textAt(20, 1, 8), " │─────┘");
    EXPECT_TRUE(colorsAt(driver, 20, 1, 2, 0, 2));
    EXPECT_EQ(driver.textAt(21, 1, 2), "┘ ");
    EXPECT_EQ(driver.textAt(23, 70, 5), "Dario");
}

TEST(CashStandings, EscDuringThePatternEndsTheTableThere) {
    GameState state = stateWith({{"Ada", 500}}, -1);
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        console.setWidth(80);
        showCashStandings(state, console, canvas);
    }));
    // Two other keys are read and dropped by the first two reads; the third reads Esc.
    driver.type("ab");
    driver.press(Key::Esc);
    driver.type("c");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_DOUBLE_EQ(driver.now(), 0);
    EXPECT_TRUE(driver.machine().sound.tones().empty());
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(driver.row(row), row % 2 == 1 ? tops : bottoms) << row;
    }
    EXPECT_EQ(driver.row(6), std::string(80, ' '));
    EXPECT_EQ(driver.machine().keyboard.take(), "c");
}

TEST(CashStandings, KeysDuringThePresentationAreDiscardedAndOnlyALaterKeyEndsTheWait) {
    GameState state = stateWith({{"Ada", 500}, {"Bruno", 300}});
    GameDriver driver(standingsProgram(state));
    ASSERT_TRUE(driver.runUntilTextAt(23, 24, "Bruno"));
    driver.type("q");
    driver.press(Key::Esc);
    ASSERT_TRUE(driver.runUntilKeyWait());
    const double waitFrom = driver.now();
    EXPECT_NEAR(waitFrom, ticksOf(driver.machine()).after(2 * 0.2, pauseTicks), 1e-9);
    EXPECT_FALSE(driver.finished());
    driver.runFor(2);
    EXPECT_FALSE(driver.finished());
    const double typed = driver.now();
    EXPECT_GE(typed - waitFrom, 2);
    driver.type("z");
    ASSERT_TRUE(driver.runUntilFinished());
    // Ended by the key as the poll under way ends, before the five seconds of the wait were up.
    EXPECT_NEAR(driver.now(), typed + 1 / ticksPerSecond, 1e-9);
    EXPECT_LT(driver.now() - waitFrom, 5);
}

TEST(DrawCashBox, FramesTheTextAndLeavesTheCursorBelow) {
    GameDriver driver(test::consoleProgram([](Console& console, Canvas&) {
        console.setWidth(80);
        console.setColor(Black, Green);
        drawCashBox(console, 4, 10, " 12$");
    }));
    ASSERT_TRUE(driver.runUntilFinished());
    expectBox(driver, 4, 10, " 12$");
    EXPECT_EQ(driver.machine().display.cursor.row, 7);
    EXPECT_EQ(driver.machine().display.cursor.column, 1);
}

}  // namespace
}  // namespace brivantelo
