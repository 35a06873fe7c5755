// The program of one phase, or of a few in a row, on a prepared game state: what the tests of
// a single screen run on the headless machine.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "console/canvas.h"
#include "console/console.h"
#include "console/machine.h"
#include "game/game_ended.h"
#include "game/game_state.h"

namespace brivantelo::test {

using PhaseFunction = GamePhase (*)(GameState&, Console&, Canvas&);

// One phase of the game and the operation that runs it.
struct PhaseStep {
    GamePhase phase;
    PhaseFunction run;
};

// How the run ended: the first phase yielded that is not in the run's list, or the end of
// the game.
struct PhaseOutcome {
    GamePhase next = GamePhase::Quit;
    bool gameEnded = false;
};

// Runs the first of `steps` on `state`, then every phase it leads to while that phase is in
// `steps`, as the main flow would; an answer of 0 ends the run as it ends the game. `state`
// and `outcome` must outlive the program.
inline Program phaseProgram(GameState& state, std::initializer_list<PhaseStep> steps,
                            PhaseOutcome& outcome) {
    return [&state, &outcome, list = std::vector<PhaseStep>(steps)](Machine& machine) {
        Console console(machine);
        Canvas canvas(machine);
        const auto stepOf = [&list](GamePhase phase) {
            return std::find_if(list.begin(), list.end(),
                                [phase](const PhaseStep& step) { return step.phase == phase; });
        };
        try {
            for (auto step = list.begin(); step != list.end(); step = stepOf(outcome.next)) {
                outcome.next = step->run(state, console, canvas);
            }
        } catch (const GameEnded&) {
            outcome.gameEnded = true;
        }
    };
}

// A program of one phase alone.
inline Program phaseProgram(GameState& state, PhaseFunction run, PhaseOutcome& outcome) {
    return [&state, &outcome, run](Machine& machine) {
        Console console(machine);
        Canvas canvas(machine);
        try {
            outcome.next = run(state, console, canvas);
        } catch (const GameEnded&) {
            outcome.gameEnded = true;
        }
    };
}

// The same for any steps that need the console and canvas, such as one operation of a phase.
template <typename Steps>
Program consoleProgram(Steps steps) {
    return [steps](Machine& machine) {
        Console console(machine);
        Canvas canvas(machine);
        steps(console, canvas);
    };
}

// The same again, handing the machine too, for steps that read its clock or feed its keyboard
// as they go.
template <typename Steps>
Program machineProgram(Steps steps) {
    return [steps](Machine& machine) {
        Console console(machine);
        Canvas canvas(machine);
        steps(machine, console, canvas);
    };
}

}  // namespace brivantelo::test
