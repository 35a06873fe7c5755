// Players and betting: the check for typed numbers, registration, and the bets.
#pragma once

#include <string_view>

#include "console/canvas.h"
#include "console/console.h"
#include "flow/game_state.h"

namespace brivantelo {

// Thrown by checkNumericAnswer when the answer's value is 0: the game ends at once, and the
// main flow, which alone catches it, goes on with EndOfGame. No step of the interrupted
// phase runs after it.
struct GameEnded {};

// Checks `state.answer`: one to eight decimal digits. Sets `answerLength`; sets
// `answerInvalid` to 1 on a refusal; throws GameEnded on a valid answer of value 0.
void checkNumericAnswer(GameState& state);

// The decimal number an answer of digits spells, as a single-precision real.
float answerValue(std::string_view digits);

GamePhase askPlayerCount(GameState& state, Console& console, Canvas& canvas);
GamePhase askPlayerNames(GameState& state, Console& console, Canvas& canvas);
GamePhase placeBets(GameState& state, Console& console, Canvas& canvas);

}  // namespace brivantelo
