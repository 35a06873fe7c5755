#include "betting/betting.h"

namespace brivantelo {

AnswerVerdict checkNumericAnswer(GameState& state) {
    state.answerLength = static_cast<float>(state.answer.size());
    if (state.answerLength < 1 || state.answerLength > 8) {
        return AnswerVerdict::Invalid;
    }
    // Every character is looked at, so a bad one anywhere refuses the answer.
    AnswerVerdict verdict = AnswerVerdict::Valid;
    for (const char character : state.answer) {
        const auto code = static_cast<unsigned char>(character);
        if (code < '0' || code > '9') {
            verdict = AnswerVerdict::Invalid;
        }
    }
    if (verdict == AnswerVerdict::Valid && answerValue(state.answer) == 0) {
        throw GameEnded{};
    }
    return verdict;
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
