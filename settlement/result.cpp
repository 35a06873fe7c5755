#include <cassert>
#include <string>
#include <string_view>

#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr const char* winningTune = "p10l8gp12ggl5gl10efgefgefl1g";
constexpr float payoutFactor = 6;
constexpr float resultSeconds = 2.5F;

// The winner line: this text, then the winner's name in its own colours.
struct ResultTexts {
    std::string_view winnerLead;
};
constexpr ResultTexts italianResult{.winnerLead = "Ha vinto "};
constexpr ResultTexts englishResult{.winnerLead = "And it's "};
constexpr Place winnerLinePlace{13, 12};

// The name follows the lead where the Italian puts it, and ends on its 40-column row.
constexpr bool fits(const ResultTexts& texts) {
    return fitsField(texts.winnerLead, italianResult.winnerLead) &&
           endsWithinRow(winnerLinePlace.column + cellCount(texts.winnerLead), horseNameWidth, 40);
}
static_assert(fits(italianResult));
static_assert(fits(englishResult));
static_assert(isPlainText(englishResult.winnerLead));

}  // namespace

GamePhase settleRace(GameState& state, Console& console, Canvas& canvas) {
    // The tune plays over the finished race, before the page gives way to the text screen.
    if (state.isSoundOn()) {
        canvas.playTune(winningTune);
    }
    canvas.enterText();
    console.setColor(LightGreen, LightRed, Green);

    // The horse names lead the data list, in the order of the horses.
    const int winner = roundHalfEven(state.winner);
    assert(winner >= 1 && winner <= horseCount);
    state.dataList.rewind();
    std::string winnerName;
    for (int item = 0; item < winner; ++item) {
        winnerName = state.dataList.readNext();
    }
    console.locate(winnerLinePlace.row, winnerLinePlace.column);
    console.print({textsIn(state.language(), italianResult, englishResult).winnerLead});
    console.setColor(Yellow + Blink, Cyan);
    console.println({winnerName});

    const int playerCount = roundHalfEven(state.playerCount);
    for (int number = 1; number <= playerCount; ++number) {
        Player& player = state.player(number);
        if (player.horse == state.winner) {
            player.cash = player.cash + player.stake * payoutFactor;
        }
    }
    canvas.timedWait(resultSeconds);

    for (int slot = 0; slot < horseCount; ++slot) {
        state.horseX[slot] = startX;
        state.horsePrevX[slot] = startX;
    }
    return GamePhase::BankruptcyScan;
}

GamePhase scanBankruptcies(GameState& state, Console& console, Canvas& canvas) {
    // Each notice moves the later players up, so the pass starts again from player 1.
    bool restart = true;
    while (restart) {
        restart = false;
        const int playerCount = roundHalfEven(state.playerCount);
        for (int number = 1; number <= playerCount; ++number) {
            if (state.player(number).cash != 0) {
                continue;
            }
            if (!showBankruptcyNotice(state, console, canvas, number)) {
                return GamePhase::GameOver;
            }
            restart = true;
            break;
        }
    }
    console.setWidth(80);
    return GamePhase::Betting;
}

}  // namespace brivantelo
