// The betting screen, run as its own phase on the headless machine with prepared players.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "betting/betting.h"
#include "testing/screen_checks.h"

namespace brivantelo {
namespace {

using test::beepCount;
using test::cellAt;
using test::colorsAt;
using test::cursorOf;

std::string horseQuestion(const std::string& name) {
    return "    " + name + ",su che cavallo punti (batti il numero)? ";
}

std::string stakeQuestion(const std::string& name, const std::string& horseName) {
    return "    " + name + ",quanto punti su " + horseName + "? ";
}

class Betting : public testing::Test {
  protected:
    void start(const std::vector<std::pair<std::string, float>>& players) {
        state.playerCount = static_cast<float>(players.size());
        for (std::size_t i = 0; i < players.size(); ++i) {
            state.players[i].name = players[i].first;
            state.players[i].cash = players[i].second;
        }
        driver = std::make_unique<GameDriver>([this](Machine& machine) {
            Console console(machine);
            Canvas canvas(machine);
            try {
                next = placeBets(state, console, canvas);
            } catch (const GameEnded&) {
                ended = true;
            }
        });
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

    // The question on `row` reads `question` and nothing follows it: blank on background 1.
    testing::AssertionResult askedAgain(int row, const std::string& question) {
        const int length = static_cast<int>(question.size());
        if (driver->textAt(row, 1, length) != question) {
            return testing::AssertionFailure()
                   << "row " << row << " does not read \"" << question << "\"\n"
                   << driver->screenDump();
        }
        if (auto colors = colorsAt(*driver, row, 1, length, 14, 13); !colors) {
            return colors;
        }
        if (auto rest = blankRows(row, length + 1, row); !rest) {
            return rest;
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
            if (auto colors = colorsAt(*driver, row, first, 81 - first, 14, 1); !colors) {
                return colors;
            }
        }
        return testing::AssertionSuccess();
    }

    GameState state;
    std::optional<GamePhase> next;
    bool ended = false;
    std::unique_ptr<GameDriver> driver;
};

TEST_F(Betting, ShowsCashHorsesAndTheFirstQuestion) {
    start({{"Ugo", 500}, {"Alberto", 1234}, {"Lia", 30}});

    EXPECT_EQ(driver->textAt(2, 1, 10), "Ugo $ 500 ");
    EXPECT_EQ(driver->textAt(2, 22, 15), "Alberto $ 1234 ");
    EXPECT_EQ(driver->textAt(2, 44, 9), "Lia $ 30 ");
    EXPECT_TRUE(colorsAt(*driver, 2, 1, 52, 10, 4));
    EXPECT_EQ(cellAt(*driver, 2, 53).background, 1);

    EXPECT_EQ(driver->textAt(7, 22, 31), "-------- LISTA CAVALLI --------");
    EXPECT_TRUE(colorsAt(*driver, 7, 22, 31, 14, 4));
    const std::vector<std::string> horses{" 1 .  Furia d' oro  ", " 2 .  Turbine       ",
                                          " 3 .  Catorcione    ", " 4 .  Speedy Gonzale",
                                          " 5 .  Turbo Diesel  "};
    for (int horse = 1; horse <= 5; ++horse) {
        EXPECT_EQ(driver->textAt(horse + 8, 28, 20), horses[horse - 1]);
        EXPECT_TRUE(colorsAt(*driver, horse + 8, 28, 20, 10, 6));
        EXPECT_EQ(cellAt(*driver, horse + 8, 48).background, 1);
    }
    EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
    EXPECT_EQ(cursorOf(*driver).column, 3 + 46);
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

    EXPECT_FALSE(ended);
    EXPECT_EQ(next, GamePhase::Race);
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
    EXPECT_TRUE(colorsAt(*driver, 20, 1, 44, 14, 13));
    EXPECT_TRUE(blankRows(20, 45, 24));
    EXPECT_EQ(cursorOf(*driver).row, 21);
}

// A refused answer beeps, is wiped and is asked for again on its own row, as often as needed.
TEST_F(Betting, RefusedAnswersAreWipedAndAskedAgain) {
    start({{"Ugo", 500}});
    const std::vector<std::string> refusedHorses{"6",  "4.5", "-3",        "",   "   ", "abc",
                                                 "99", "0a",  "123456789", " 7", "2 3"};
    for (const std::string& typed : refusedHorses) {
        SCOPED_TRACE("horse answer \"" + typed + "\"");
        const std::size_t beeps = beepCount(*driver);
        answer({typed});
        EXPECT_EQ(beepCount(*driver), beeps + 1);
        EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
        EXPECT_TRUE(blankRows(18, 1, 24));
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
        EXPECT_TRUE(blankRows(19, 1, 24));
    }
    EXPECT_TRUE(rowStartsWith(17, horseQuestion("Ugo") + "2"));
    answer({"0500"});
    ASSERT_TRUE(driver->runUntilFinished());
    EXPECT_EQ(state.players[0].stake, 500);
    EXPECT_EQ(state.players[0].cash, 0);
}

// Answers that wrap onto further rows, or that the line editor turns down with "Redo from
// start", are wiped from every row they reached.
TEST_F(Betting, RefusedAnswersOverSeveralRowsAreWipedWhole) {
    start({{"Ugo", 500}, {"Lia", 500}});
    answer({std::string(200, '1')});
    EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
    EXPECT_TRUE(blankRows(18, 1, 24));

    answer({"1,2"});
    EXPECT_EQ(driver->textAt(18, 1, 15), "Redo from start");
    answer({"7"});
    EXPECT_TRUE(askedAgain(17, horseQuestion("Ugo")));
    EXPECT_TRUE(blankRows(18, 1, 24));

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
        state = GameState{};
        ended = false;
        next.reset();
        start({{"Ugo", 500}, {"Lia", 300}, {"Bea", 1000}});
        answer(c.answers);
        ASSERT_TRUE(driver->runUntilFinished());
        EXPECT_TRUE(ended);
        EXPECT_FALSE(next.has_value());
        EXPECT_EQ(state.players[0].cash, 500);
        EXPECT_EQ(state.players[1].cash, 300);
        EXPECT_EQ(state.players[2].cash, 1000);
        EXPECT_EQ(state.skipStandings, 0);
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
    EXPECT_EQ(next, GamePhase::Race);
    EXPECT_EQ(driver->textAt(1, 66, 10), "Teo $ 500 ");
    EXPECT_EQ(driver->textAt(6, 22, 31), "-------- LISTA CAVALLI --------");
    EXPECT_TRUE(rowStartsWith(16, horseQuestion("Ugo") + "1"));
    EXPECT_TRUE(rowStartsWith(23, stakeQuestion("Teo", "Speedy Gonzale") + "40"));
    EXPECT_EQ(driver->row(24), std::string(80, ' '));
    EXPECT_EQ(state.players[3].cash, 460);
}

// An answer that scrolls the screen is asked for again on the row where its question now
// stands, so the screen moves up no further than an accepted answer would move it.
TEST_F(Betting, ARefusedAnswerThatScrolledIsAskedAgainWhereItStands) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, float>> players;
        std::vector<std::string> before;
        std::string refused;
        int shift;
    };
    const std::vector<Case> cases{
        {"fourth stake of four",
         {{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}, {"Teo", 500}},
         {"1", "2", "3", "4", "10", "20", "30"},
         "9999",
         1},
        {"a long third stake of three",
         {{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}},
         {"1", "2", "3", "10", "20"},
         std::string(255, '9'),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = GameState{};
        start(c.players);
        answer(c.before);
        const int count = static_cast<int>(c.players.size());
        const std::string& last = c.players.back().first;
        // Every player backed the horse of his own number.
        const std::vector<std::string> horseNames{"Furia d' oro  ", "Turbine       ",
                                                  "Catorcione    ", "Speedy Gonzale"};
        const std::string question = stakeQuestion(last, horseNames[count - 1]);
        const int row = 16 + 2 * count - c.shift;
        const std::size_t beeps = beepCount(*driver);
        answer({c.refused});
        EXPECT_EQ(beepCount(*driver), beeps + 1);
        EXPECT_TRUE(askedAgain(row, question));
        EXPECT_EQ(driver->textAt(7 - c.shift, 22, 31), "-------- LISTA CAVALLI --------");
        for (int r = row + 1; r <= 24; ++r) {
            EXPECT_EQ(driver->row(r), std::string(80, ' ')) << "row " << r;
        }
        answer({"7"});
        ASSERT_TRUE(driver->runUntilFinished());
        EXPECT_EQ(driver->textAt(7 - c.shift, 22, 31), "-------- LISTA CAVALLI --------");
        EXPECT_TRUE(rowStartsWith(row, question + "7"));
        EXPECT_EQ(state.players[count - 1].cash, 493);
    }
}

}  // namespace
}  // namespace brivantelo
