// Players and betting: the check for typed numbers, registration, and the bets.
#pragma once

#include <string_view>

#include "console/canvas.h"
#include "console/console.h"
#include "game/game_ended.h"
#include "game/game_state.h"

namespace brivantelo {

enum class AnswerVerdict { Valid, Invalid };

// Checks `state.answer`: one to eight decimal digits pass. Sets `answerLength` first, refused
// answers too; throws GameEnded on a valid answer of value 0, so that the asking phase stops.
[[nodiscard]] AnswerVerdict checkNumericAnswer(GameState& state);

// The decimal number an answer of digits spells, as a single-precision real.
float answerValue(std::string_view digits);

GamePhase askPlayerCount(GameState& state, Console& console, Canvas& canvas);
GamePhase askPlayerNames(GameState& state, Console& console, Canvas& canvas);
GamePhase placeBets(GameState& state, Console& console, Canvas& canvas);

}  // namespace brivantelo
