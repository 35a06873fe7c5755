/*
 * The phase functions here return their next phase at once, without output, waits or payouts;
 * showGameOver also sets skipStandings, and the two drawing functions do nothing.
 */
#include "settlement/settlement.h"

namespace brivantelo {

GamePhase settleRace(GameState&, Console&, Canvas&) { return GamePhase::BankruptcyScan; }
GamePhase scanBankruptcies(GameState&, Console&, Canvas&) { return GamePhase::Betting; }
bool showBankruptcyNotice(GameState&, Console&, Canvas&, int) { return true; }
GamePhase showGameOver(GameState& state, Console&, Canvas&) {
    state.skipStandings = 1;
    return GamePhase::EndOfGame;
}
void showCashStandings(GameState&, Console&, Canvas&) {}
void drawCashBox(Console&, int, int, std::string_view) {}

}  // namespace brivantelo
