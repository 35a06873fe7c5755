// Whole games on the headless machine, as the players see them: bets, the race, the result,
// a bankruptcy, the game over screen, the standings and the menu again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/clock.h"
#include "testing/game_driver.h"
#include "testing/whole_program.h"

namespace brivantelo {
namespace {

using test::reachMenu;
using test::registerPlayers;
using test::wholeProgram;

const std::string startMessage =
    "I cavalli sono sulla linea di partenza.Premi un tasto per farli partire.";

// Horse 1 always draws the largest random part and the others the smallest, so it wins.
void horseOneWins(GameDriver& driver) {
    for (int step = 0; step < 100; ++step) {
        driver.machine().random.scriptOne(0.99f);
        for (int horse = 2; horse <= 5; ++horse) {
            driver.machine().random.scriptOne(0);
        }
    }
}

// Each answer is typed once the program waits for it.
testing::AssertionResult answer(GameDriver& driver, const std::vector<std::string>& answers) {
    for (const std::string& typed : answers) {
        if (auto waiting = driver.runUntilKeyWait(); !waiting) {
            return waiting;
        }
        driver.type(typed + "\n");
    }
    return testing::AssertionSuccess();
}

// From the start message to the winner line.
testing::AssertionResult runTheRace(GameDriver& driver) {
    if (auto shown = driver.runUntilTextAt(14, 5, startMessage); !shown) {
        return shown;
    }
    driver.type(" ");
    if (auto counting = driver.runUntilTextAt(1, 15, "Pronti ..."); !counting) {
        return counting;
    }
    return driver.runUntilTextAt(13, 12, "Ha vinto Furia d' oro  ");
}

TEST(WholeGame, TheLastPlayerBrokeEndsOnTheGameOverScreenAndReturnsToTheMenu) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    horseOneWins(driver);
    ASSERT_TRUE(registerPlayers(driver, {"Ugo"}));
    ASSERT_TRUE(answer(driver, {"2", "500"}));
    ASSERT_TRUE(driver.runUntilTextAt(14, 5, startMessage));
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(1, 15, "Via !!!!!!"));
    // Ctrl+Break during the race only beeps; the race runs on to the scripted winner.
    const std::size_t beeps = test::beepCount(driver);
    driver.pressBreak();
    driver.runFor(2);
    EXPECT_EQ(test::beepCount(driver), beeps + 1);
    EXPECT_EQ(driver.machine().display.mode, VideoMode::Graphics);
    ASSERT_TRUE(driver.runUntilTextAt(13, 12, "Ha vinto Furia d' oro  "));
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ugo,sei  al  verde   !!!!!!"));
    ASSERT_TRUE(driver.runUntilTextAt(7, 1, "║ ECCEZIONALE ! SIETE TUTTI IN ROSSO !!║"));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(15, 1, 30), " e allora:DATEVI ALL'EPICA !!!");

    const double keyAt = driver.now();
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));
    // Straight to the menu: the standings would take more than three seconds.
    EXPECT_LT(driver.now() - keyAt, 0.5);
    EXPECT_NE(driver.machine().display.border, 11);
}

TEST(WholeGame, ABrokePlayerIsDroppedAndTheOthersBetAgain) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    horseOneWins(driver);
    ASSERT_TRUE(registerPlayers(driver, {"Ada", "Bruno"}));
    ASSERT_TRUE(answer(driver, {"3", "1", "500", "100"}));
    ASSERT_TRUE(runTheRace(driver));
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ada,sei  al  verde   !!!!!!"));
    ASSERT_TRUE(driver.runUntilTextAt(2, 1, "Bruno $ 1000 "));
    EXPECT_EQ(driver.machine().display.text.width, 80);
    EXPECT_EQ(driver.textAt(2, 14, 10), std::string(10, ' '));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(17, 5, 44), "Bruno,su che cavallo punti (batti il numero)");
}

TEST(WholeGame, ZeroAtAStakeShowsTheStandingsThenANewGameStartsAt500) {
    GameDriver driver(wholeProgram);
    ASSERT_TRUE(reachMenu(driver));
    horseOneWins(driver);
    ASSERT_TRUE(registerPlayers(driver, {"Ada", "Bruno"}));
    ASSERT_TRUE(answer(driver, {"1", "2", "100", "50"}));
    ASSERT_TRUE(runTheRace(driver));

    ASSERT_TRUE(driver.runUntilTextAt(2, 1, "Ada $ 1000 "));
    EXPECT_EQ(driver.textAt(2, 22, 11), "Bruno $ 450");
    ASSERT_TRUE(answer(driver, {"3", "4", "0"}));

    ASSERT_TRUE(driver.runUntilTextAt(7, 20, "║     H O R S E               C A S H     ║"));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(19, 1, 9), "│ 1000$ │");
    EXPECT_EQ(driver.textAt(19, 24, 8), "│ 450$ │");
    EXPECT_EQ(driver.textAt(23, 1, 3), "Ada");
    EXPECT_EQ(driver.textAt(23, 24, 5), "Bruno");
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));

    ASSERT_TRUE(registerPlayers(driver, {"Cleo", "Dino"}));
    EXPECT_EQ(driver.textAt(2, 1, 10), "Cleo $ 500");
    EXPECT_EQ(driver.textAt(2, 22, 10), "Dino $ 500");
}

// A race step redraws the horses and waits 0.4 s, which ends on the 8th tick after the one
// the wait began in: one step every 8 ticks, whether the gallop tones play or not. With them,
// each step after the first is drawn half a tick into its tick, once the high tone of the
// step before has played.
TEST(WholeGame, RaceStepsFollowEachOtherEveryEightTicks) {
    struct Case {
        bool soundOn;
        double firstStepLagTicks;  // the second step waits out the first one's high tone
    };
    const Case cases[] = {{false, 0}, {true, 0.5}};
    const double stepSeconds = 8 / ticksPerSecond;
    const double tolerance = 0.5e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundOn ? "sound on" : "sound off");
        GameDriver driver(wholeProgram);
        ASSERT_TRUE(reachMenu(driver));
        if (!c.soundOn) {
            driver.type("s");
            ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono   > disattivo."));
        }
        horseOneWins(driver);
        ASSERT_TRUE(registerPlayers(driver, {"Ugo"}));
        ASSERT_TRUE(answer(driver, {"2", "500"}));
        ASSERT_TRUE(driver.runUntilTextAt(14, 5, startMessage));
        driver.type(" ");
        ASSERT_TRUE(driver.runUntilTextAt(1, 15, "Via !!!!!!"));

        // Horse 2's lane, which no text crosses, changes at each redraw and only then; the
        // program is looked at every time it waits, which it does right after each drawing.
        const auto laneOf = [](const Machine& machine) {
            const auto& pixels = machine.display.page.pixels;
            const auto begin = pixels.begin() + 40 * GraphicsPage::width;
            return std::vector<std::uint8_t>(begin, begin + 8 * GraphicsPage::width);
        };
        std::vector<std::uint8_t> lane = laneOf(driver.machine());
        std::vector<double> redraws;
        ASSERT_TRUE(driver.runUntil([&](const Machine& machine) {
            if (machine.display.mode == VideoMode::Graphics && laneOf(machine) != lane) {
                lane = laneOf(machine);
                redraws.push_back(machine.clock.elapsedSeconds());
            }
            return driver.textAt(13, 12, 23) == "Ha vinto Furia d' oro  ";
        }));
        ASSERT_GE(redraws.size(), 20u);
        EXPECT_NEAR(redraws[1] - redraws[0], stepSeconds + c.firstStepLagTicks / ticksPerSecond,
                    tolerance);
        for (std::size_t i = 2; i < redraws.size(); ++i) {
            EXPECT_NEAR(redraws[i] - redraws[i - 1], stepSeconds, tolerance) << "step " << i + 1;
        }

        // The high tone of each step starts as its wait ends, the low one half a tick later,
        // as the next step is drawn.
        std::vector<double> highs;
        std::vector<double> lows;
        for (const ToneEvent& tone : driver.machine().sound.tones()) {
            if (tone.startSeconds >= redraws.front()) {
                if (tone.frequencyHz == 500) {
                    highs.push_back(tone.startSeconds);
                } else if (tone.frequencyHz == 200) {
                    lows.push_back(tone.startSeconds);
                }
            }
        }
        if (!c.soundOn) {
            EXPECT_TRUE(highs.empty());
        } else {
            ASSERT_EQ(highs.size(), redraws.size());
            ASSERT_EQ(lows.size(), redraws.size());
            EXPECT_NEAR(highs[0] - redraws[0], stepSeconds, tolerance);
            for (std::size_t i = 1; i < highs.size(); ++i) {
                EXPECT_NEAR(highs[i] - highs[i - 1], stepSeconds, tolerance) << "step " << i + 1;
                EXPECT_DOUBLE_EQ(redraws[i], lows[i - 1]) << "step " << i + 1;
            }
        }

        // The game runs on to its end: horse 2 lost Ugo's whole cash.
        ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ugo,sei  al  verde   !!!!!!"));
        ASSERT_TRUE(driver.runUntilKeyWait());
        EXPECT_EQ(driver.textAt(15, 1, 30), " e allora:DATEVI ALL'EPICA !!!");
        driver.type(" ");
        ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));
    }
}

}  // namespace
}  // namespace brivantelo
