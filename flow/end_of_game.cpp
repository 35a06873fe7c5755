#include "flow/screens.h"
#include "settlement/settlement.h"

namespace brivantelo {

GamePhase endOfGame(GameState& state, Console& console, Canvas& canvas) {
    if (state.skipStandings) {
        state.skipStandings = false;
    } else {
        showCashStandings(state, console, canvas);
    }
    // The sound setting, the horses and the random sequence carry on into the next game.
    for (Player& player : state.players) {
        player.name.clear();
        player.cash = startingCash;
    }
    return GamePhase::Menu;
}

}  // namespace brivantelo
