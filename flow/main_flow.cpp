/*
 * Carries the game from start-up to quit. runGame builds the console, canvas and state, calls
 * startUp once and hands over to runPhases, which keeps calling runPhase with the phase the last
 * call returned. The phases share one GameState. Two exceptions steer the flow: GameEnded is
 * caught inside the loop and leads to EndOfGame, while ProgramClosed passes through the loop and
 * ends runGame. The entry points at the end differ only in the language choice they pass in.
 */
#include "flow/main_flow.h"

#include <cmath>
#include <string>
#include <utility>

#include "betting/betting.h"
#include "flow/screens.h"
#include "game/game_ended.h"
#include "race/race.h"
#include "settlement/settlement.h"

namespace brivantelo {

void startUp(GameState& state, Console& console, Canvas& canvas) {
    state.gallopFrame1 = gallopFrame1Shape;
    state.gallopFrame2 = gallopFrame2Shape;
    // Must be -1 or 0, the pair that the menu's bitwise complement switches between.
    state.soundOn = -1;
    state.titleOrnament = titleOrnamentCode;

    // F1 and F2 read as single characters everywhere; Ctrl+Break only ever beeps.
    for (const MenuKey& key : {instructionsKey, playKey}) {
        console.defineFunctionKey(key.functionKey, std::string(key.characters));
    }
    console.trapBreak();

    canvas.randomize(startUpSeed(canvas.clockSeconds()));

    for (int slot = 0; slot < horseCount; ++slot) {
        state.horseX[slot] = startX;
    }
    for (Player& player : state.players) {
        player.cash = startingCash;
    }
    console.setWidth(80);
}

// A clock of 3725.5 is 01:02:05, so the result is 5 + 3725.5 = 3730.5; the fraction survives only
// in the second term.
double startUpSeed(float clockSeconds) {
    const double secondsOfMinute = std::fmod(std::floor(static_cast<double>(clockSeconds)), 60.0);
    return secondsOfMinute + static_cast<double>(clockSeconds);
}

GamePhase runPhase(GamePhase phase, GameState& state, Console& console, Canvas& canvas) {
    switch (phase) {
        case GamePhase::Title:
            return showTitle(state, console, canvas);
        case GamePhase::Menu:
            return showMenu(state, console, canvas);
        case GamePhase::Instructions:
            return showInstructions(state, console, canvas);
        case GamePhase::PlayerCount:
            return askPlayerCount(state, console, canvas);
        case GamePhase::PlayerNames:
            return askPlayerNames(state, console, canvas);
        case GamePhase::Betting:
            return placeBets(state, console, canvas);
        case GamePhase::Race:
            return raceHorses(state, console, canvas);
        case GamePhase::Result:
            return settleRace(state, console, canvas);
        case GamePhase::BankruptcyScan:
            return scanBankruptcies(state, console, canvas);
        case GamePhase::GameOver:
            return showGameOver(state, console, canvas);
        case GamePhase::EndOfGame:
            return endOfGame(state, console, canvas);
        // runPhases stops before it would pass Quit in; the case keeps the switch complete and
        // falls to the return below.
        case GamePhase::Quit:
            break;
    }
    return GamePhase::Quit;
}

void runPhases(GameState& state, Console& console, Canvas& canvas, const PhaseStep& step) {
    GamePhase phase = GamePhase::Title;
    while (phase != GamePhase::Quit) {
        // Kept because phase is overwritten before step is told which one ran.
        const GamePhase ran = phase;
        try {
            phase = runPhase(phase, state, console, canvas);
        } catch (const GameEnded&) {
            // A throw skips the assignment above, so without this the loop would run the same
            // phase again.
            phase = GamePhase::EndOfGame;
        }
        if (step) {
            step(ran, phase);
        }
    }
}

namespace {

void runGame(Machine& machine, const LanguageChoice& choice) {
    Console console(machine);
    Canvas canvas(machine);
    GameState state;
    // Set before the first phase so that the title has its language; afterwards the step below
    // asks again between phases, never in the middle of one.
    state.setLanguage(choice());
    try {
        startUp(state, console, canvas);
        runPhases(state, console, canvas,
                  [&state, &choice](GamePhase, GamePhase) { state.setLanguage(choice()); });
    } catch (const ProgramClosed&) {
        // The front end has gone (window closed, test over): nothing is left to show.
    }
}

}  // namespace

void runProgram(Machine& machine) {
    runGame(machine, [] { return Language::Italian; });
}

Program gameProgram(Language language) {
    return [language](Machine& machine) { runGame(machine, [language] { return language; }); };
}

Program gameProgramFollowing(LanguageChoice choice) {
    // The program owns its copy of the choice, which must hold a callable: calling an empty
    // std::function throws std::bad_function_call, which runGame does not catch.
    return [choice = std::move(choice)](Machine& machine) { runGame(machine, choice); };
}

}  // namespace brivantelo
