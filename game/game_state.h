// The one record of mutable game state, shared by every phase.
#pragma once

#include <array>
#include <cassert>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "game/data_list.h"
#include "game/texts.h"

namespace brivantelo {

constexpr float startingCash = 500;
constexpr float startX = 10;
constexpr float finishX = 315;
constexpr int maxPlayers = 4;
constexpr int horseCount = 5;
// Every horse name is as long, with its trailing blanks; a player's name is at most this long.
constexpr int horseNameWidth = 14;
constexpr std::size_t longestName = 7;
static_assert(DataList::horseNameCount == horseCount);
// `winner` while no horse has finished: the slot after the horses', which always holds 0.
constexpr int noWinner = horseCount + 1;

// The menu's keys, each as the menu names it on the screen (in every language) and as the
// program reads it: any one of `characters`. F1 and F2 are defined at start-up to deliver
// their character, so that the menu reads them as it reads any other key (Ctrl+Z and » give
// the same).
struct MenuKey {
    std::string_view name;
    std::string_view characters;
    // The function key defined to deliver the character; 0 for a key that types it.
    int functionKey = 0;
};
constexpr MenuKey instructionsKey{"F1", "\x1a", 1};
constexpr MenuKey playKey{"F2", "\xaf", 2};
constexpr MenuKey leaveKey{"Esc", "\x1b"};
constexpr MenuKey soundKey{"S", "Ss"};
static_assert(leaveKey.characters[0] == keyChar::esc);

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

    // Every screen shows its texts in this language; Italian unless chosen otherwise.
    Language language() const { return language_; }
    void setLanguage(Language language) {
        language_ = language;
        dataList.setLanguage(language);
    }

  private:
    Language language_ = Language::Italian;
};

// The two poses of the horse sprite, as shape strings.
inline constexpr const char* gallopFrame1Shape = "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld";
inline constexpr const char* gallopFrame2Shape = "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl";
inline constexpr char titleOrnamentCode = 19;

}  // namespace brivantelo
