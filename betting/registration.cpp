#include <string>
#include <string_view>

#include "betting/betting.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr PcColor registrationForeground = LightGreen;
constexpr PcColor registrationBackground = Brown;

constexpr int countRow = 10;
constexpr int countColumn = 14;

// Player i is asked on row 11 + i: the count's answer ends its row, and one more line end
// leaves a blank row before the first name.
constexpr int nameRowBefore = countRow + 1;
constexpr int namePromptColumn = 10;
constexpr std::string_view namePrompt = "COME TI CHIAMI GIOC. ";
// The player's number as printed: a blank, one digit, a blank.
constexpr int numberWidth = 3;
// The "? " the line editor prints before the answer.
constexpr int inputMarkWidth = 2;
constexpr int nameColumn =
    namePromptColumn + static_cast<int>(namePrompt.size()) + numberWidth + inputMarkWidth;
constexpr std::size_t longestName = 7;

constexpr int messageRow = 21;
constexpr int messageColumn = 18;
constexpr std::string_view longNameMessage = "Per favore,batti nomi con meno di 8 lettere.";
// Long enough to read the message; the screen then goes on by itself.
constexpr double longNameMessageSeconds = 2.0;

}  // namespace

GamePhase askPlayerCount(GameState& state, Console& console, Canvas&) {
    console.setColor(registrationForeground, registrationBackground);
    console.clearScreen();
    console.locate(countRow, countColumn);
    const std::string playerCountAnswer = console.inputLine("Quanti giocatori (1-4)");
    state.answer = playerCountAnswer;

    // No game has begun yet, so an end by 0 here shows no standings.
    state.skipStandings = true;
    const AnswerVerdict verdict = checkNumericAnswer(state);
    state.skipStandings = false;

    if (verdict == AnswerVerdict::Invalid) {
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
        // A refused name is asked again on this row even when a "Redo from start" has moved
        // the questions down: from its start, over whatever stands there.
        const int nameRow = nameRowBefore + number;
        for (;;) {
            console.locate(std::nullopt, namePromptColumn);
            console.setColor(registrationForeground, registrationBackground);
            console.print({namePrompt, number});
            const std::string name = console.inputLine("");

            if (name.size() > longestName) {
                console.beep();
                console.setColor(Yellow, Red);
                console.locate(messageRow, messageColumn);
                console.print({longNameMessage});
                canvas.pause(longNameMessageSeconds);
                console.setColor(registrationForeground, registrationBackground);
                console.locate(messageRow, messageColumn);
                console.print({Spc{static_cast<int>(longNameMessage.size())}});
                console.locate(nameRow, nameColumn);
                console.print({Spc{static_cast<int>(name.size())}});
                console.locate(nameRow, 1);
                continue;
            }
            if (name.empty()) {
                console.beep();
                console.locate(nameRow, 1);
                continue;
            }
            state.player(number).name = name;
            break;
        }
    }
    return GamePhase::Betting;
}

}  // namespace brivantelo
