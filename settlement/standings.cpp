#include <string>

#include "console/cp437.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr const char* escKey = "\x1b";
constexpr int patternRowPairs = 8;
constexpr int framesPerRow = 16;
constexpr int nameRow = 23;
constexpr int middleBoxRow = 10;
constexpr int playerBoxRow = 18;
// The right edge of the frame in the middle of the table, inside the black body.
constexpr int middleBoxEnd = 42;

// The short pauses between the two frames of a player, and the final wait for a key.
constexpr double frameDelaySeconds = 0.1;
constexpr double standingsPauseSeconds = 3;
constexpr double finalWaitSeconds = 5;

constexpr float risingToneTicks = 0.1f;
constexpr float fallingToneTicks = 0.7f;

// Columns 1, 24, 47 and 70 for players 1 to 4.
int playerColumn(int playerNumber) {
    return 23 * playerNumber - 22;
}

std::string repeated(std::string_view item, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += item;
    }
    return text;
}

// Rows 1 to 16 of small frames; false when Esc was read between two of them.
bool drawPattern(Console& console) {
    const std::string tops = repeated(cp437::fromUtf8("┌───┐"), framesPerRow);
    const std::string bottoms = repeated(cp437::fromUtf8("└───┘"), framesPerRow);
    for (int pair = 0; pair < patternRowPairs; ++pair) {
        console.print({tops});
        if (console.readKey() == escKey) {
            return false;
        }
        console.print({bottoms});
    }
    return true;
}

void drawHeading(Console& console) {
    console.setColor(14, 10);
    const char* const heading[] = {
        "╔═════════════════════════════════════════╗",
        "║     H O R S E               C A S H     ║",
        "╚═╦═════════════════════════════════════╦═╝",
    };
    int row = 6;
    for (const char* line : heading) {
        console.locate(row++, 20);
        console.println({cp437::fromUtf8(line)});
    }
    const std::string side = cp437::fromUtf8("║");
    for (row = 9; row <= 13; ++row) {
        console.locate(row, 22);
        console.print({side});
        console.setColor(std::nullopt, 0);
        console.print({Spc{37}});
        console.setColor(std::nullopt, 10);
        console.println({side});
    }
}

void presentPlayer(const GameState& state, Console& console, Canvas& canvas, int playerNumber) {
    const Player& player = state.player(playerNumber);
    console.setColor(7, 0);
    console.locate(nameRow, playerColumn(playerNumber));
    console.println({player.name});

    const std::string boxText = numberText(player.cash) + "$";
    const int length = static_cast<int>(boxText.size());
    const int middleColumn = middleBoxEnd - 2 - length;

    console.setColor(0, 2);
    drawCashBox(console, middleBoxRow, middleColumn, boxText);
    canvas.wait(frameDelaySeconds);
    if (state.isSoundOn()) {
        for (int frequencyHz = 200; frequencyHz <= 400; frequencyHz += 20) {
            canvas.playTone(static_cast<float>(frequencyHz), risingToneTicks);
        }
    }
    console.setColor(7, 0);
    for (int row = middleBoxRow; row < middleBoxRow + 3; ++row) {
        console.locate(row, middleColumn);
        console.print({Spc{length + 3}});
    }
    canvas.wait(frameDelaySeconds);

    console.setColor(0, 2);
    drawCashBox(console, playerBoxRow, playerColumn(playerNumber), boxText);
    if (state.isSoundOn()) {
        for (int frequencyHz = 400; frequencyHz >= 200; frequencyHz -= 10) {
            canvas.playTone(static_cast<float>(frequencyHz), fallingToneTicks);
        }
    }
}

}  // namespace

void showCashStandings(GameState& state, Console& console, Canvas& canvas) {
    console.setColor(15, 0, 11);
    console.clearScreen();
    console.setColor(std::nullopt, 4);
    if (!drawPattern(console)) {
        return;
    }
    drawHeading(console);

    const int playerCount = roundHalfEven(state.playerCount);
    for (int number = 1; number <= playerCount; ++number) {
        presentPlayer(state, console, canvas, number);
    }
    canvas.wait(standingsPauseSeconds);
    // Keys pressed during the presentation do not end the table; only a later one does.
    console.discardKeys();
    console.waitForKeyFor(finalWaitSeconds);
}

void drawCashBox(Console& console, int boxRow, int boxColumn, std::string_view boxText) {
    // Each piece is printed on its own, so a frame too wide for the row wraps piece by piece.
    const int length = static_cast<int>(boxText.size());
    const std::string rule = repeated(cp437::fromUtf8("─"), length + 1);
    console.locate(boxRow, boxColumn);
    console.println({cp437::fromUtf8("┌"), rule, cp437::fromUtf8("┐")});
    console.locate(boxRow + 1, boxColumn);
    console.println({cp437::fromUtf8("│"), boxText, cp437::fromUtf8(" │")});
    console.locate(boxRow + 2, boxColumn);
    console.println({cp437::fromUtf8("└"), rule, cp437::fromUtf8("┘")});
}

}  // namespace brivantelo
