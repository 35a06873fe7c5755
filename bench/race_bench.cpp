// How much faster than real time a whole game runs on the headless machine: two players bet
// on ten races, end the game with 0 at the eleventh betting, watch the standings and leave
// from the menu. Prints the real and model time of each run and the median ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/game_driver.h"
#include "testing/whole_program.h"

namespace {

using brivantelo::GameDriver;

constexpr int races = 10;
// A run takes about a millisecond: enough of them for a median a busy machine does not sway.
constexpr int runs = 15;

bool answer(GameDriver& driver, const std::string& typed) {
    if (!driver.runUntilKeyWait()) {
        return false;
    }
    driver.type(typed + "\n");
    return true;
}

// Plays the whole scripted game; false if the program did not show what it should.
bool playGame(GameDriver& driver) {
    if (!brivantelo::test::reachMenu(driver) ||
        !brivantelo::test::registerPlayers(driver, {"Ada", "Bruno"})) {
        return false;
    }
    for (int race = 0; race < races; ++race) {
        const std::string horseOfAda = std::to_string(race % 5 + 1);
        const std::string horseOfBruno = std::to_string((race + 2) % 5 + 1);
        if (!answer(driver, horseOfAda) || !answer(driver, horseOfBruno) || !answer(driver, "10") ||
            !answer(driver, "10")) {
            return false;
        }
        if (!driver.runUntilTextAt(14, 5, "I cavalli sono sulla linea di partenza.")) {
            return false;
        }
        driver.type(" ");
        // A cheap condition while the horses run: the driver checks it at every wait, and
        // reading text off the page would cost more than the race itself.
        const auto resultShown = [](const brivantelo::Machine& machine) {
            return machine.display.mode == brivantelo::VideoMode::Text &&
                   machine.display.text.width == 40;
        };
        if (!driver.runUntil(resultShown) || driver.textAt(13, 12, 9) != "Ha vinto ") {
            return false;
        }
        if (!driver.runUntilTextAt(7, 22, "-------- LISTA CAVALLI --------")) {
            return false;
        }
    }
    if (!answer(driver, "0") ||
        !driver.runUntilTextAt(7, 20, "║     H O R S E               C A S H     ║") ||
        !driver.runUntilKeyWait()) {
        return false;
    }
    driver.type(" ");
    if (!driver.runUntilTextAt(23, 7, "Suono")) {
        return false;
    }
    driver.press(brivantelo::Key::Esc);
    return static_cast<bool>(driver.runUntilFinished());
}

}  // namespace

int main() {
    std::vector<double> realTimes;
    std::vector<double> ratios;
    for (int run = 1; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        GameDriver driver(brivantelo::test::wholeProgram);
        if (!playGame(driver)) {
            std::printf("run %d: the game did not go as scripted\n%s\n", run,
                        driver.screenDump().c_str());
            return 1;
        }
        const double realSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        realTimes.push_back(realSeconds);
        ratios.push_back(driver.now() / realSeconds);
        std::printf("run %d: %d races, %.1f s of model time in %.4f s of real time: %.0f times\n",
                    run, races, driver.now(), realSeconds, ratios.back());
    }
    std::sort(realTimes.begin(), realTimes.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "median real time %.4f s; median %.0f times faster than real time "
        "(target at least 250000)\n",
        realTimes[runs / 2], ratios[runs / 2]);
    return 0;
}
