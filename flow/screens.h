// The screens of the game flow: title, menu, instructions, and the end of a game.
#pragma once

#include "console/canvas.h"
#include "console/console.h"
#include "game/game_state.h"

namespace brivantelo {

GamePhase showTitle(GameState& state, Console& console, Canvas& canvas);
GamePhase showMenu(GameState& state, Console& console, Canvas& canvas);
GamePhase showInstructions(GameState& state, Console& console, Canvas& canvas);
// Shows the cash standings unless skipped, clears the names, sets every cash to 500.
GamePhase endOfGame(GameState& state, Console& console, Canvas& canvas);

}  // namespace brivantelo
