// Helpers for the settlement tests: a game state with players, and a look at screen cells.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/display.h"
#include "game/game_state.h"
#include "testing/game_driver.h"
#include "testing/screen_checks.h"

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

inline std::vector<double> frequencies(const GameDriver& driver) {
    std::vector<double> result;
    for (const ToneEvent& tone : driver.machine().sound.tones()) {
        result.push_back(tone.frequencyHz);
    }
    return result;
}

}  // namespace brivantelo::test
