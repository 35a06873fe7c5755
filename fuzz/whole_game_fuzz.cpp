// The whole game on a virtual clock with any keys: nobody's cash goes below 0, no stake is
// above the cash it came from, the screen is 80 or 40 columns, every race ends within 40
// steps, and every wait ends.
#include <cmath>

#include "console/run_on.h"
#include "flow/main_flow.h"
#include "fuzz/fuzz_keys.h"
#include "fuzz/fuzz_target.h"
#include "headless/headless_front_end.h"

using namespace brivantelo;

namespace {

struct Watch {
    const GameState* state = nullptr;
    GamePhase phase = GamePhase::Title;
    int raceWaits = 0;  // step pauses of the race under way
};

// The pause after every drawn race step.
constexpr double stepPauseSeconds = 0.4;

void checkState(const Machine& machine, double deadlineSeconds, Watch& watch) {
    FUZZ_CHECK(machine.display.text.width == 80 || machine.display.text.width == 40);
    const GameState& state = *watch.state;
    FUZZ_CHECK(state.playerCount >= 0 && state.playerCount <= maxPlayers);
    for (int number = 1; number <= static_cast<int>(state.playerCount); ++number) {
        FUZZ_CHECK(state.player(number).cash >= 0);
    }
    const bool stepPause =
        std::abs(deadlineSeconds - machine.clock.elapsedSeconds() - stepPauseSeconds) < 1e-6;
    if (watch.phase == GamePhase::Race && stepPause) {
        // The course drawn at the start line is one pause more than the steps.
        FUZZ_CHECK(++watch.raceWaits <= 40 + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Machine machine;
    machine.clock.setTimeOfDayAtStart(size > 0 ? data[0] * 337.0 : 0);
    HeadlessFrontEnd frontEnd;
    std::size_t next = 1;
    Watch watch;
    GameState state;
    watch.state = &state;
    frontEnd.setWaitHook([&](Machine& m, double deadlineSeconds) {
        checkState(m, deadlineSeconds, watch);
        if (m.waitingForKey() && m.keyboard.empty()) {
            if (next >= size) {
                throw ProgramClosed{};
            }
            fuzz::deliver(m, data[next++]);
        }
    });
    Console console(machine);
    Canvas canvas(machine);
    const auto play = [&](Machine&) {
        startUp(state, console, canvas);
        runPhases(state, console, canvas, [&](GamePhase ran, GamePhase coming) {
            watch.phase = coming;
            watch.raceWaits = 0;
            if (ran == GamePhase::Betting && coming == GamePhase::Race) {
                for (int number = 1; number <= static_cast<int>(state.playerCount); ++number) {
                    const Player& player = state.player(number);
                    FUZZ_CHECK(player.stake >= 0 && player.cash >= 0);
                }
            }
        });
    };
    try {
        runOn(machine, frontEnd, play);
    } catch (const ProgramClosed&) {
    } catch (const BusyLoopDetected&) {
        fuzz::fail("every wait sleeps", __FILE__, __LINE__);
    }
    return 0;
}
