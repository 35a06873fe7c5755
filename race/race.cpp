#include "race/race.h"

namespace brivantelo {

void drawRaceCourse(GameState&, Console&, Canvas&) {}
void drawHorses(GameState&, Canvas&) {}
void runRace(GameState& state, Console&, Canvas&) { state.winner = 1; }

GamePhase raceHorses(GameState& state, Console& console, Canvas& canvas) {
    drawRaceCourse(state, console, canvas);
    runRace(state, console, canvas);
    return GamePhase::Result;
}

}  // namespace brivantelo
