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

// Asks one numeric question until the typed answer passes the check and `accepts` its value,
// keeping what was typed in `answerText`; returns the value.
template <typename PrintQuestion, typename Accepts>
float askNumber(GameState& state, Console& console, std::string& answerText,
                PrintQuestion printQuestion, Accepts accepts) {
    for (;;) {
        printQuestion();
        const TypedAnswer typed = readAnswer(console);
        answerText = typed.text;
        state.answer = answerText;
        checkNumericAnswer(state);
        if (state.answerInvalid == 1) {
            state.answerInvalid = 0;
            refuse(console, typed);
            continue;
        }
        const float value = answerValue(answerText);
        if (accepts(value)) {
            return value;
        }
        refuse(console, typed);
    }
}

void askHorse(GameState& state, Console& console, Player& player) {
    player.horse = askNumber(
        state, console, player.horseAnswer,
        [&] {
            console.print({Tab{5}, player.name, ",su che cavallo punti (batti il numero)"});
        },
        [](float horse) { return horse >= 1 && horse <= horseCount; });
}

void askStake(GameState& state, Console& console, Player& player) {
    // The name is fetched once: a refused stake asks again with the same text.
    state.dataList.rewind();
    std::string rosterEntry;
    for (int read = 1; read <= roundHalfEven(player.horse); ++read) {
        rosterEntry = state.dataList.readNext();
    }
    player.horseName = rosterEntry;
    player.stake = askNumber(
        state, console, player.stakeAnswer,
        [&] {
            console.print({Tab{5}, player.name, ",quanto punti su ", player.horseName});
        },
        [&](float stake) { return stake <= player.cash; });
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
