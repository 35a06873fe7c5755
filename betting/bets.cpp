#include <string>

#include "betting/betting.h"
#include "betting/private/typed_answer.h"

namespace brivantelo {
namespace {

constexpr int questionBackground = 13;
constexpr int screenBackground = 1;

void showCashList(const GameState& state, Console& console, int playerCount) {
    console.locate(2, 1);
    int cashListColumn = 1;
    for (int number = 1; number <= playerCount; ++number) {
        const Player& player = state.player(number);
        console.setColor(10, 4);
        console.print({Tab{cashListColumn}, player.name, " $", player.cash});
        cashListColumn = 22 * number;
    }
}

void showHorseList(GameState& state, Console& console) {
    console.setColor(14, 4);
    console.locate(7, 22);
    console.println({"-------- LISTA CAVALLI --------"});
    state.dataList.rewind();
    console.setColor(10, 6);
    for (int horse = 1; horse <= horseCount; ++horse) {
        console.locate(horse + 8, 28);
        const std::string rosterEntry = state.dataList.readNext();
        console.println({horse, ".  ", rosterEntry});
    }
}

// A refused answer is wiped on the screen's own background and the question is asked again
// over itself on the same row.
void refuse(Console& console, const TypedAnswer& typed) {
    console.beep();
    console.setColor(std::nullopt, screenBackground);
    wipeAnswer(console, typed);
    console.setColor(std::nullopt, questionBackground);
}

void askHorse(GameState& state, Console& console, Player& player) {
    for (;;) {
        console.print({Tab{5}, player.name, ",su che cavallo punti (batti il numero)"});
        const TypedAnswer typed = readAnswer(console);
        player.horseAnswer = typed.text;
        state.answer = player.horseAnswer;
        checkNumericAnswer(state);
        if (state.answerInvalid == 1) {
            state.answerInvalid = 0;
            refuse(console, typed);
            continue;
        }
        const float horse = answerValue(player.horseAnswer);
        if (horse < 1 || horse > horseCount) {
            refuse(console, typed);
            continue;
        }
        player.horse = horse;
        return;
    }
}

void askStake(GameState& state, Console& console, Player& player) {
    // The name is fetched once: a refused stake asks again with the same text.
    state.dataList.rewind();
    std::string rosterEntry;
    for (int read = 1; read <= roundHalfEven(player.horse); ++read) {
        rosterEntry = state.dataList.readNext();
    }
    player.horseName = rosterEntry;
    for (;;) {
        console.print({Tab{5}, player.name, ",quanto punti su ", player.horseName});
        const TypedAnswer typed = readAnswer(console);
        player.stakeAnswer = typed.text;
        state.answer = player.stakeAnswer;
        checkNumericAnswer(state);
        if (state.answerInvalid == 1) {
            state.answerInvalid = 0;
            refuse(console, typed);
            continue;
        }
        const float stake = answerValue(player.stakeAnswer);
        if (stake > player.cash) {
            refuse(console, typed);
            continue;
        }
        player.stake = stake;
        return;
    }
}

}  // namespace

GamePhase placeBets(GameState& state, Console& console, Canvas&) {
    const int playerCount = roundHalfEven(state.playerCount);
    console.setColor(14, screenBackground);
    console.clearScreen();
    showCashList(state, console, playerCount);
    showHorseList(state, console);

    console.setColor(14, questionBackground);
    console.locate(17, 1);
    for (int number = 1; number <= playerCount; ++number) {
        askHorse(state, console, state.player(number));
    }
    for (int number = 1; number <= playerCount; ++number) {
        askStake(state, console, state.player(number));
    }
    // Only now, so that a game ended by 0 at any question leaves every cash as it was.
    for (int number = 1; number <= playerCount; ++number) {
        Player& player = state.player(number);
        player.cash -= player.stake;
    }
    return GamePhase::Race;
}

}  // namespace brivantelo
