// Settlement: the winner and the payout, the bankruptcy notice, the game over screen and
// the cash standings.
#pragma once

#include <string_view>

#include "console/canvas.h"
#include "console/console.h"
#include "game/game_state.h"

namespace brivantelo {

// The Result phase: winning tune, winner line, payout, the 2.5 s wait, horses back to the
// start; yields BankruptcyScan.
GamePhase settleRace(GameState& state, Console& console, Canvas& canvas);
// The BankruptcyScan phase: a notice for every broke player, then 80 columns again;
// yields Betting, or GameOver once the last player is dropped.
GamePhase scanBankruptcies(GameState& state, Console& console, Canvas& canvas);
// Tells player `playerNumber` (1..playerCount) that the cash is gone and drops the player;
// returns whether any player remains.
bool showBankruptcyNotice(GameState& state, Console& console, Canvas& canvas, int playerNumber);
// The GameOver phase; yields EndOfGame with skipStandings = 1.
GamePhase showGameOver(GameState& state, Console& console, Canvas& canvas);
// The cash standings table at the end of a game ended by an answer of 0 while betting.
void showCashStandings(GameState& state, Console& console, Canvas& canvas);
// A single-line frame around `boxText` from row `boxRow`, column `boxColumn`.
void drawCashBox(Console& console, int boxRow, int boxColumn, std::string_view boxText);

}  // namespace brivantelo
