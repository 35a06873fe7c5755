// The arithmetic of one race step, apart from its drawing, so that it can be checked alone.
#pragma once

#include "console/canvas.h"
#include "game/game_state.h"

namespace brivantelo::race {

// The stride of one horse: the random part INT(rnd × 4.8) + 4, plus half of the last stride
// as momentum. Every value is kept in single precision, as the game stores it.
float stepLength(float x, float previousX, float rnd);

// Sets `winner` to the horse furthest past the finish (the lower number on a tie), or to
// noWinner, and `raceFinished` when there is one. Looks at the positions last drawn.
void findWinner(GameState& state);

// Moves every horse by its stride, drawing one random number per horse in slot order.
void advanceHorses(GameState& state, Canvas& canvas);

}  // namespace brivantelo::race
