#include <string>
#include <string_view>

#include "betting/betting.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

constexpr PcColor registrationForeground = LightGreen;
constexpr PcColor registrationBackground = Brown;

struct RegistrationTexts {
    // Asked through the line editor, which adds "? ".
    std::string_view countQuestion;
    // Followed by the player's number.
    std::string_view namePrompt;
    std::string_view longNameMessage;
};

constexpr RegistrationTexts italianRegistration{
    .countQuestion = "Quanti giocatori (1-4)",
    .namePrompt = "COME TI CHIAMI GIOC. ",
    .longNameMessage = "Per favore,batti nomi con meno di 8 lettere.",
};

constexpr RegistrationTexts englishRegistration{
    .countQuestion = "How many players (1-4)",
    .namePrompt = "WHO ARE YOU, PLAYER",
    .longNameMessage = "Names of 7 letters at most, please.",
};

constexpr int countRow = 10;
constexpr int countColumn = 14;

// Player i is asked on row 11 + i: the count's answer ends its row, and one more line end
// leaves a blank row before the first name.
constexpr int nameRowBefore = countRow + 1;
constexpr int namePromptColumn = 10;
// The player's number as printed: a blank, one digit, a blank.
constexpr int numberWidth = 3;
// The "? " the line editor prints before the answer.
constexpr int inputMarkWidth = 2;
constexpr int nameColumn(const RegistrationTexts& texts) {
    return namePromptColumn + cellCount(texts.namePrompt) + numberWidth + inputMarkWidth;
}

constexpr int messageRow = 21;
constexpr int messageColumn = 18;

// Each text stays within its field, and the longest name fits its row after the prompt.
constexpr bool fits(const RegistrationTexts& texts) {
    return fitsField(texts.countQuestion, italianRegistration.countQuestion) &&
           fitsField(texts.namePrompt, italianRegistration.namePrompt) &&
           fitsField(texts.longNameMessage, italianRegistration.longNameMessage) &&
           nameColumn(texts) + static_cast<int>(longestName) - 1 <= 80;
}
static_assert(fits(italianRegistration));
static_assert(fits(englishRegistration));
static_assert(isPlainText(englishRegistration.countQuestion) &&
              isPlainText(englishRegistration.namePrompt) &&
              isPlainText(englishRegistration.longNameMessage));

const RegistrationTexts& registrationTexts(const GameState& state) {
    return textsIn(state.language(), italianRegistration, englishRegistration);
}

// Long enough to read the message; the screen then goes on by itself.
constexpr double longNameMessageSeconds = 2.0;

}  // namespace

GamePhase askPlayerCount(GameState& state, Console& console, Canvas&) {
    console.setColor(registrationForeground, registrationBackground);
    console.clearScreen();
    console.locate(countRow, countColumn);
    const std::string playerCountAnswer =
        console.inputLine(registrationTexts(state).countQuestion, Answer::Number);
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
    const RegistrationTexts& texts = registrationTexts(state);
    const int playerCount = roundHalfEven(state.playerCount);
    for (int number = 1; number <= playerCount; ++number) {
        // A refused name is asked again on this row even when a "Redo from start" has moved
        // the questions down: from its start, over whatever stands there.
        const int nameRow = nameRowBefore + number;
        for (;;) {
            console.locate(std::nullopt, namePromptColumn);
            console.setColor(registrationForeground, registrationBackground);
            console.print({texts.namePrompt, number});
            const std::string name = console.inputLine("");

            if (name.size() > longestName) {
                console.beep();
                console.setColor(Yellow, Red);
                console.locate(messageRow, messageColumn);
                console.print({texts.longNameMessage});
                canvas.pause(longNameMessageSeconds);
                console.setColor(registrationForeground, registrationBackground);
                console.locate(messageRow, messageColumn);
                console.print({Spc{cellCount(texts.longNameMessage)}});
                console.locate(nameRow, nameColumn(texts));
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
