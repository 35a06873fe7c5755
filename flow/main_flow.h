// The spine of the game: the start-up sequence and the state machine over GamePhase.
#pragma once

#include <functional>

#include "console/canvas.h"
#include "console/console.h"
#include "console/machine.h"
#include "game/game_state.h"

namespace brivantelo {

// Start-up: sprites and sound switch, function keys F1 and F2, the Ctrl+Break trap, the
// random seed, horses at the start, every cash at 500, the 80-column screen.
void startUp(GameState& state, Console& console, Canvas& canvas);

// The seed of the start-up: the seconds of the time of day written as hh:mm:ss, plus
// the clock's seconds since midnight.
double startUpSeed(float clockSeconds);

// Runs one phase to its end and yields the next.
GamePhase runPhase(GamePhase phase, GameState& state, Console& console, Canvas& canvas);

// Told after each phase which one ran and which comes next.
using PhaseStep = std::function<void(GamePhase ran, GamePhase next)>;

// The state machine: phases from Title until Quit, a game ended by an answer of 0 going on
// at EndOfGame.
void runPhases(GameState& state, Console& console, Canvas& canvas, const PhaseStep& step = {});

// The whole program: start-up, then phases from Title until Quit (or the front end closes),
// with the game's own Italian texts.
void runProgram(Machine& machine);

// The whole program with every text in `language`; Language::Italian gives runProgram. The
// language changes nothing but the texts: the same keys give the same game in both.
Program gameProgram(Language language);

// The language a front end's player has chosen at this moment.
using LanguageChoice = std::function<Language()>;

// The whole program with its texts in the language `choice` names as each screen begins, for
// a front end whose player may change it during a game: the screens after the change show
// the new language.
Program gameProgramFollowing(LanguageChoice choice);

}  // namespace brivantelo
