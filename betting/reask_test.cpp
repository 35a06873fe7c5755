// Where a refused name, horse or stake is asked again: always on the question's own row as
// first laid out (row 11 + i for a name, 16 + I for a horse, 16 + N + I for a stake), even
// when a "Redo from start" has pushed the later questions down. Each case types its answers
// and compares whole rows of what the screen then shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "betting/betting.h"
#include "testing/betting_texts.h"
#include "testing/phase_program.h"
#include "testing/screen_checks.h"

namespace brivantelo {
namespace {

using test::beepCount;
using test::cursorOf;
using test::fullRow;
using test::horseQuestion;
using test::PhaseOutcome;
using test::phaseProgram;
using test::stakeQuestion;

const std::string blankRow = fullRow("");

struct ShownRow {
    int number;
    std::string text;
};

struct Case {
    const char* what;
    // Prepared players, for a case that starts at the bets; none for one that starts at the
    // number of players.
    std::vector<std::pair<std::string, float>> players;
    // Typed one by one, each once the program waits for it.
    std::vector<std::string> answers;
    std::vector<ShownRow> rows;
    Cursor cursor;
    std::size_t beeps;
};

Program programFor(const Case& c, GameState& state, PhaseOutcome& outcome) {
    if (c.players.empty()) {
        return phaseProgram(state,
                            {{GamePhase::PlayerCount, askPlayerCount},
                             {GamePhase::PlayerNames, askPlayerNames},
                             {GamePhase::Betting, placeBets}},
                            outcome);
    }
    state.playerCount = static_cast<float>(c.players.size());
    for (std::size_t i = 0; i < c.players.size(); ++i) {
        state.players[i].name = c.players[i].first;
        state.players[i].cash = c.players[i].second;
    }
    return phaseProgram(state, placeBets, outcome);
}

TEST(ReaskRows, RefusedAnswersAreAskedAgainOnTheirFirstRow) {
    const std::string ugoHorse = horseQuestion("Ugo");
    const std::string ugoStake = stakeQuestion("Ugo", "Furia d' oro  ");
    const std::vector<Case> cases{
        {"a long name after a Redo at the number of players",
         {},
         {"1,2", "2", "Gianluca"},
         {
             {10, fullRow("             Quanti giocatori (1-4)? 1,2")},
             {11, fullRow("Redo from start")},
             // Blanks over the refused name's length from column 36, then the prompt again
             // from column 10 over the count's question.
             {12, fullRow("Quanti giCOME TI CHIAMI GIOC.  1 ? ")},
             {13, blankRow},
             {14, fullRow("         COME TI CHIAMI GIOC.  1 ? Gianluca")},
             {21, blankRow},
         },
         {12, 36},
         1},
        // Nothing is wiped for an empty name: the refused line stays behind the prompt.
        {"an empty name after a Redo at the same name",
         {},
         {"1", "Ugo,Lia", ""},
         {
             {12, fullRow("         COME TI CHIAMI GIOC.  1 ? Ugo,Lia")},
             {13, fullRow("Redo from start")},
             {14, fullRow("? ")},
             {15, blankRow},
         },
         {12, 36},
         1},
        // One blank over the first character of the line that the Redo turned down.
        {"a refused horse after a Redo at the same horse",
         {{"Ugo", 500}},
         {"1,2", "7"},
         {
             {17, fullRow(ugoHorse + " ,2")},
             {18, fullRow("Redo from start")},
             {19, fullRow("? 7")},
             {20, blankRow},
         },
         {17, 49},
         1},
        {"a refused horse after a Redo at the horse before",
         {{"Ugo", 500}, {"Lia", 500}},
         {"1,2", "1", "6"},
         {
             {17, fullRow(ugoHorse + "1,2")},
             {18, fullRow(horseQuestion("Lia"))},
             {19, fullRow("? 1")},
             {20, fullRow(horseQuestion("Lia") + "6")},
             {21, blankRow},
         },
         {18, 49},
         1},
        {"a refused stake after a Redo at the horse",
         {{"Ugo", 500}},
         {"1,2", "1", "900"},
         {
             {17, fullRow(ugoHorse + "1,2")},
             {18, fullRow(ugoStake)},
             {19, fullRow("? 1")},
             {20, fullRow(ugoStake + "900")},
             {21, blankRow},
         },
         {18, 41},
         1},
        {"a refused second stake of two after a Redo at the first horse",
         {{"Ugo", 500}, {"Lia", 500}},
         {"1,2", "1", "2", "100", "900"},
         {
             {17, fullRow(ugoHorse + "1,2")},
             {18, fullRow("Redo from start")},
             {19, fullRow("? 1")},
             // Three blanks from column 41 in the horse question that stood there.
             {20, fullRow(stakeQuestion("Lia", "Turbine       ") + "   ro)? 2")},
             {21, fullRow(ugoStake + "100")},
             {22, fullRow(stakeQuestion("Lia", "Turbine       ") + "900")},
             {23, blankRow},
         },
         {20, 41},
         1},
        // The 255 nines and the line end scroll the screen by two rows; the 255 blanks from
        // row 22, column 41 by one more. Row 22 is then blank, and the question goes there.
        {"a long third stake of three that scrolled the screen",
         {{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}},
         {"1", "2", "3", "10", "20", std::string(255, '9')},
         {
             {1, blankRow},
             {4, fullRow("                     -------- LISTA CAVALLI --------")},
             {16, fullRow(horseQuestion("Bea") + "3")},
             {17, fullRow(ugoStake + "10")},
             {18, fullRow(stakeQuestion("Lia", "Turbine       ") + "20")},
             {19, stakeQuestion("Bea", "Catorcione    ") + std::string(40, '9')},
             {20, std::string(80, '9')},
             {21, fullRow(std::string(40, '9'))},
             {22, fullRow(stakeQuestion("Bea", "Catorcione    "))},
             {23, blankRow},
             {24, blankRow},
         },
         {22, 41},
         1},
        // Its own line end has scrolled the screen: the refusals wipe and ask again on the
        // fresh row 24, each moving the screen up one more row, the refused questions
        // staying visible above.
        {"the fourth stake of four",
         {{"Ugo", 500}, {"Lia", 500}, {"Bea", 500}, {"Teo", 500}},
         {"1", "2", "3", "4", "10", "20", "30", "9999", "501", "40"},
         {
             {4, fullRow("                     -------- LISTA CAVALLI --------")},
             {20, fullRow(stakeQuestion("Bea", "Catorcione    ") + "30")},
             {21, fullRow(stakeQuestion("Teo", "Speedy Gonzale") + "9999")},
             {22, fullRow(stakeQuestion("Teo", "Speedy Gonzale") + "501")},
             {23, fullRow(stakeQuestion("Teo", "Speedy Gonzale") + "40")},
             {24, blankRow},
         },
         {24, 1},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState state;
        PhaseOutcome outcome;
        GameDriver driver(programFor(c, state, outcome));
        ASSERT_TRUE(driver.runUntilKeyWait());
        for (const std::string& typed : c.answers) {
            ASSERT_FALSE(driver.finished()) << "no question for \"" << typed << "\"";
            driver.type(typed + "\n");
            const auto asked = driver.runUntil(
                [&driver](const Machine& machine) {
                    return driver.waitingForKey() && machine.keyboard.empty();
                },
                60);
            ASSERT_TRUE(asked || driver.finished()) << asked.message();
        }
        for (const ShownRow& shown : c.rows) {
            EXPECT_EQ(driver.row(shown.number), shown.text) << "row " << shown.number << "\n"
                                                            << driver.screenDump();
        }
        EXPECT_EQ(cursorOf(driver).row, c.cursor.row);
        EXPECT_EQ(cursorOf(driver).column, c.cursor.column);
        EXPECT_EQ(beepCount(driver), c.beeps);
    }
}

}  // namespace
}  // namespace brivantelo
