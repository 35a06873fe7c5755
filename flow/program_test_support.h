// Helpers for tests that drive the whole program, or one phase of it, on the headless machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"
#include "flow/main_flow.h"
#include "headless/game_driver.h"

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

inline std::size_t beepCount(const GameDriver& driver) {
    return driver.machine().sound.beeps().size();
}

inline const TextCell& cellAt(const GameDriver& driver, int row, int column) {
    return driver.machine().display.text.at(row, column);
}

// Every cell from `column` on for `length` cells shows foreground `fg` on background `bg`.
inline testing::AssertionResult colorsAt(const GameDriver& driver, int row, int column, int length,
                                         int fg, int bg) {
    for (int c = column; c < column + length; ++c) {
        const TextCell& cell = cellAt(driver, row, c);
        if (cell.foreground != fg || cell.background != bg) {
            return testing::AssertionFailure()
                   << "row " << row << ", column " << c << " is " << int{cell.foreground} << " on "
                   << int{cell.background} << ", not " << fg << " on " << bg << "\n"
                   << driver.screenDump();
        }
    }
    return testing::AssertionSuccess();
}

inline Cursor cursorOf(const GameDriver& driver) {
    return driver.machine().display.cursor;
}

}  // namespace brivantelo::test
