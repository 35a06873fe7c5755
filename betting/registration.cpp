#include <string>

#include "betting/betting.h"
#include "betting/private/typed_answer.h"

namespace brivantelo {
namespace {

constexpr std::size_t longestName = 7;
constexpr int messageRow = 21;
constexpr int messageColumn = 18;
// Long enough to read the message; the screen then goes on by itself.
constexpr double longNameMessageSeconds = 2.0;

}  // namespace

GamePhase askPlayerCount(GameState& state, Console& console, Canvas&) {
    console.setColor(10, 6);
    console.clearScreen();
    console.locate(10, 14);
    const std::string playerCountAnswer = console.inputLine("Quanti giocatori (1-4)");
    state.answer = playerCountAnswer;

    // No game has begun yet, so an end by 0 here shows no standings.
    state.skipStandings = 1;
    checkNumericAnswer(state);
    state.skipStandings = 0;

    if (state.answerInvalid == 1) {
        state.answerInvalid = 0;
        console.beep();
        return GamePhase::PlayerCount;
    }
    const float playerCount = answerValue(playerCountAnswer);
    if (playerCount < 1 || playerCount > maxPlayers) {
        console.beep();
        return GamePhase::PlayerCount;
    }
    for (Player& player : state.players) {
        player.name.clear();
    }
    console.println();
    state.playerCount = playerCount;
    return GamePhase::PlayerNames;
}

GamePhase askPlayerNames(GameState& state, Console& console, Canvas& canvas) {
    const int playerCount = roundHalfEven(state.playerCount);
    for (int number = 1; number <= playerCount; ++number) {
        for (;;) {
            console.locate(std::nullopt, 10);
            console.setColor(10, 6);
            console.print({"COME TI CHIAMI GIOC. ", number});
            const TypedAnswer typed = readAnswer(console);

            if (typed.text.size() > longestName) {
                console.beep();
                console.setColor(14, 4);
                console.locate(messageRow, messageColumn);
                console.print({"Per favore,batti nomi con meno di 8 lettere."});
                canvas.wait(longNameMessageSeconds);
                console.setColor(10, 6);
                console.locate(messageRow, messageColumn);
                console.print({Spc{44}});
                wipeAnswer(console, typed);
                continue;
            }
            if (typed.text.empty()) {
                console.beep();
                // Blanks typed alone leave their echo; wipe it with the rest.
                wipeAnswer(console, typed);
                continue;
            }
            state.player(number).name = typed.text;
            break;
        }
    }
    return GamePhase::Betting;
}

}  // namespace brivantelo
