// The betting screen, run as its own phase on the headless machine with prepared players.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "betting/betting.h"
#include "console/pc_colors.h"
#include "testing/betting_texts.h"
#include "testing/phase_program.h"
#include "testing/screen_checks.h"

namespace brivantelo {
namespace {

using test::beepCount;
using test::cellAt;
using test::colorsAt;
using test::cursorOf;
using test::fullRow;
using test::horseQuestion;
using test::PhaseOutcome;
using test::phaseProgram;
using test::stakeQuestion;

class Betting : public testing::Test {
  protected:
    // A fresh betting phase for `players` (name and cash), run until it asks the first horse.
    void start(const std::vector<std::pair<std::string, float>>& players) {
        driver.reset();
        state = GameState{};
        outcome = PhaseOutcome{};
        state.playerCount = static_cast<float>(players.size());
        for (std::size_t i = 0; i < players.size(); ++i) {
            state.players[i].name = players[i].first;
            state.players[i].cash = players[i].second;
        }
        driver = std::make_unique<GameDriver>(phaseProgram(state, placeBets, outcome));
        ASSERT_TRUE(driver->runUntilKeyWait());
    }

    // Types the answers and lets the phase run until it asks again or ends.
    void answer(const std::vector<std::string>& answers) {
        for (const std::string& text : answers) {
            ASSERT_FALSE(driver->finished()) << "no question for \"" << text << "\"";
            driver->type(text + "\n");
            // The phase ends after its last answer: that is no failure here.
            const auto asked = driver->runUntil(
                [this](const Machine& machine) {
                    return driver->waitingForKey() && machine.keyboard.empty();
                },
                60);
            ASSERT_TRUE(asked || driver->finished()) << asked.message();
        }
    }

    // The question on `row` reads `question` in its colours, and the cursor waits after it.
    testing::AssertionResult askedAgain(int row, const std::string& question) {
        const int length = static_cast<int>(question.size());
        if (driver->textAt(row, 1, length) != question) {
            return testing::AssertionFailure()
                   << "row " << row << " does not read \"" << question << "\"\n"
                   << driver->screenDump();
        }
        if (auto colors = colorsAt(*driver, row, 1, length, Yellow, LightMagenta); !colors) {
            return colors;
        }
        const Cursor cursor = cursorOf(*driver);
        if (cursor.row != row || cursor.column != length + 1) {
            return testing::AssertionFailure()
                   << "cursor at row " << cursor.row << ", column " << cursor.column << "\n"
                   << driver->screenDump();
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult rowStartsWith(int row, const std::string& text) {
        const std::string shown = driver->textAt(row, 1, static_cast<int>(text.size()));
        if (shown == text) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "row " << row << " begins \"" << shown << "\", not \"" << text << "\"\n"
               << driver->screenDump();
    }

    // Rows `from`..`to` are blank on background 1 from `column` on (whole rows after the first).
    testing::AssertionResult blankRows(int from, int column, int to) {
        for (int row = from; row <= to; ++row) {
            const int first = row == from ? column : 1;
            const std::string rest = driver->textAt(row, first, 81 - first);
            if (rest.find_first_not_of(' ') != std::string::npos) {
                return testing::AssertionFailure()
                       << "row " << row << " from column " << first << ": \"" << rest << "\"\n"
                       << driver->screenDump();
            }
            if (auto colors = colorsAt(*driver, row, first, 81 - first, Yellow, Blue); !colors) {
                return colors;
            }
        }
        return testing::AssertionSuccess();
    }

    GameState state;
    PhaseOutcome outcome;
    std::unique_ptr<GameDriver> driver;
};

TEST_F(Betting, ShowsCashHorsesAndTheFirstQuestion) {
    start({{"Ugo", 500}, {"Alberto", 1234}, {"Lia", 30}});

    EXPECT_EQ(driver->textAt(2, 1, 10), "Ugo $ 500 ");
    EXPECT_EQ(driver->textAt(2, 22, 15), "Alberto $ 1234 ");
    EXPECT_EQ(driver->textAt(2, 44, 9), "Lia $ 30 ");
    EXPECT_TRUE(colorsAt(*driver, 2, 1, 52, LightGreen, Red));
    EXPECT_EQ(cellAt(*driver, 2, 53).background, Blue);

    EXPECT_EQ(driver->textAt(7, 22, 31), "-------- LISTA CAVALLI --------");
    EXPECT_TRUE(colorsAt(*driver, 7, 22, 31, Yellow, Red));
    const std::vector<std::string> horses{" 1 .  Furia d' oro  ", " 2 .  Turbine       ",
                                          " 3 .  Catorcione    ", " 4 .  Speedy Gonzale",
                                          " 5 .  Turbo Diesel  "};
    for (int horse = 1; horse <= 5; ++horse) {
        EXPECT_EQ(driver->textAt(horse + 8, 28, 20), horses[horse - 1]);
        EXPECT_TRUE(colorsAt(*driver, horse + 8, 28, 20, LightGreen, Brown));
        EXPECT_EQ(cellAt(*driver, horse + 8, 48).background, Blue);
    }
    EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
    EXPECT_EQ(cursorOf(*driver).column, 3 + 46);
    EXPECT_TRUE(blankRows(17, 49, 17));
    EXPECT_TRUE(blankRows(1, 1, 1));
    EXPECT_TRUE(blankRows(18, 1, 24));
}

TEST_F(Betting, ARoundOfBetsTakesEveryStakeAtTheEnd) {
    start({{"Ugo", 500}, {"Lia", 1234}});
    answer({"3", "005"});
    EXPECT_TRUE(askedAgain(19, stakeQuestion("Ugo", "Catorcione    ")));
    answer({"100"});
    EXPECT_TRUE(askedAgain(20, stakeQuestion("Lia", "Turbo Diesel  ")));
    EXPECT_EQ(state.players[0].cash, 500);
    // The whole cash is a valid stake.
    answer({"1234"});
    ASSERT_TRUE(driver->runUntilFinished());

    EXPECT_FALSE(outcome.gameEnded);
    EXPECT_EQ(outcome.next, GamePhase::Race);
    EXPECT_EQ(state.players[0].horse, 3);
    EXPECT_EQ(state.players[0].horseName, "Catorcione    ");
    EXPECT_EQ(state.players[0].stake, 100);
    EXPECT_EQ(state.players[0].cash, 400);
    EXPECT_EQ(state.players[1].horse, 5);
    EXPECT_EQ(state.players[1].horseName, "Turbo Diesel  ");
    EXPECT_EQ(state.players[1].stake, 1234);
    EXPECT_EQ(state.players[1].cash, 0);

    EXPECT_TRUE(rowStartsWith(17, horseQuestion("Ugo") + "3"));
    EXPECT_TRUE(rowStartsWith(18, horseQuestion("Lia") + "005"));
    EXPECT_TRUE(rowStartsWith(19, stakeQuestion("Ugo", "Catorcione    ") + "100"));
    EXPECT_TRUE(rowStartsWith(20, stakeQuestion("Lia", "Turbo Diesel  ") + "1234"));
    EXPECT_TRUE(colorsAt(*driver, 20, 1, 44, Yellow, LightMagenta));
    EXPECT_TRUE(blankRows(20, 45, 24));
    EXPECT_EQ(cursorOf(*driver).row, 21);
}

// A refused answer beeps, as many blanks as the answer has characters go over it, and the
// question is asked again on its own row, as often as needed. Blanks typed around an answer
// are no part of it: what they pushed beyond its length stays.
TEST_F(Betting, RefusedAnswersAreWipedAndAskedAgain) {
    start({{"Ugo", 500}});
    // The refusal beeps whatever the sound switch says.
    state.soundOn = 0;
    const std::string question = horseQuestion("Ugo");
    const int answerColumn = static_cast<int>(question.size()) + 1;
    struct Refused {
        std::string typed;
        int length;            // of the answer the line editor gives
        std::string leftOver;  // what the row shows after the question
    };
    // The ones that leave something come last, since the next answer is typed over it.
    const std::vector<Refused> refusedHorses{
        {"6", 1, ""},   {"4.5", 3, ""}, {"-3", 2, ""},   {"", 0, ""},
        {"abc", 3, ""}, {"99", 2, ""},  {"0a", 2, ""},   {"123456789", 9, ""},
        {"2 3", 3, ""}, {"   ", 0, ""}, {" 7", 1, " 7"},
    };
    for (const Refused& refused : refusedHorses) {
        SCOPED_TRACE("horse answer \"" + refused.typed + "\"");
        const std::size_t beeps = beepCount(*driver);
        answer({refused.typed});
        EXPECT_EQ(beepCount(*driver), beeps + 1);
        EXPECT_TRUE(askedAgain(17, question));
        EXPECT_EQ(driver->row(17), fullRow(question + refused.leftOver));
        EXPECT_TRUE(colorsAt(*driver, 17, answerColumn, refused.length, Yellow, Blue));
        EXPECT_TRUE(blankRows(18, 1, 24));
        EXPECT_EQ(state.players[0].horse, 0);
    }
    answer({"2"});
    const std::vector<std::string> refusedStakes{"501", "",    "123456789", "-3",
                                                 "1.5", "5 0", "99999999"};
    for (const std::string& typed : refusedStakes) {
        SCOPED_TRACE("stake answer \"" + typed + "\"");
        const std::size_t beeps = beepCount(*driver);
        answer({typed});
        EXPECT_EQ(beepCount(*driver), beeps + 1);
        EXPECT_TRUE(askedAgain(18, stakeQuestion("Ugo", "Turbine       ")));
        EXPECT_TRUE(blankRows(18, 41, 24));
        EXPECT_EQ(state.players[0].stake, 0);
    }
    EXPECT_TRUE(rowStartsWith(17, question + "2"));
    answer({"0500"});
    ASSERT_TRUE(driver->runUntilFinished());
    EXPECT_EQ(state.players[0].stake, 500);
    EXPECT_EQ(state.players[0].cash, 0);
}

// The blanks of a long answer run on over every row its echo wrapped onto.
TEST_F(Betting, ARefusedAnswerOverSeveralRowsIsWipedWhole) {
    start({{"Ugo", 500}, {"Lia", 500}});
    answer({std::string(200, '1')});
    EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
    EXPECT_TRUE(blankRows(17, 49, 24));
    answer({"1", "1"});
    EXPECT_TRUE(askedAgain(19, stakeQuestion("Ugo", "Furia d' oro  ")));
}

TEST_F(Betting, ZeroAtAnyQuestionEndsTheGameWithCashUntouched) {
    struct Case {
        const char* where;
        std::vector<std::string> answers;
        int nextRow;  // the row of the question that must not be asked
    };
    const std::vector<Case> cases{
        {"first horse", {"0"}, 18},
        {"third horse", {"1", "2", "00"}, 20},
        {"second stake", {"1", "2", "3", "100", "0"}, 22},
        {"third stake", {"1", "1", "1", "500", "300", "00000000"}, 0},
        {"after refusals", {"6", "1", "2", "3", "9999", "0"}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        start({{"Ugo", 500}, {"Lia", 300}, {"Bea", 1000}});
        answer(c.answers);
        ASSERT_TRUE(driver->runUntilFinished());
        EXPECT_TRUE(outcome.gameEnded);
        EXPECT_EQ(state.players[0].cash, 500);
        EXPECT_EQ(state.players[1].cash, 300);
        EXPECT_EQ(state.players[2].cash, 1000);
        EXPECT_FALSE(state.skipStandings);
        if (c.nextRow != 0) {
            EXPECT_TRUE(blankRows(c.nextRow, 1, 24));
        }
    }
}

TEST_F(Betting, FourPlayersScrollTheScreenAfterTheLastStake) {
    start({{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}, {"Teo", 500}});
    answer({"1", "2", "3", "4", "10", "20", "30"});
    EXPECT_TRUE(askedAgain(24, stakeQuestion("Teo", "Speedy Gonzale")));
    answer({"40"});
    ASSERT_TRUE(driver->runUntilFinished());
    EXPECT_EQ(outcome.next, GamePhase::Race);
    EXPECT_EQ(driver->textAt(1, 66, 10), "Teo $ 500 ");
    EXPECT_EQ(driver->textAt(6, 22, 31), "-------- LISTA CAVALLI --------");
    EXPECT_TRUE(rowStartsWith(16, horseQuestion("Ugo") + "1"));
    EXPECT_TRUE(rowStartsWith(23, stakeQuestion("Teo", "Speedy Gonzale") + "40"));
    EXPECT_EQ(driver->row(24), std::string(80, ' '));
    EXPECT_EQ(state.players[3].cash, 460);
}

// The fourth stake of four stands on row 24: its refused answer's line end moves the screen
// up, and the question is asked again where it now stands, on row 23.
// The fourth stake of four stands on row 24, and its line end scrolls the screen: the refusal
// wipes the fresh row 24 and asks again there, the refused question staying visible on row
// 23, and every further refusal moves the screen up one more row.
TEST_F(Betting, TheRefusedFourthStakeOfFourIsAskedAgainOnRow24) {
    start({{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}, {"Teo", 500}});
    answer({"1", "2", "3", "4", "10", "20", "30"});
    const std::string question = stakeQuestion("Teo", "Speedy Gonzale");
    int titleRow = 7;
    for (const std::string refused : {"9999", "501", ""}) {
        SCOPED_TRACE("stake answer \"" + refused + "\"");
        const std::size_t beeps = beepCount(*driver);
        answer({refused});
        --titleRow;
        EXPECT_EQ(beepCount(*driver), beeps + 1);
        EXPECT_TRUE(rowStartsWith(23, question + refused));
        EXPECT_TRUE(askedAgain(24, question));
        EXPECT_EQ(driver->textAt(titleRow, 22, 31), "-------- LISTA CAVALLI --------");
    }
    answer({"7"});
    ASSERT_TRUE(driver->runUntilFinished());
    EXPECT_EQ(driver->textAt(titleRow - 1, 22, 31), "-------- LISTA CAVALLI --------");
    EXPECT_TRUE(rowStartsWith(23, question + "7"));
    EXPECT_EQ(state.players[3].stake, 7);
    EXPECT_EQ(state.players[3].cash, 493);
}

}  // namespace
}  // namespace brivantelo
