// Registration driven through the program: the number of players and every name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "betting/betting.h"
#include "console/pc_colors.h"
#include "testing/phase_program.h"
#include "testing/screen_checks.h"

namespace brivantelo {
namespace {

using test::beepCount;
using test::cellAt;
using test::colorsAt;
using test::cursorOf;
using test::PhaseOutcome;
using test::phaseProgram;

// Twenty-four cells with the editor's "? ", so a question starting at column 14 ends at 37 and the
// answer begins at column 38.
const std::string countQuestion = "Quanti giocatori (1-4)? ";
const std::string longNameMessage = "Per favore,batti nomi con meno di 8 lettere.";

// The two blanks before the number are the prompt's own last blank and the one printed ahead of a
// number. The whole takes 21 + 3 + 2 = 26 cells, so from column 10 the name is typed at column 36.
std::string namePrompt(int number) {
    return "COME TI CHIAMI GIOC.  " + std::to_string(number) + " ? ";
}

// Checks from the column through column 80, hence 81 - column cells.
testing::AssertionResult rowBlankFrom(const GameDriver& driver, int row, int column) {
    const std::string rest = driver.textAt(row, column, 81 - column);
    if (rest.find_first_not_of(' ') != std::string::npos) {
        return testing::AssertionFailure()
               << "row " << row << " from column " << column << ": \"" << rest << "\"\n"
               << driver.screenDump();
    }
    // Blank characters are not enough: wiped cells must also be back in the registration colours,
    // so blanks printed in the message's yellow on red would fail.
    return colorsAt(driver, row, column, 81 - column, LightGreen, Brown);
}

// Starts each test at the count question and chains the three phases, so a test can type its way
// from the first question to the betting screen.
class Registration : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(driver.runUntilTextAt(10, 14, countQuestion)); }

    // Returns at the next wait for a key, by which time anything shown only for a while is gone. A
    // failed assertion leaves this helper only, not the test that called it.
    void answer(const std::string& text) {
        driver.type(text + "\n");
        ASSERT_TRUE(driver.runUntilKeyWait());
    }

    // Declared before the driver, whose program works on both state and outcome: members are built
    // in this order and destroyed in reverse.
    GameState state;
    PhaseOutcome outcome;
    // Registration, then the betting screen it leads to.
    GameDriver driver{phaseProgram(state,
                                   {{GamePhase::PlayerCount, askPlayerCount},
                                    {GamePhase::PlayerNames, askPlayerNames},
                                    {GamePhase::Betting, placeBets}},
                                   outcome)};
};

TEST_F(Registration, TheQuestionStandsInItsColours) {
    EXPECT_TRUE(colorsAt(driver, 10, 14, 24, LightGreen, Brown));
    // The corner is brown because the colours are set before the screen is cleared.
    EXPECT_EQ(cellAt(driver, 1, 1).background, Brown);
    EXPECT_EQ(cursorOf(driver).row, 10);
    EXPECT_EQ(cursorOf(driver).column, 38);
}

// A refused number beeps and asks again on a cleared screen.
TEST_F(Registration, RefusedNumbersOfPlayersAskAgain) {
    // Each must fail either checkNumericAnswer or the range test after it; both ways beep once and
    // return to the same phase. Nine zeros are refused here, though "000" ends the game.
    const std::vector<std::string> refused{"5",  "9",   "",   "   ",       "abc",
                                           "-1", "4.5", "2a", "123456789", "000000000"};
    for (const std::string& typed : refused) {
        SCOPED_TRACE("answer \"" + typed + "\"");
        const std::size_t beeps = beepCount(driver);
        answer(typed);
        EXPECT_EQ(beepCount(driver), beeps + 1);
        EXPECT_EQ(driver.textAt(10, 14, 24), countQuestion);
        EXPECT_TRUE(rowBlankFrom(driver, 10, 38));
        EXPECT_TRUE(rowBlankFrom(driver, 11, 1));
        EXPECT_EQ(cursorOf(driver).row, 10);
        EXPECT_EQ(cursorOf(driver).column, 38);
    }
    answer("2");
    EXPECT_EQ(driver.textAt(12, 10, 26), namePrompt(1));
}

TEST_F(Registration, LeadingZerosAreAcceptedAndFourPlayersAreAsked) {
    answer("04");
    const std::vector<std::string> names{"Ugo", "Lia", "Ugo", "Bea"};
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE("player " + std::to_string(number));
        EXPECT_EQ(driver.textAt(11 + number, 10, 26), namePrompt(number));
        EXPECT_TRUE(colorsAt(driver, 11 + number, 10, 26, LightGreen, Brown));
        EXPECT_EQ(cursorOf(driver).row, 11 + number);
        EXPECT_EQ(cursorOf(driver).column, 36);
        answer(names[number - 1]);
        // The fourth name leads straight on to the betting phase, so only the first three rows are
        // checked after their answers.
        if (number < 4) {
            EXPECT_EQ(driver.textAt(11 + number, 36, 4), names[number - 1] + " ");
        }
    }
    // Two players may share a name.
    ASSERT_TRUE(driver.runUntilTextAt(7, 22, "-------- LISTA CAVALLI --------"));
    EXPECT_EQ(driver.textAt(2, 1, 10), "Ugo $ 500 ");
    EXPECT_EQ(driver.textAt(2, 22, 10), "Lia $ 500 ");
    EXPECT_EQ(driver.textAt(2, 44, 10), "Ugo $ 500 ");
    EXPECT_EQ(driver.textAt(2, 66, 10), "Bea $ 500 ");
}

// A front end is told what each question wants typed: the number of players, a name, then a
// horse's number.
TEST_F(Registration, EachQuestionSaysWhetherItWantsANumberOrAName) {
    EXPECT_EQ(driver.machine().lineAsked, Answer::Number);
    answer("1");
    EXPECT_EQ(driver.machine().lineAsked, Answer::Text);
    answer("Ada");
    EXPECT_EQ(driver.machine().lineAsked, Answer::Number);
}

// Seven letters is the longest name taken; the eight of "Gianluca" in the next test are the first
// length refused.
TEST_F(Registration, ANameOfSevenLettersIsAccepted) {
    answer("2");
    answer("Alberto");
    EXPECT_EQ(driver.textAt(12, 36, 8), "Alberto ");
    EXPECT_EQ(driver.textAt(13, 10, 26), namePrompt(2));
    EXPECT_EQ(beepCount(driver), 0u);
}

TEST_F(Registration, ALongNameBringsTheMessageThenTheSameQuestion) {
    answer("2");
    // Typed without answer(), which would run on past the message to the next key wait.
    driver.type("Gianluca\n");
    ASSERT_TRUE(driver.runUntilTextAt(21, 18, longNameMessage));
    const double shownAt = driver.now();
    EXPECT_EQ(beepCount(driver), 1u);
    EXPECT_TRUE(colorsAt(driver, 21, 18, 44, Yellow, Red));

    ASSERT_TRUE(driver.runUntilKeyWait());
    // The pause lasts 2 seconds; the bounds leave room on both sides of it.
    EXPECT_GE(driver.now() - shownAt, 1.5);
    EXPECT_LE(driver.now() - shownAt, 3.0);
    EXPECT_TRUE(rowBlankFrom(driver, 21, 1));
    EXPECT_EQ(state.players[0].name, "");
    EXPECT_EQ(driver.textAt(12, 10, 26), namePrompt(1));
    EXPECT_TRUE(rowBlankFrom(driver, 12, 36));
    EXPECT_EQ(cursorOf(driver).row, 12);
    EXPECT_EQ(cursorOf(driver).column, 36);

    answer("Luca");
    // The fifth cell held the "l" of "Gianluca", so the blank there shows that the refused name
    // was wiped.
    EXPECT_EQ(driver.textAt(12, 36, 5), "Luca ");
    EXPECT_EQ(driver.textAt(13, 10, 26), namePrompt(2));
}

TEST_F(Registration, AnEmptyNameIsAskedAgainOnTheSameRow) {
    answer("1");
    // The refusal beeps whatever the sound switch says.
    state.soundOn = 0;
    // askPlayerNames itself looks only for an empty string, so the five blanks are refused as
    // empty only if the line editor drops them.
    for (const std::string& typed : {std::string(), std::string("     ")}) {
        const std::size_t beeps = beepCount(driver);
        answer(typed);
        EXPECT_EQ(beepCount(driver), beeps + 1);
        EXPECT_EQ(driver.textAt(12, 10, 26), namePrompt(1));
        EXPECT_TRUE(rowBlankFrom(driver, 12, 36));
        EXPECT_TRUE(rowBlankFrom(driver, 13, 1));
        EXPECT_EQ(cursorOf(driver).row, 12);
        EXPECT_EQ(cursorOf(driver).column, 36);
    }
}

// A name long enough to wrap onto the next rows: its blanks run on over all of them.
TEST_F(Registration, AWrappedLongNameIsWipedWhole) {
    answer("2");
    // From column 36 the name fills 45 cells of row 12, 80 of row 13 and 5 of row 14.
    driver.type(std::string(130, 'x') + "\n");
    ASSERT_TRUE(driver.runUntilTextAt(21, 18, longNameMessage));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_TRUE(rowBlankFrom(driver, 12, 36));
    for (int row = 13; row <= 24; ++row) {
        EXPECT_TRUE(rowBlankFrom(driver, row, 1));
    }
    answer("Ugo");
    EXPECT_EQ(driver.textAt(13, 10, 26), namePrompt(2));
}

// The line editor refuses a comma itself, and the empty name after it is refused too: the
// name typed next is the one registered.
TEST_F(Registration, ANameAfterARedoAndARefusalIsRegistered) {
    answer("1");
    answer("Ugo,Lia");
    answer("");
    EXPECT_EQ(state.players[0].name, "");
    answer("Bea");
    ASSERT_TRUE(driver.runUntilTextAt(7, 22, "-------- LISTA CAVALLI --------"));
    EXPECT_EQ(driver.textAt(2, 1, 10), "Bea $ 500 ");
    EXPECT_EQ(state.players[0].name, "Bea");
}

// Zero at the number of players ends the game before it starts, with no standings.
TEST(PlayerCount, ZeroEndsTheGameWithStandingsSkipped) {
    GameState state;
    PhaseOutcome outcome;
    GameDriver driver(phaseProgram(state, askPlayerCount, outcome));
    ASSERT_TRUE(driver.runUntilKeyWait());
    driver.type("000\n");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_TRUE(outcome.gameEnded);
    // askPlayerCount sets the flag back to false once checkNumericAnswer returns, so finding it
    // true shows that the zero ended the game from inside that call.
    EXPECT_TRUE(state.skipStandings);
    EXPECT_EQ(state.answerLength, 3);
}

TEST(PlayerCount, AValidAnswerSetsTheCountAndClearsEveryName) {
    GameState state;
    for (Player& player : state.players) {
        player.name = "Vecchio";
    }
    PhaseOutcome outcome;
    GameDriver driver(phaseProgram(state, askPlayerCount, outcome));
    ASSERT_TRUE(driver.runUntilKeyWait());
    driver.type("3\n");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(outcome.next, GamePhase::PlayerNames);
    EXPECT_EQ(state.playerCount, 3);
    EXPECT_FALSE(state.skipStandings);
    // Every slot is cleared, including those beyond the three players asked for.
    for (const Player& player : state.players) {
        EXPECT_EQ(player.name, "");
    }
    // The first name prompt sets only its column, so its row depends on where this phase leaves
    // the cursor: the answer's line end goes to row 11 and one more to row 12.
    EXPECT_EQ(driver.machine().display.cursor.row, 12);
    EXPECT_EQ(driver.machine().display.cursor.column, 1);
}

}  // namespace
}  // namespace brivantelo
