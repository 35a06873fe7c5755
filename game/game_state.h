// The one record of mutable game state, shared by every phase.
#pragma once

#include <array>
#include <cassert>
#include <string>

#include "game/data_list.h"

namespace brivantelo {

constexpr float startingCash = 500;
constexpr float startX = 10;
constexpr float finishX = 315;
constexpr int maxPlayers = 4;
constexpr int horseCount = 5;
static_assert(DataList::horseNameCount == horseCount);
// `winner` while no horse has finished: the slot after the horses', which always holds 0.
constexpr int noWinner = horseCount + 1;

// The characters F1 and F2 are defined to deliver at start-up, so that the menu reads them as
// it reads any other key (Ctrl+Z and » give the same).
constexpr char f1KeyChar = '\x1a';
constexpr char f2KeyChar = '\xaf';

enum class GamePhase {
    Title,
    Menu,
    Instructions,
    PlayerCount,
    PlayerNames,
    Betting,
    Race,
    Result,
    BankruptcyScan,
    GameOver,
    EndOfGame,
    Quit,
};

// Texts are code page 437; every number is a single-precision real, as the game keeps them.
struct Player {
    std::string name;
    float cash = startingCash;
    std::string horseAnswer;
    float horse = 0;
    std::string horseName;
    std::string stakeAnswer;
    float stake = 0;
};

struct GameState {
    std::array<Player, maxPlayers> players{};
    float playerCount = 0;
    // -1 on, 0 off, as the menu switches it with a bitwise complement.
    float soundOn = -1;
    // Slots 0..4 are horses 1..5; slot 5, the one `noWinner` points at, belongs to no horse
    // and stays 0.
    std::array<float, horseCount + 1> horseX{startX, startX, startX, startX, startX, 0};
    std::array<float, horseCount> horsePrevX{};
    float winner = 0;
    bool raceFinished = false;
    std::string currentFrame;
    std::string previousFrame;
    bool skipStandings = false;
    std::string answer;
    float answerLength = 0;

    DataList dataList;

    std::string gallopFrame1;
    std::string gallopFrame2;
    char titleOrnament = 0;

    // Players 1..playerCount, counted from 1.
    Player& player(int number) {
        assert(number >= 1 && number <= maxPlayers);
        return players[number - 1];
    }
    const Player& player(int number) const {
        assert(number >= 1 && number <= maxPlayers);
        return players[number - 1];
    }
    bool isSoundOn() const { return soundOn == -1; }
};

// The two poses of the horse sprite, as shape strings.
inline constexpr const char* gallopFrame1Shape = "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld";
inline constexpr const char* gallopFrame2Shape = "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl";
inline constexpr char titleOrnamentCode = 19;

}  // namespace brivantelo
