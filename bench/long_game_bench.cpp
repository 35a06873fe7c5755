// Whether memory stays flat over a long session: games of ten races, one after the other on
// one headless machine, 10,000 races in all. Prints the resident memory and the sounds the
// timeline holds every 1,000 races.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "testing/game_driver.h"
#include "testing/whole_program.h"

namespace {

using brivantelo::GameDriver;

// Keep this and reportEvery multiples of racesPerGame: the count of races grows by whole games,
// and a report is printed only when it lands exactly on a multiple of reportEvery.
constexpr int totalRaces = 10'000;
constexpr int racesPerGame = 10;
constexpr int reportEvery = 1'000;

// Takes the figure from the line that starts with "VmRSS:"; stol skips the blanks before the
// number and stops at the unit. Returns -1 if the file can't be read or has no such line.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Types only once the program waits for a key, so each answer goes to the prompt that asked for
// it.
bool answer(GameDriver& driver, const std::string& typed) {
    if (!driver.runUntilKeyWait()) {
        return false;
    }
    driver.type(typed + "\n");
    return true;
}

// The order is both horses, then both stakes. The two picks always differ, being two apart modulo
// 5: race 3 gives horses 4 and 1.
bool playRace(GameDriver& driver, int race) {
    // Stakes of 1 on two horses: nobody goes broke in ten races.
    if (!answer(driver, std::to_string(race % 5 + 1)) ||
        !answer(driver, std::to_string((race + 2) % 5 + 1)) || !answer(driver, "1") ||
        !answer(driver, "1")) {
        return false;
    }
    if (!driver.runUntilTextAt(14, 5, "I cavalli sono sulla linea di partenza.")) {
        return false;
    }
    driver.type(" ");
    // Stops at the horse list, from where the next race's first answer, or the closing 0, carries
    // on.
    return static_cast<bool>(driver.runUntilTextAt(7, 22, "-------- LISTA CAVALLI --------"));
}

// From the menu, a game of ten races back to the menu.
bool playGame(GameDriver& driver, int firstRace) {
    if (!brivantelo::test::registerPlayers(driver, {"Ada", "Bruno"})) {
        return false;
    }
    for (int race = 0; race < racesPerGame; ++race) {
        if (!playRace(driver, firstRace + race)) {
            return false;
        }
    }
    // A 0 in place of a horse number ends the game.
    if (!answer(driver, "0") ||
        !driver.runUntilTextAt(7, 20, "║     H O R S E               C A S H     ║") ||
        !driver.runUntilKeyWait()) {
        return false;
    }
    driver.type(" ");
    // Seeing this menu text leaves the driver where the next game's registerPlayers starts.
    return static_cast<bool>(driver.runUntilTextAt(23, 7, "Suono"));
}

}  // namespace

int main() {
    GameDriver driver(brivantelo::test::wholeProgram);
    if (!brivantelo::test::reachMenu(driver)) {
        std::puts("the menu never came");
        return 1;
    }
    // Measured only once the menu is up, so start-up memory doesn't count as growth.
    const long startKilobytes = residentKilobytes();
    std::printf("at the menu: RSS %ld kB\n", startKilobytes);
    for (int race = 0; race < totalRaces; race += racesPerGame) {
        if (!playGame(driver, race)) {
            std::printf("race %d: the game did not go as scripted\n%s\n", race,
                        driver.screenDump().c_str());
            return 1;
        }
        const int played = race + racesPerGame;
        if (played % reportEvery == 0) {
            const auto& sound = driver.machine().sound;
            std::printf("%5d races, %.0f s of model time: RSS %ld kB; sounds kept %zu of %zu\n",
                        played, driver.now(), residentKilobytes(),
                        sound.tones().size() + sound.beeps().size(),
                        sound.toneCount() + sound.beepCount());
            std::fflush(stdout);
        }
    }
    std::printf("RSS after %d races: %ld kB (%+ld kB since the menu)\n", totalRaces,
                residentKilobytes(), residentKilobytes() - startKilobytes);
    return 0;
}
