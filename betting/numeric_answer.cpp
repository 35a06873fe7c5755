#include "betting/betting.h"

namespace brivantelo {

void checkNumericAnswer(GameState& state) {
    state.answerLength = static_cast<float>(state.answer.size());
    if (state.answerLength < 1 || state.answerLength > 8) {
        state.answerInvalid = 1;
        return;
    }
    // Every character is looked at, so a bad one anywhere refuses the answer.
    for (const char character : state.answer) {
        const auto code = static_cast<unsigned char>(character);
        if (code < '0' || code > '9') {
            state.answerInvalid = 1;
        }
    }
    // A flag already set on entry makes even zeros a refusal: the callers' clearing is what
    // keeps the way out by 0 open.
    if (state.answerInvalid == 0 && answerValue(state.answer) == 0) {
        throw GameEnded{};
    }
}

float answerValue(std::string_view digits) {
    // Eight digits are exact in double precision; the one rounding is to single precision.
    double value = 0;
    for (const char digit : digits) {
        value = value * 10 + (digit - '0');
    }
    return static_cast<float>(value);
}

}  // namespace brivantelo
