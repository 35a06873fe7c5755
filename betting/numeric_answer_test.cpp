#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "betting/betting.h"

namespace brivantelo {
namespace {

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
    struct Case {
        std::string answer;
        float invalidOnEntry;
        Outcome outcome;
        float length;
        float value;
    };
    const std::vector<Case> cases{
        {"", 0, Outcome::Invalid, 0, 0},
        {"5", 0, Outcome::Valid, 1, 5},
        {"07", 0, Outcome::Valid, 2, 7},
        {"005", 0, Outcome::Valid, 3, 5},
        {"12345678", 0, Outcome::Valid, 8, 12345678},
        // Above 2^24 the value is the nearest single-precision real.
        {"99999999", 0, Outcome::Valid, 8, 100000000},
        {"123456789", 0, Outcome::Invalid, 9, 0},
        {"0", 0, Outcome::EndsGame, 1, 0},
        {"00", 0, Outcome::EndsGame, 2, 0},
        {"00000000", 0, Outcome::EndsGame, 8, 0},
        {"000000000", 0, Outcome::Invalid, 9, 0},
        {"-5", 0, Outcome::Invalid, 2, 0},
        {"+5", 0, Outcome::Invalid, 2, 0},
        {"5.0", 0, Outcome::Invalid, 3, 0},
        {"4.5", 0, Outcome::Invalid, 3, 0},
        {"1e3", 0, Outcome::Invalid, 3, 0},
        {"0a", 0, Outcome::Invalid, 2, 0},
        {"a0", 0, Outcome::Invalid, 2, 0},
        {"1 2", 0, Outcome::Invalid, 3, 0},
        {" 5", 0, Outcome::Invalid, 2, 0},
        {"/", 0, Outcome::Invalid, 1, 0},
        {":", 0, Outcome::Invalid, 1, 0},
        // A code page 437 letter above 127.
        {"\x82", 0, Outcome::Invalid, 1, 0},
        // With the flag left set every answer is refused, zeros too.
        {"5", 1, Outcome::Invalid, 1, 0},
        {"0", 1, Outcome::Invalid, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("answer \"" + c.answer + "\", flag on entry " +
                     std::to_string(c.invalidOnEntry));
        GameState state;
        state.answer = c.answer;
        state.answerInvalid = c.invalidOnEntry;
        Outcome outcome = Outcome::Valid;
        try {
            checkNumericAnswer(state);
            outcome = state.answerInvalid == 1 ? Outcome::Invalid : Outcome::Valid;
        } catch (const GameEnded&) {
            outcome = Outcome::EndsGame;
        }
        EXPECT_STREQ(outcomeName(outcome), outcomeName(c.outcome));
        EXPECT_EQ(state.answerLength, c.length);
        EXPECT_EQ(state.answer, c.answer);
        if (outcome == Outcome::Valid) {
            EXPECT_EQ(answerValue(state.answer), c.value);
            EXPECT_EQ(state.answerInvalid, 0);
        }
    }
}

}  // namespace
}  // namespace brivantelo
