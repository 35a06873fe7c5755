/*
 * Announces that a player has run out of money and takes that player out of the game. The notice
 * is printed in the game's language and sounded if sound is on; then the later players close the
 * gap and the count drops by one. scanBankruptcies calls this for a player whose cash is 0, and
 * goes on according to the result. The texts are checked against the screen layout at compile
 * time.
 */
#include <array>
#include <cassert>
#include <string_view>

#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr float sweepToneTicks = 0.15f;
constexpr int sweepSpanHz = 50;
constexpr float closingToneHz = 37;
constexpr float closingToneTicks = 24;
constexpr float noticeSeconds = 5;

constexpr int comfortLineCount = 3;
struct BankruptcyTexts {
    // After the player's name.
    std::string_view broke;
    std::array<std::string_view, comfortLineCount> comfort;
};

constexpr BankruptcyTexts italianBankruptcy{
    .broke = ",sei  al  verde   !!!!!!",
    .comfort = {"Mi dispiace per te,", "ma i cavalli non sono il tuo forte.",
                "Tornatene pure a casa."},
};

constexpr BankruptcyTexts englishBankruptcy{
    .broke = ", you're broke  !!!!!!",
    .comfort = {"Sorry, old friend,", "but horses are just not your thing.",
                "Off home with you now."},
};

// The notice's rows on the 40-column screen: the name's, then the comfort's.
constexpr Place brokePlace{15, 8};
constexpr std::array<Place, comfortLineCount> comfortPlaces{{{16, 12}, {17, 3}, {18, 8}}};

// Names vary in length, so the first row is checked with the longest one: starting at column 8,
// name and text together must end within 40 columns.
constexpr bool fits(const BankruptcyTexts& texts, bool plain) {
    if (!fitsField(texts.broke, italianBankruptcy.broke) ||
        !endsWithinRow(brokePlace.column + static_cast<int>(longestName), texts.broke, 40) ||
        (plain && !isPlainText(texts.broke))) {
        return false;
    }
    for (int line = 0; line < comfortLineCount; ++line) {
        if (!fitsField(texts.comfort[line], italianBankruptcy.comfort[line]) ||
            (plain && !isPlainText(texts.comfort[line]))) {
            return false;
        }
    }
    return true;
}
static_assert(fits(italianBankruptcy, false));
static_assert(fits(englishBankruptcy, true));

}  // namespace

bool showBankruptcyNotice(GameState& state, Console& console, Canvas& canvas, int playerNumber) {
    const int playerCount = roundHalfEven(state.playerCount);
    assert(playerNumber >= 1 && playerNumber <= playerCount);

    // Earlier notices stay under this one: nothing clears these rows first.
    const BankruptcyTexts& texts = textsIn(state.language(), italianBankruptcy, englishBankruptcy);
    console.setColor(Yellow, LightRed);
    console.locate(brokePlace.row, brokePlace.column);
    console.println({state.player(playerNumber).name, texts.broke});
    for (int line = 0; line < comfortLineCount; ++line) {
        console.locate(comfortPlaces[line].row, comfortPlaces[line].column);
        console.println({texts.comfort[line]});
    }

    if (state.isSoundOn()) {
        // Four rising sweeps, each lower than the one before: 400 to 450 Hz, down to 100 to 150.
        // Both ends sound, so a sweep is 51 tones, 7.65 ticks in all.
        for (const int startHz : {400, 300, 200, 100}) {
            for (int frequencyHz = startHz; frequencyHz <= startHz + sweepSpanHz; ++frequencyHz) {
                canvas.playTone(static_cast<float>(frequencyHz), sweepToneTicks);
            }
        }
        canvas.playTone(closingToneHz, closingToneTicks);
    }

    // Only the name and the cash move up; the turn's bets are placed afresh for everyone.
    for (int number = playerNumber; number < playerCount; ++number) {
        // Going upwards reads each slot before it is overwritten. With four players and player 2
        // broke, 3 moves to 2 and 4 to 3; slot 4 keeps its old values, outside the new count.
        state.player(number).name = state.player(number + 1).name;
        state.player(number).cash = state.player(number + 1).cash;
    }
    canvas.timedWait(noticeSeconds);
    state.playerCount = static_cast<float>(playerCount - 1);
    // False when the last player has gone, which scanBankruptcies turns into GameOver.
    return state.playerCount > 0;
}

}  // namespace brivantelo
