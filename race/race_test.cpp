// The race: stride arithmetic, the finish test, the countdown, scripted races and the race
// length over many seeded races.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/canvas.h"
#include "console/clock.h"
#include "console/console.h"
#include "race/private/race_step.h"
#include "race/race.h"
#include "testing/clock_ticks.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"
#include "testing/race_pictures.h"

namespace brivantelo {
namespace {

// The waits of a race in the clock's ticks, each ending on the first tick that reads its
// start's reading plus its length: 3 s (54.6 ticks) and 1 s (18.2) of countdown, and 0.4 s
// (7.28) after each redraw.
constexpr int readyTicks = 55;
constexpr int goTicks = 19;
constexpr int countdownTicks = readyTicks + goTicks;
constexpr int stepTicks = 8;

using test::ClockTicks;
using test::ticksOf;

TEST(RaceStep, StrideIsTheRandomPartPlusFourPlusHalfTheLastStride) {
    struct Case {
        float x, previousX, rnd, stride;
    };
    const Case cases[] = {
        {10, 10, 0, 4},
        {10, 10, 0.99999994f, 8},
        // The first race after start-up: horsePrevX is still 0, so 5 is added.
        {10, 0, 0, 9},
        {10, 0, 0.99999994f, 13},
        // The random part steps at multiples of 1/4.8: 0..3 with 5/24 each, 4 with 1/6.
        {10, 10, 0.2083333f, 4},
        {10, 10, 0.20833337f, 5},
        {10, 10, 0.83333325f, 7},
        {10, 10, 0.8333333f, 8},
        {30, 20.5f, 0.5f, 10.75f},
        {100, 88, 0.5f, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(race::stepLength(c.x, c.previousX, c.rnd), c.stride)
            << c.x << " " << c.previousX << " " << c.rnd;
    }
}

TEST(RaceStep, FinishTestTakesTheGreatestXPastTheLineAndTheLowerHorseOnATie) {
    struct Case {
        std::array<float, 5> x;
        float winner;
        bool finished;
    };
    const Case cases[] = {
        {{10, 10, 10, 10, 10}, 6, false},
        {{315, 300, 315, 200, 314.9f}, 6, false},
        {{315, 300, 315.5f, 200, 314.9f}, 3, true},
        {{316, 330, 320, 200, 331}, 5, true},
        {{340, 320, 340, 339.5f, 100}, 1, true},
        {{300, 320.25f, 310, 320.25f, 320.25f}, 2, true},
    };
    for (const Case& c : cases) {
        GameState state = test::startedState();
        std::copy(c.x.begin(), c.x.end(), state.horseX.begin());
        race::findWinner(state);
        EXPECT_EQ(state.winner, c.winner) << c.x[0] << " " << c.x[1] << " " << c.x[2];
        EXPECT_EQ(state.raceFinished, c.finished);
        EXPECT_EQ(state.horseX[5], 0);
    }
}

TEST(RaceStep, OneRandomNumberPerHorseInSlotOrder) {
    Machine machine;
    Canvas canvas(machine);
    machine.random.script({0, 0.25f, 0.5f, 0.75f, 0.99f, 0.125f});
    GameState state = test::startedState();
    race::advanceHorses(state, canvas);
    const std::array<float, 6> x{19, 20, 21, 22, 23, 0};
    EXPECT_EQ(state.horseX, x);
    EXPECT_EQ(state.horsePrevX, (std::array<float, 5>{10, 10, 10, 10, 10}));
    // The sixth scripted value is still there for the next step.
    EXPECT_EQ(machine.random.next(), 0.125f);
}

// A race run on a machine with no front end: its waits pass at once. With sound off every
// drawn step lasts exactly its pause's 8 ticks, so the clock counts the drawn steps.
struct RaceRun {
    int drawnSteps = 0;
    float winner = 0;
    // Whether the race ended just as a tick began, the countdown and the steps all whole.
    bool onATick = false;
};

RaceRun runOneRace(Machine& machine, GameState& state) {
    Console console(machine);
    Canvas canvas(machine);
    const ClockTicks ticks = ticksOf(machine);
    const double start = machine.clock.elapsedSeconds();
    runRace(state, console, canvas);
    const double end = machine.clock.elapsedSeconds();
    const long long steps = (ticks.at(end) - ticks.at(start) - countdownTicks) / stepTicks;
    const double wholeEnd = ticks.after(start, countdownTicks + steps * stepTicks);
    return {static_cast<int>(steps), state.winner, std::abs(end - wholeEnd) < 1e-9};
}

void scriptSteps(Machine& machine, int steps, const std::array<float, 5>& perHorse) {
    for (int step = 0; step < steps; ++step) {
        for (const float rnd : perHorse) {
            machine.random.scriptOne(rnd);
        }
    }
}

TEST(Race, ExtremeStridesBoundTheLengthOfARace) {
    struct Case {
        float previousX;
        float rnd;
        int drawnSteps;
    };
    // All random parts 4 or all 0, in a later race and in the first one after start-up.
    const Case cases[] = {{10, 0.99f, 21}, {10, 0, 40}, {0, 0.99f, 20}, {0, 0, 38}};
    for (const Case& c : cases) {
        Machine machine;
        GameState state = test::startedState();
        state.horsePrevX.fill(c.previousX);
        scriptSteps(machine, 60, {c.rnd, c.rnd, c.rnd, c.rnd, c.rnd});
        const RaceRun run = runOneRace(machine, state);
        EXPECT_EQ(run.drawnSteps, c.drawnSteps) << c.previousX << " " << c.rnd;
        EXPECT_TRUE(run.onATick) << c.previousX << " " << c.rnd;
        // Equal positions: the lowest horse wins.
        EXPECT_EQ(run.winner, 1);
    }
}

TEST(Race, ScriptedRaceEndsWithTheFastHorseAndLeavesItsLastStepUndrawn) {
    GameState state = test::startedState();
    state.horsePrevX.fill(10);
    state.soundOn = -1;
    state.previousFrame = state.gallopFrame2;
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        canvas.enterGraphics();
        canvas.setGraphicsColors(10, 0);
        runRace(state, console, canvas);
    }));
    // Horse 4 always gets the random part 4, the others 2.
    scriptSteps(driver.machine(), 60, {0.5f, 0.5f, 0.5f, 0.99f, 0.5f});
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(state.winner, 4);
    EXPECT_FALSE(state.raceFinished);

    // 21 drawn steps, each with its two gallop tones: 500 Hz, then 200 Hz, half a tick each.
    const auto& tones = driver.machine().sound.tones();
    ASSERT_EQ(tones.size(), 42u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequencyHz, i % 2 == 0 ? 500 : 200);
        EXPECT_NEAR(tones[i].durationSeconds, 0.5 / 18.2, 1e-9);
    }
    EXPECT_DOUBLE_EQ(tones[1].startSeconds, tones[0].endSeconds());
    // 21 drawn steps: an odd count ends on pose 2.
    EXPECT_EQ(state.currentFrame, state.gallopFrame2);
    EXPECT_EQ(state.previousFrame, state.gallopFrame2);

    // The winner stands where it passed the finish test; the step after it is not drawn.
    const GraphicsPage& page = driver.machine().display.page;
    const float drawnX = state.horsePrevX[3];
    EXPECT_GT(drawnX, 315);
    EXPECT_GT(state.horseX[3], drawnX);
    test::ExpectedPage winnerOnly;
    winnerOnly.sprite(test::pose2Picture, static_cast<int>(std::nearbyint(drawnX)), 120, 2);
    for (int y = 120; y < 128; ++y) {
        for (int x = 290; x < 320; ++x) {
            EXPECT_EQ(page.pixel(x, y), winnerOnly.at(x, y)) << x << ", " << y;
        }
    }
    // A slow horse is drawn at its last drawn place, not at the place of the extra step.
    const int slowDrawn = static_cast<int>(std::nearbyint(state.horsePrevX[0]));
    EXPECT_EQ(page.pixel(slowDrawn, 0), 2);
    EXPECT_EQ(page.pixel(static_cast<int>(std::nearbyint(state.horseX[0])), 0), 0);
}

TEST(Race, SoundOffChangesNothingButTheTones) {
    std::vector<std::array<float, 6>> finalX;
    for (const float soundOn : {-1.0f, 0.0f}) {
        Machine machine;
        machine.random.reseed(1234.5);
        GameState state = test::startedState();
        state.soundOn = soundOn;
        const RaceRun run = runOneRace(machine, state);
        EXPECT_EQ(machine.sound.tones().empty(), soundOn == 0);
        finalX.push_back(state.horseX);
        EXPECT_GE(run.winner, 1);
    }
    EXPECT_EQ(finalX[0], finalX[1]);
}

TEST(Race, CountdownShowsItsWordsForThreeAndOneSecondsAndMendsTheMarkers) {
    GameState state = test::startedState();
    state.horsePrevX.fill(10);
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        console.setWidth(80);
        drawRaceCourse(state, console, canvas);
        runRace(state, console, canvas);
    }));
    driver.type(" ");  // waiting already: the course follows the start message at once
    ASSERT_TRUE(driver.runUntilTextAt(1, 15, "Pronti ..."));
    const ClockTicks ticks = ticksOf(driver.machine());
    const double shown = driver.now();
    ASSERT_TRUE(driver.runUntilTextAt(1, 15, "Via !!!!!!"));
    EXPECT_NEAR(driver.now(), ticks.after(shown, readyTicks), 1e-9);
    ASSERT_TRUE(
        driver.runUntil([&](const Machine&) { return driver.textAt(1, 15, 10) != "Via !!!!!!"; }));
    // Stopped as the first race step pauses, with horse 1 still far to the left.
    EXPECT_NEAR(driver.now(), ticks.after(shown, countdownTicks), 1e-9);

    // The wiped cells of row 1 are black but for the mended marker tops.
    const GraphicsPage& page = driver.machine().display.page;
    for (const int x : {125, 157, 189}) {
        for (int y = 1; y <= 12; ++y) {
            EXPECT_EQ(page.pixel(x, y), 1) << x << ", " << y;
        }
        EXPECT_EQ(page.pixel(x, 0), 0) << x;
    }
    for (int x = 112; x < 200; ++x) {
        if (x != 125 && x != 157 && x != 189) {
            EXPECT_EQ(page.pixel(x, 3), 0) << x;
        }
    }
}

// Race length over many seeded races: every race within its bounds, and nearly every one
// 24 to 28 drawn steps long.
TEST(RaceStatistics, LengthsStayWithinTheirBoundsAndAreUsually24To28) {
    struct Case {
        float previousX;
        int races;
        int shortest;
        int longest;
        double usualShare;
    };
    const Case cases[] = {{10, 2000, 21, 40, 0.99}, {0, 1000, 20, 38, 0.95}};
    for (const Case& c : cases) {
        Machine machine;
        int usual = 0;
        std::array<int, 6> wins{};
        for (int race = 0; race < c.races; ++race) {
            machine.random.reseed(race * 7.25 + c.previousX);
            GameState state = test::startedState();
            state.horsePrevX.fill(c.previousX);
            const RaceRun run = runOneRace(machine, state);
            ASSERT_TRUE(run.onATick) << race;
            ASSERT_GE(run.drawnSteps, c.shortest);
            ASSERT_LE(run.drawnSteps, c.longest);
            ASSERT_GE(run.winner, 1);
            ASSERT_LE(run.winner, 5);
            usual += run.drawnSteps >= 24 && run.drawnSteps <= 28 ? 1 : 0;
            ++wins[static_cast<std::size_t>(run.winner)];
        }
        EXPECT_GE(usual, c.usualShare * c.races) << "first stride from " << c.previousX;
        // No lane is favoured much: every horse wins about a fifth of the races.
        for (int horse = 1; horse <= 5; ++horse) {
            EXPECT_GT(wins[horse], c.races / 8) << "horse " << horse;
        }
    }
}

TEST(RacePhase, YieldsResultAndKeepsSlotFiveAtZero) {
    GameState state = test::startedState();
    test::PhaseOutcome outcome;
    GameDriver driver(test::phaseProgram(state, raceHorses, outcome));
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(outcome.next, GamePhase::Result);
    EXPECT_FALSE(outcome.gameEnded);
    EXPECT_EQ(state.horseX[5], 0);
    EXPECT_GE(state.winner, 1);
    EXPECT_LE(state.winner, 5);
    EXPECT_EQ(driver.machine().display.mode, VideoMode::Graphics);
}

}  // namespace
}  // namespace brivantelo
