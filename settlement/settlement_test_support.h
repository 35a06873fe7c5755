// Helpers for the settlement tests: a game state with players, and a look at screen cells.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/display.h"
#include "flow/game_state.h"
#include "headless/game_driver.h"

namespace brivantelo::test {

struct Seat {
    std::string name;
    float cash = startingCash;
    float horse = 0;
    float stake = 0;
};

// A state with players 1..seats.size() in the game; sound off unless asked for.
inline GameState stateWith(const std::vector<Seat>& seats, float soundOn = 0) {
    GameState state;
    state.gallopFrame1 = gallopFrame1Shape;
    state.gallopFrame2 = gallopFrame2Shape;
    state.soundOn = soundOn;
    state.playerCount = static_cast<float>(seats.size());
    for (std::size_t i = 0; i < seats.size(); ++i) {
        Player& player = state.players[i];
        player.name = seats[i].name;
        player.cash = seats[i].cash;
        player.horse = seats[i].horse;
        player.stake = seats[i].stake;
    }
    return state;
}

inline const TextCell& cell(const GameDriver& driver, int row, int column) {
    return driver.machine().display.text.at(row, column);
}

// Every cell of the stretch shows foreground `fg` on background `bg`.
inline testing::AssertionResult colors(const GameDriver& driver, int row, int column, int length,
                                       int fg, int bg) {
    for (int c = column; c < column + length; ++c) {
        const TextCell& at = cell(driver, row, c);
        if (at.foreground != fg || at.background != bg) {
            return testing::AssertionFailure()
                   << "row " << row << ", column " << c << " is " << int{at.foreground} << " on "
                   << int{at.background} << ", not " << fg << " on " << bg << "\n"
                   << driver.screenDump();
        }
    }
    return testing::AssertionSuccess();
}

inline std::vector<double> frequencies(const GameDriver& driver) {
    std::vector<double> result;
    for (const ToneEvent& tone : driver.machine().sound.tones()) {
        result.push_back(tone.frequencyHz);
    }
    return result;
}

}  // namespace brivantelo::test
