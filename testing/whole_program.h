// The whole game as a test's program, and the ways to its screens a player takes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"
#include "flow/main_flow.h"
#include "testing/game_driver.h"
#include "testing/screen_checks.h"

namespace brivantelo::test {

inline void wholeProgram(Machine& machine) {
    runProgram(machine);
}

inline testing::AssertionResult reachMenu(GameDriver& driver) {
    if (auto shown = driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."); !shown) {
        return shown;
    }
    driver.type(" ");
    return driver.runUntilTextAt(23, 7, "Suono");
}

// From the menu: F2, the number of players and every name, up to the betting screen.
inline testing::AssertionResult registerPlayers(GameDriver& driver,
                                                const std::vector<std::string>& names) {
    driver.press(Key::F2);
    if (auto shown = driver.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "); !shown) {
        return shown;
    }
    driver.type(std::to_string(names.size()) + "\n");
    for (const std::string& name : names) {
        if (auto asked = driver.runUntilKeyWait(); !asked) {
            return asked;
        }
        driver.type(name + "\n");
    }
    return driver.runUntilTextAt(7, 22, "-------- LISTA CAVALLI --------");
}

}  // namespace brivantelo::test
