// Looks at what the player sees on the headless machine: cells, colours, cursor, beeps.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "console/display.h"
#include "testing/game_driver.h"

namespace brivantelo::test {

inline std::size_t beepCount(const GameDriver& driver) {
    return driver.machine().sound.beepCount();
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
