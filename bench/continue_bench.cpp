// How long a game kept over 50 races takes to continue: the time from the start of the
// program until the game, played up to where it stopped, is live again with its screen.
// Prints the median and the slowest of 21 runs, and the model time the game had reached.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "console/run_on.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"
#include "recording/recording.h"

namespace {

using namespace brivantelo;
using WallClock = std::chrono::steady_clock;

constexpr int races = 50;
constexpr int runs = 21;

// The keys of a game of one player, Ada, who stakes 1 $ on a horse in every race.
std::vector<std::string> gameKeys() {
    std::vector<std::string> keys = {"Space", "F2", "1", "Enter", "A", "d", "a", "Enter"};
    for (int race = 0; race < races; ++race) {
        keys.insert(keys.end(), {std::to_string(race % 5 + 1), "Enter", "1", "Enter", "Space"});
    }
    return keys;
}

// The game played with no screen, one key whenever the program looks for one, and stopped
// from outside when the keys run out: a kept game of 50 races.
std::string keptGame() {
    Machine machine;
    machine.clock.setTimeOfDayAtStart(45000.25);
    HeadlessFrontEnd frontEnd;
    const std::vector<std::string> keys = gameKeys();
    std::size_t next = 0;
    frontEnd.setWaitHook([&](Machine& m, double) {
        if (m.waitingForKey() && m.keyboard.empty()) {
            if (next == keys.size()) {
                throw ProgramClosed{Stop::Closed};
            }
            deliverKey(m.keyboard, keys[next++]);
        }
    });
    RecordingText recording;
    runOn(machine, frontEnd, recordedProgram(runProgram, recording));
    return recording.text();
}

// Stands for the player's front end: the first time the program calls on it, the game is
// live again, and the run ends there.
class FirstCall : public FrontEnd {
  public:
    void pump(Machine&) override { reached(); }
    void waitUntil(Machine&, double) override { reached(); }

    WallClock::time_point at;

  private:
    void reached() {
        at = WallClock::now();
        throw ProgramClosed{Stop::Closed};
    }
};

}  // namespace

int main() {
    const std::string kept = keptGame();
    auto read = readRecording(kept);
    if (!std::holds_alternative<Recording>(read)) {
        std::fputs("the kept game does not read\n", stderr);
        return 1;
    }
    const Recording recording = std::get<Recording>(read);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        Machine machine;
        FirstCall frontEnd;
        RecordingText whole(kept);
        const auto start = WallClock::now();
        runOn(machine, frontEnd, continuedProgram(runProgram, recording, whole));
        seconds.push_back(std::chrono::duration<double>(frontEnd.at - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf(
        "continue of %d races (%zu keys, %zu bytes, model time %.1f s): median %.1f ms, "
        "slowest %.1f ms of %d runs (target: at most 200 ms)\n",
        races, recording.keys.size(), kept.size(),
        static_cast<double>(recording.continuePoint()) / 1000, seconds[runs / 2] * 1000,
        seconds.back() * 1000, runs);
    return 0;
}
