// The result and payout, the bankruptcy pass with its notices, and the game over screen.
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

// Runs the settlement phases as programs on a simulated machine and checks the screen, tones,
// clock and game state they leave behind. A test seats its players, wraps a phase in a program
// that holds references to the state and to a result variable, then steps the driver to a text, a
// tone, a key wait or the end and looks at the machine there. Phases run one after another share
// the one state, so the cash the payout leaves decides whom the bankruptcy scan drops. Times are
// compared in clock ticks where a wait need not last its nominal length.
const std::string brokeLine = ",sei  al  verde   !!!!!!";

// The timed waits in the clock's ticks: each ends on the first tick that reads its start's
// reading plus its length, 2.5 s (45.5 ticks) after the result and 5 s (91) after a notice.
constexpr int resultTicks = 46;
constexpr int noticeTicks = 91;

using test::ClockTicks;
using test::ticksOf;

// Runs `phase` on the 40-column screen the race's page gives way to.
Program onResultScreen(GameState& state, GamePhase& next,
                       GamePhase (*phase)(GameState&, Console&, Canvas&)) {
    // The program keeps references to `state` and `next`, so both must outlive the driver that
    // runs it. The tests declare them before the driver for that reason.
    return test::consoleProgram([&state, &next, phase](Console& console, Canvas& canvas) {
        // settleRace leaves a 40-column text screen. A phase run without it needs that width set
        // first, as the notice's rows and columns are checked on it.
        console.setWidth(40);
        next = phase(state, console, canvas);
    });
}

TEST(Result, PaysSixTimesTheStakeOfEveryBetOnTheWinner) {
    struct Case {
        std::vector<Seat> seats;
        float winner;
        // The cash expected after the payout, one amount per seat in the same order.
        std::vector<float> cash;
    };
    // A winner gets six times the stake on top of the cash held: Ada 400 + 6 x 100 = 1000, Bruno 0
    // + 6 x 7 = 42. Carla's 450 stays 450 on a lost bet of 50, so settling takes no stake away. In
    // the last case 16,777,215 + 6 = 16,777,221 cannot be held in single precision and rounds to
    // 16,777,220.
    const std::vector<Case> cases{
        // Several winners, each paid on its own stake; a whole cash staked and won.
        {{{"Ada", 400, 2, 100}, {"Bruno", 0, 2, 7}, {"Carla", 450, 3, 50}}, 2, {1000, 42, 450}},
        // Nobody on the winner.
        {{{"Ada", 400, 1, 100}, {"Bruno", 0, 3, 500}}, 5, {400, 0}},
        // A single precision cash: past 16,777,216 only even amounts are held.
        {{{"Ada", 0, 4, 3000000}}, 4, {18000000}},
        {{{"Ada", 16777215, 1, 1}}, 1, {16777220}},
    };
    for (const Case& c : cases) {
        GameState state = stateWith(c.seats);
        state.winner = c.winner;
        // Positions away from 10 make the reset visible in the checks below. The sixth entry is 0
        // before and must still be 0 after, as the reset covers the first five.
        state.horseX = {320, 300, 290, 280, 270, 0};
        state.horsePrevX = {310, 290, 280, 270, 260};
        GamePhase next = GamePhase::Result;
        GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
            canvas.enterGraphics();
            next = settleRace(state, console, canvas);
        }));
        // A program that does not finish ends the whole test here, cases still to come included,
        // since its state would mean nothing.
        ASSERT_TRUE(driver.runUntilFinished());
        EXPECT_EQ(next, GamePhase::BankruptcyScan);
        for (std::size_t i = 0; i < c.cash.size(); ++i) {
            // The comparison is exact on purpose: a tolerance would hide the rounding that the
            // last case is about.
            EXPECT_EQ(state.players[i].cash, c.cash[i]) << "player " << i + 1;
        }
        EXPECT_EQ(state.horseX, (std::array<float, 6>{10, 10, 10, 10, 10, 0}));
        EXPECT_EQ(state.horsePrevX, (std::array<float, 5>{10, 10, 10, 10, 10}));
        // Sound off: no tune, only the 2.5 s wait.
        EXPECT_NEAR(driver.now(), ticksOf(driver.machine()).after(0, resultTicks), 1e-9);
        EXPECT_TRUE(driver.machine().sound.tones().empty());
    }
}

TEST(Result, TuneOverTheRaceThenTheWinnerLineOnTheFortyColumnScreen) {
    // A soundOn of -1 turns the tune on, where the helper's default of 0 keeps the phase silent.
    GameState state = stateWith({{"Ada", 400, 3, 100}}, -1);
    state.winner = 3;
    GamePhase next = GamePhase::Result;
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        canvas.enterGraphics();
        next = settleRace(state, console, canvas);
    }));
    // The tune plays while the page still shows the race.
    ASSERT_TRUE(driver.runUntil([](const Machine& m) { return !m.sound.tones().empty(); }));
    EXPECT_EQ(driver.machine().display.mode, VideoMode::Graphics);
    ASSERT_TRUE(driver.runUntilTextAt(13, 12, "Ha vinto Catorcione    "));
    // The tune's parts add up to about 5.117 s. The winner line must appear at that very moment,
    // so it is neither printed during the tune nor held back after it.
    const double tuneSeconds = 0.2 + 0.25 + 2.0 / 12 + 0.5 + 0.4 + 8 * 0.2 + 2;
    EXPECT_NEAR(driver.now(), tuneSeconds, 1e-9);
    EXPECT_EQ(test::frequencies(driver),
              (std::vector<double>{1568, 1568, 1568, 1568, 1319, 1397, 1568, 1319, 1397, 1568, 1319,
                                   1397, 1568}));

    const Display& display = driver.machine().display;
    EXPECT_EQ(display.mode, VideoMode::Text);
    EXPECT_EQ(display.text.width, 40);
    EXPECT_EQ(display.border, 2);
    EXPECT_TRUE(colorsAt(driver, 13, 12, 9, 10, 12));
    // The fourteen cells are the ten of the name and the four blanks printed after it, so the
    // name's colours reach to column 34.
    EXPECT_TRUE(colorsAt(driver, 13, 21, 14, 30, 3));
    // The rest of the screen stays black: it is not cleared in these colours.
    EXPECT_TRUE(colorsAt(driver, 13, 1, 11, 7, 0));
    EXPECT_TRUE(colorsAt(driver, 12, 1, 40, 7, 0));
    EXPECT_EQ(display.cursor.row, 14);

    ASSERT_TRUE(driver.runUntilFinished());
    // The wait is counted from the end of the tune as 46 ticks of the clock. Adding a plain 2.5 s
    // would miss the end, because a wait stops on a tick.
    EXPECT_NEAR(driver.now(), ticksOf(driver.machine()).after(tuneSeconds, resultTicks), 1e-9);
    EXPECT_EQ(state.players[0].cash, 1000);
    EXPECT_EQ(next, GamePhase::BankruptcyScan);
}

// The clock of the time of day starts again at 0 at midnight; a wait across it still ends on
// its tick, as though the clock counted on past 86,400.
TEST(Result, WaitsSpanningMidnightEndOnTime) {
    GameState state = stateWith({{"Ada", 0, 2, 500}, {"Bruno", 100, 1, 100}});
    state.winner = 1;
    GamePhase next = GamePhase::Result;
    // The second argument starts the time of day 1.5 s before midnight, so the 2.5 s wait after
    // the result runs across it.
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
                          canvas.enterGraphics();
                          // The returned phase is dropped here because the scan follows directly,
                          // on the screen and state this call leaves.
                          settleRace(state, console, canvas);
                          next = scanBankruptcies(state, console, canvas);
                      }),
                      86400 - 1.5);
    const ClockTicks ticks = ticksOf(driver.machine());
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ada" + brokeLine));
    // The driver's time counts on from 0 at the start of the program, while the machine's clock
    // holds the time of day and wraps.
    EXPECT_NEAR(driver.now(), ticks.after(0, resultTicks), 1e-9);
    EXPECT_GT(driver.now(), 1.5);
    ASSERT_TRUE(driver.runUntilFinished());
    // The notice's wait starts on the tick that ended the result's wait, so the two simply add up:
    // 46 + 91 = 137 ticks, about 7.53 s.
    EXPECT_NEAR(driver.now(), ticks.after(0, resultTicks + noticeTicks), 1e-9);
    // About 7.53 - 1.5 = 6 s past midnight. A reading near 86,400 would mean the clock had not
    // wrapped.
    EXPECT_LT(driver.machine().clock.clockSeconds(), 10);
    EXPECT_EQ(next, GamePhase::Betting);
    EXPECT_EQ(state.player(1).name, "Bruno");
    // Bruno's 100 plus 6 x 100 from the first phase, moved up to place 1 together with the name.
    EXPECT_EQ(state.player(1).cash, 700);
}

TEST(BankruptcyScan, NoBrokePlayerLeadsToTheNextBettingOnEightyColumns) {
    // A cash of 1 is still enough to stay in the game.
    GameState state = stateWith({{"Ada", 1}, {"Bruno", 600}});
    GamePhase next = GamePhase::BankruptcyScan;
    GameDriver driver(onResultScreen(state, next, scanBankruptcies));
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(next, GamePhase::Betting);
    EXPECT_EQ(state.playerCount, 2);
    EXPECT_EQ(driver.machine().display.text.width, 80);
    // With nobody to tell, the scan takes no time at all.
    EXPECT_DOUBLE_EQ(driver.now(), 0);
}

// Players 2 and 4 of 4 go broke: player 2's notice comes first, then the former player 4's,
// who is by then player 3; players 1 and 3 remain as 1 and 2.
TEST(BankruptcyScan, TwoBrokePlayersAreToldInTableOrderAndTheTableCloses) {
    GameState state = stateWith({{"Ada", 100}, {"Bruno", 0}, {"Carla", 300}, {"Dario", 0}});
    GamePhase next = GamePhase::BankruptcyScan;
    GameDriver driver(onResultScreen(state, next, scanBankruptcies));

    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Bruno" + brokeLine));
    const double first = driver.now();
    EXPECT_EQ(state.playerCount, 4);  // lowered only after the wait
    EXPECT_EQ(driver.textAt(16, 12, 19), "Mi dispiace per te,");
    EXPECT_EQ(driver.textAt(17, 3, 35), "ma i cavalli non sono il tuo forte.");
    EXPECT_EQ(driver.textAt(18, 8, 22), "Tornatene pure a casa.");
    // Five cells for the name and 24 for the rest of the line make 29.
    EXPECT_TRUE(colorsAt(driver, 15, 8, 29, 14, 12));
    EXPECT_TRUE(colorsAt(driver, 16, 12, 19, 14, 12));
    EXPECT_TRUE(colorsAt(driver, 17, 3, 35, 14, 12));
    EXPECT_TRUE(colorsAt(driver, 18, 8, 22, 14, 12));

    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Dario" + brokeLine));
    // Five seconds are exactly 91 ticks, so here the plain length can be compared without rounding
    // up to a tick.
    EXPECT_NEAR(driver.now() - first, 5, 1e-9);
    EXPECT_EQ(state.playerCount, 3);
    EXPECT_EQ(state.player(3).name, "Dario");

    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_NEAR(driver.now() - first, 10, 1e-9);
    EXPECT_EQ(next, GamePhase::Betting);
    EXPECT_EQ(state.playerCount, 2);
    EXPECT_EQ(state.player(1).name, "Ada");
    EXPECT_EQ(state.player(1).cash, 100);
    EXPECT_EQ(state.player(2).name, "Carla");
    EXPECT_EQ(state.player(2).cash, 300);
    EXPECT_EQ(driver.machine().display.text.width, 80);
}

// The second notice is printed over the first: a shorter name leaves the end of the longer
// line standing.
TEST(BankruptcyScan, ASecondNoticeOverALongerNameLeavesItsTailVisible) {
    // Ugo moves up to place 1 when Ernesto is dropped. The scan has to look at the same place
    // again after a removal, or Ugo would be passed over.
    GameState state = stateWith({{"Ernesto", 0}, {"Ugo", 0}, {"Zeno", 20}});
    GamePhase next = GamePhase::BankruptcyScan;
    GameDriver driver(onResultScreen(state, next, scanBankruptcies));
    ASSERT_TRUE(driver.runUntilTextAt(15, 8, "Ugo" + brokeLine));
    // Ernesto's line covered 7 + 24 = 31 cells and Ugo's covers 27, so four old exclamation marks
    // follow the six new ones.
    EXPECT_EQ(driver.textAt(15, 8, 31), "Ugo,sei  al  verde   !!!!!!!!!!");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(state.playerCount, 1);
    EXPECT_EQ(state.player(1).name, "Zeno");
}

TEST(BankruptcyScan, TheLastPlayerBrokeLeadsToGameOverOnTheFortyColumnScreen) {
    GameState state = stateWith({{"Ugo", 0}});
    GamePhase next = GamePhase::BankruptcyScan;
    GameDriver driver(onResultScreen(state, next, scanBankruptcies));
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(next, GamePhase::GameOver);
    EXPECT_EQ(state.playerCount, 0);
    // The notice stays for the game over screen to clear.
    EXPECT_EQ(driver.machine().display.text.width, 40);
    EXPECT_EQ(driver.textAt(15, 8, 27), "Ugo" + brokeLine);
}

TEST(BankruptcyNotice, RemovesThePlayerAndMovesOnlyNameAndCashUp) {
    struct Case {
        int broke;
        std::vector<std::string> names;
        std::vector<float> cash;
    };
    // The first, a middle and the last place: three players move up, one does, or none.
    const Case cases[] = {
        {1, {"Bruno", "Carla", "Dario"}, {200, 300, 400}},
        {3, {"Ada", "Bruno", "Dario"}, {100, 200, 400}},
        {4, {"Ada", "Bruno", "Carla"}, {100, 200, 300}},
    };
    for (const Case& c : cases) {
        // Each stake is ten times the place number, so it shows whether stakes moved. With player
        // 1 broke, Bruno takes place 1 but the stake there must still be 10, not Bruno's own 20.
        GameState state = stateWith({{"Ada", 100, 1, 10},
                                     {"Bruno", 200, 2, 20},
                                     {"Carla", 300, 3, 30},
                                     {"Dario", 400, 4, 40}});
        state.player(c.broke).cash = 0;
        bool remain = false;
        GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
            console.setWidth(40);
            remain = showBankruptcyNotice(state, console, canvas, c.broke);
        }));
        ASSERT_TRUE(driver.runUntilFinished());
        EXPECT_TRUE(remain);
        EXPECT_EQ(state.playerCount, 3);
        for (int number = 1; number <= 3; ++number) {
            // Players are numbered from 1, the expected lists from 0.
            EXPECT_EQ(state.player(number).name, c.names[number - 1]) << c.broke;
            EXPECT_EQ(state.player(number).cash, c.cash[number - 1]) << c.broke;
            // The turn fields stay where they were.
            EXPECT_EQ(state.player(number).stake, 10.0f * static_cast<float>(number));
        }
    }
}

TEST(BankruptcyNotice, SoundPlaysFourRisingSweepsAndALowToneBeforeTheWait) {
    GameState state = stateWith({{"Ada", 0}, {"Bruno", 200}}, -1);
    bool remain = false;
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas& canvas) {
        console.setWidth(40);
        remain = showBankruptcyNotice(state, console, canvas, 1);
    }));
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_TRUE(remain);
    std::vector<double> expected;
    // Each sweep rises by 50 Hz in steps of 1 with both ends played, so it has 51 tones. The four
    // sweeps and the low tone make 205.
    for (const int start : {400, 300, 200, 100}) {
        for (int hz = start; hz <= start + 50; ++hz) {
            expected.push_back(hz);
        }
    }
    expected.push_back(37);
    EXPECT_EQ(test::frequencies(driver), expected);
    const auto& tones = driver.machine().sound.tones();
    // Tone lengths are given in clock ticks, 18.2 to the second.
    EXPECT_NEAR(tones.front().durationSeconds, 0.15 / 18.2, 1e-9);
    // The low tone lasts about 1.32 s and sounds within the five seconds, not ahead of them.
    EXPECT_NEAR(tones.back().durationSeconds, 24 / 18.2, 1e-9);
    // The five seconds start as the low tone starts, partway into a tick.
    EXPECT_NEAR(driver.now(),
                ticksOf(driver.machine()).after(tones.back().startSeconds, noticeTicks), 1e-9);
}

Program gameOverProgram(GameState& state, GamePhase& next) {
    return test::consoleProgram([&state, &next](Console& console, Canvas& canvas) {
        console.setWidth(40);
        next = showGameOver(state, console, canvas);
    });
}

TEST(GameOver, BoxAndTextsAfterTheTuneThenAKeyEndsTheGameWithoutStandings) {
    // No seats gives a player count of 0, the state in which the scan yields GameOver.
    GameState state = stateWith({}, -1);
    GamePhase next = GamePhase::GameOver;
    GameDriver driver(gameOverProgram(state, next));
    // Keys typed before the box is drawn, during the tune, do not end the screen.
    ASSERT_TRUE(driver.runUntil([](const Machine& m) { return !m.sound.tones().empty(); }));
    // The first tone comes after a pause of 0.7 s, which is there with the sound off too.
    EXPECT_NEAR(driver.now(), 0.7, 1e-9);
    driver.type("x");
    driver.press(Key::Esc);
    // Reaching a key wait at all shows that the two early keys were thrown away. Had they been
    // kept, one of them would have ended the screen.
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_NEAR(driver.now(), 0.7 + 3.375, 1e-9);
    EXPECT_EQ(test::frequencies(driver),
              (std::vector<double>{1568, 1568, 1319, 1760, 1568, 1319, 1397, 1175, 1047}));

    const std::vector<std::string> rows{
        "╔══════════════════════════════════════╗", "║                                      ║",
        "║ ECCEZIONALE ! SIETE TUTTI IN ROSSO !!║", "║                                      ║",
        "╚══════════════════════════════════════╝",
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(driver.row(5 + i), rows[i]);
    }
    EXPECT_EQ(driver.row(10), std::string(40, ' '));
    EXPECT_EQ(driver.row(13), " Questa volta vi e' andata male , eh ?! ");
    EXPECT_EQ(driver.row(14), " Non vi posso dire di darvi all'ippica, ");
    EXPECT_EQ(driver.row(15), " e allora:DATEVI ALL'EPICA !!!          ");
    // Row 15 is left out because it holds a stretch in other colours, and row 25 because it keeps
    // 7 on 0. Both are checked below.
    for (int row = 1; row <= 24; ++row) {
        if (row != 15) {
            EXPECT_TRUE(colorsAt(driver, row, 1, 40, 8, 2));
        }
    }
    EXPECT_TRUE(colorsAt(driver, 15, 1, 10, 8, 2));
    // The stretch is one cell longer than the 20 characters of the phrase, so the blank after it
    // has these colours as well.
    EXPECT_TRUE(colorsAt(driver, 15, 11, 21, 30, 12));
    EXPECT_TRUE(colorsAt(driver, 15, 32, 9, 8, 2));
    EXPECT_TRUE(colorsAt(driver, 25, 1, 40, 7, 0));
    EXPECT_EQ(driver.machine().display.cursor.row, 16);

    // A function key ends the screen just as the space does in the next test.
    driver.press(Key::F1);
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(next, GamePhase::EndOfGame);
    EXPECT_TRUE(state.skipStandings);
    EXPECT_EQ(driver.machine().display.text.width, 80);
    // Row 7 held the middle of the box, so a blank row shows that the change to 80 columns left
    // nothing of it.
    EXPECT_EQ(driver.row(7), std::string(80, ' '));
}

TEST(GameOver, WithSoundOffTheBoxFollowsThePauseAtOnce) {
    GameState state = stateWith({});
    GamePhase next = GamePhase::GameOver;
    GameDriver driver(gameOverProgram(state, next));
    ASSERT_TRUE(driver.runUntilKeyWait());
    // Without the tune its 3.375 s drop out and the pause alone remains.
    EXPECT_NEAR(driver.now(), 0.7, 1e-9);
    EXPECT_TRUE(driver.machine().sound.tones().empty());
    EXPECT_EQ(driver.textAt(15, 11, 20), "DATEVI ALL'EPICA !!!");
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(next, GamePhase::EndOfGame);
}

}  // namespace
}  // namespace brivantelo
