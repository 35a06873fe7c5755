#include "flow/screens.h"

namespace brivantelo {

// Until the screens arrive, the title is a placeholder that leaves the program.
GamePhase showTitle(GameState&, Console& console, Canvas&) {
    console.setColor(9, 6, 10);
    console.clearScreen();
    console.locate(5, 1);
    console.println({"   B R I V A N T E L O"});
    console.locate(23, 27);
    console.println({"Premi un tasto per iniziare."});
    console.waitForKey();
    return GamePhase::Quit;
}

GamePhase showMenu(GameState&, Console&, Canvas&) { return GamePhase::Quit; }
GamePhase showInstructions(GameState&, Console&, Canvas&) { return GamePhase::Menu; }

GamePhase endOfGame(GameState& state, Console&, Canvas&) {
    state.skipStandings = 0;
    return GamePhase::Menu;
}

}  // namespace brivantelo
