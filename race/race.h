// The race: the course on the graphics page, the horse sprites and the animated race.
#pragma once

#include "console/canvas.h"
#include "console/console.h"
#include "game/game_state.h"

namespace brivantelo {

// The start message on the betting screen, the wait for a key, then the course with the
// horses at the start line.
void drawRaceCourse(GameState& state, Console& console, Canvas& canvas);
// Erases every horse at its previous place and pose, draws it at its current ones, and
// pauses 0.4 s.
void drawHorses(GameState& state, Canvas& canvas);
// The countdown, then race steps until a horse has passed the finish; leaves `winner`.
void runRace(GameState& state, Console& console, Canvas& canvas);

// The Race phase: drawRaceCourse, then runRace; yields Result.
GamePhase raceHorses(GameState& state, Console& console, Canvas& canvas);

}  // namespace brivantelo
