#include <cassert>

#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr float sweepToneTicks = 0.15f;
constexpr int sweepSpanHz = 50;
constexpr float closingToneHz = 37;
constexpr float closingToneTicks = 24;
constexpr float noticeSeconds = 5;

}  // namespace

bool showBankruptcyNotice(GameState& state, Console& console, Canvas& canvas, int playerNumber) {
    const int playerCount = roundHalfEven(state.playerCount);
    assert(playerNumber >= 1 && playerNumber <= playerCount);

    // Earlier notices stay under this one: nothing clears these rows first.
    console.setColor(Yellow, LightRed);
    console.locate(15, 8);
    console.println({state.player(playerNumber).name, ",sei  al  verde   !!!!!!"});
    console.locate(16, 12);
    console.println({"Mi dispiace per te,"});
    console.locate(17, 3);
    console.println({"ma i cavalli non sono il tuo forte."});
    console.locate(18, 8);
    console.println({"Tornatene pure a casa."});

    if (state.isSoundOn()) {
        for (const int startHz : {400, 300, 200, 100}) {
            for (int frequencyHz = startHz; frequencyHz <= startHz + sweepSpanHz; ++frequencyHz) {
                canvas.playTone(static_cast<float>(frequencyHz), sweepToneTicks);
            }
        }
        canvas.playTone(closingToneHz, closingToneTicks);
    }

    // Only the name and the cash move up; the turn's bets are placed afresh for everyone.
    for (int number = playerNumber; number < playerCount; ++number) {
        state.player(number).name = state.player(number + 1).name;
        state.player(number).cash = state.player(number + 1).cash;
    }
    canvas.timedWait(noticeSeconds);
    state.playerCount = static_cast<float>(playerCount - 1);
    return state.playerCount > 0;
}

}  // namespace brivantelo
