/*
 * Passes each phase straight on to the next, names, betting, then race, without asking anything;
 * the check only records the answer's length.
 */
#include "betting/betting.h"

namespace brivantelo {

void checkNumericAnswer(GameState& state) { state.answerLength = static_cast<float>(state.answer.size()); }

GamePhase askPlayerCount(GameState&, Console&, Canvas&) { return GamePhase::PlayerNames; }
GamePhase askPlayerNames(GameState&, Console&, Canvas&) { return GamePhase::Betting; }
GamePhase placeBets(GameState&, Console&, Canvas&) { return GamePhase::Race; }

}  // namespace brivantelo
