/*
 * Runs the numeric answer check over a table of typed strings and compares verdict, recorded
 * length and, for accepted answers, the number they spell. A thrown GameEnded is caught and turned
 * into a third outcome, so that one table covers returns and throws alike. A second test makes two
 * calls on one state to show that a refusal does not affect the next check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "betting/betting.h"

namespace brivantelo {
namespace {

// AnswerVerdict has no value for an answer of 0, which leaves by exception, so the table needs
// this third case.
enum class Outcome { Valid, Invalid, EndsGame };

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Valid:
            return "valid";
        case Outcome::Invalid:
            return "invalid";
        case Outcome::EndsGame:
            return "ends the game";
    }
    return "?";
}

TEST(CheckNumericAnswer, TableOfAnswers) {
    // `value` is compared only for valid answers; the 0 in the other rows is never looked at.
    struct Case {
        std::string answer;
        Outcome outcome;
        float length;
        float value;
    };
    // "/" and ":" are the characters just below '0' and just above '9', so they pin both ends of
    // the digit range.
    const std::vector<Case> cases{
        {"", Outcome::Invalid, 0, 0},
        {"5", Outcome::Valid, 1, 5},
        {"07", Outcome::Valid, 2, 7},
        {"005", Outcome::Valid, 3, 5},
        {"12345678", Outcome::Valid, 8, 12345678},
        // Above 2^24 the value is the nearest single-precision real.
        {"99999999", Outcome::Valid, 8, 100000000},
        {"123456789", Outcome::Invalid, 9, 0},
        {"0", Outcome::EndsGame, 1, 0},
        {"00", Outcome::EndsGame, 2, 0},
        {"00000000", Outcome::EndsGame, 8, 0},
        {"000000000", Outcome::Invalid, 9, 0},
        {"-5", Outcome::Invalid, 2, 0},
        {"+5", Outcome::Invalid, 2, 0},
        {"5.0", Outcome::Invalid, 3, 0},
        {"4.5", Outcome::Invalid, 3, 0},
        {"1e3", Outcome::Invalid, 3, 0},
        {"0a", Outcome::Invalid, 2, 0},
        {"a0", Outcome::Invalid, 2, 0},
        {"1 2", Outcome::Invalid, 3, 0},
        {" 5", Outcome::Invalid, 2, 0},
        {"/", Outcome::Invalid, 1, 0},
        {":", Outcome::Invalid, 1, 0},
        // A code page 437 letter above 127.
        {"\x82", Outcome::Invalid, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("answer \"" + c.answer + "\"");
        GameState state;
        state.answer = c.answer;
        Outcome outcome = Outcome::Valid;
        try {
            outcome = checkNumericAnswer(state) == AnswerVerdict::Invalid ? Outcome::Invalid
                                                                          : Outcome::Valid;
        } catch (const GameEnded&) {
            outcome = Outcome::EndsGame;
        }
        EXPECT_STREQ(outcomeName(outcome), outcomeName(c.outcome));
        // Checked for every outcome, since the length is set before any return or throw.
        EXPECT_EQ(state.answerLength, c.length);
        EXPECT_EQ(state.answer, c.answer);
        if (outcome == Outcome::Valid) {
            EXPECT_EQ(answerValue(state.answer), c.value);
        }
    }
}

// The verdict is all a refusal leaves: a 0 typed after it still ends the game.
TEST(CheckNumericAnswer, ARefusalLeavesNothingBehind) {
    GameState state;
    state.answer = "5a";
    EXPECT_EQ(checkNumericAnswer(state), AnswerVerdict::Invalid);
    state.answer = "0";
    EXPECT_THROW(static_cast<void>(checkNumericAnswer(state)), GameEnded);
}

}  // namespace
}  // namespace brivantelo
