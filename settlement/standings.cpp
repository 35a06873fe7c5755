#include <cassert>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

// The pattern: rows of small frames, five columns each, across the 80-column screen.
constexpr int patternRowPairs = 8;
constexpr int patternFrameWidth = 5;
constexpr int framesPerRow = 80 / patternFrameWidth;

// The heading's three lines, and under them the black body between its two sides.
constexpr int headingRow = 6;
constexpr int headingColumn = 20;
constexpr int bodyTopRow = headingRow + 3;
constexpr int bodyBottomRow = 13;
constexpr int bodySideColumn = headingColumn + 2;
constexpr int bodyWidth = 37;

constexpr int nameRow = 23;
constexpr int middleBoxRow = 10;
constexpr int playerBoxRow = 18;
// The right edge of the frame in the middle of the table, inside the black body.
constexpr int middleBoxEnd = 42;
// A cash box is three rows high and its text's length plus three wide: the two sides and
// a blank after the text.
constexpr int cashBoxRows = 3;
int cashBoxWidth(int textLength) {
    return textLength + 3;
}

// Each player's column, from the first on, one player's share of the screen apart:
// 1, 24, 47 and 70.
constexpr int firstPlayerColumn = 1;
constexpr int playerColumnSpacing = 23;

// The short pauses between the two frames of a player, and the final wait for a key.
constexpr double frameDelaySeconds = 0.1;
constexpr float standingsPauseSeconds = 3;
constexpr double finalWaitSeconds = 5;

// Each amount rises from sweepLowHz to sweepHighHz as it is framed in the middle, and falls
// back as it is framed above its name.
constexpr int sweepLowHz = 200;
constexpr int sweepHighHz = 400;
constexpr int risingStepHz = 20;
constexpr int fallingStepHz = 10;
constexpr float risingToneTicks = 0.1f;
constexpr float fallingToneTicks = 0.7f;

int playerColumn(int playerNumber) {
    assert(playerNumber >= 1 && playerNumber <= maxPlayers);
    return firstPlayerColumn + playerColumnSpacing * (playerNumber - 1);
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
        if (console.readKey() == std::string(1, keyChar::esc)) {
            return false;
        }
        console.print({bottoms});
    }
    return true;
}

// The heading's frame, around its title.
constexpr const char* headingTop = "╔═════════════════════════════════════════╗";
constexpr const char* headingSide = "║";
constexpr const char* headingBottom = "╚═╦═════════════════════════════════════╦═╝";

struct StandingsTexts {
    // Between the frame's sides.
    std::string_view title;
};
// The title is English in the game already, and stays as it is.
constexpr StandingsTexts italianStandings{.title = "     H O R S E               C A S H     "};
constexpr StandingsTexts englishStandings = italianStandings;

// The title fills the frame from side to side.
constexpr bool fits(const StandingsTexts& texts) {
    return cellCount(texts.title) + 2 == cellCount(headingTop) &&
           cellCount(headingBottom) == cellCount(headingTop);
}
static_assert(fits(italianStandings));
static_assert(fits(englishStandings) && isPlainText(englishStandings.title));

void drawHeading(const GameState& state, Console& console) {
    console.setColor(Yellow, LightGreen);
    const std::string side = cp437::fromUtf8(headingSide);
    const StandingsTexts& texts = textsIn(state.language(), italianStandings, englishStandings);
    const std::string heading[] = {
        cp437::fromUtf8(headingTop),
        side + cp437::fromUtf8(texts.title) + side,
        cp437::fromUtf8(headingBottom),
    };
    int row = headingRow;
    for (const std::string& line : heading) {
        console.locate(row++, headingColumn);
        console.println({line});
    }
    for (row = bodyTopRow; row <= bodyBottomRow; ++row) {
        console.locate(row, bodySideColumn);
        console.print({side});
        console.setColor(std::nullopt, Black);
        console.print({Spc{bodyWidth}});
        console.setColor(std::nullopt, LightGreen);
        console.println({side});
    }
}

void presentPlayer(const GameState& state, Console& console, Canvas& canvas, int playerNumber) {
    const Player& player = state.player(playerNumber);
    console.setColor(LightGray, Black);
    console.locate(nameRow, playerColumn(playerNumber));
    console.println({player.name});

    const std::string boxText = numberText(player.cash) + "$";
    const int length = static_cast<int>(boxText.size());
    const int middleColumn = middleBoxEnd + 1 - cashBoxWidth(length);

    console.setColor(Black, Green);
    drawCashBox(console, middleBoxRow, middleColumn, boxText);
    canvas.pause(frameDelaySeconds);
    if (state.isSoundOn()) {
        for (int frequencyHz = sweepLowHz; frequencyHz <= sweepHighHz;
             frequencyHz += risingStepHz) {
            canvas.playTone(static_cast<float>(frequencyHz), risingToneTicks);
        }
    }
    console.setColor(LightGray, Black);
    for (int row = middleBoxRow; row < middleBoxRow + cashBoxRows; ++row) {
        console.locate(row, middleColumn);
        console.print({Spc{cashBoxWidth(length)}});
    }
    canvas.pause(frameDelaySeconds);

    console.setColor(Black, Green);
    drawCashBox(console, playerBoxRow, playerColumn(playerNumber), boxText);
    if (state.isSoundOn()) {
        for (int frequencyHz = sweepHighHz; frequencyHz >= sweepLowHz;
             frequencyHz -= fallingStepHz) {
            canvas.playTone(static_cast<float>(frequencyHz), fallingToneTicks);
        }
    }
}

}  // namespace

void showCashStandings(GameState& state, Console& console, Canvas& canvas) {
    console.setColor(White, Black, LightCyan);
    console.clearScreen();
    console.setColor(std::nullopt, Red);
    if (!drawPattern(console)) {
        return;
    }
    drawHeading(state, console);

    const int playerCount = roundHalfEven(state.playerCount);
    for (int number = 1; number <= playerCount; ++number) {
        presentPlayer(state, console, canvas, number);
    }
    canvas.timedWait(standingsPauseSeconds);
    // Keys pressed during the presentation do not end the table; only a later one does.
    console.discardKeys();
    console.waitForKeyFor(finalWaitSeconds);
}

void drawCashBox(Console& console, int boxRow, int boxColumn, std::string_view boxText) {
    // Each piece is printed on its own, so a frame too wide for the row wraps piece by piece.
    const int length = static_cast<int>(boxText.size());
    const std::string rule = repeated(cp437::fromUtf8("─"), cashBoxWidth(length) - 2);
    console.locate(boxRow, boxColumn);
    console.println({cp437::fromUtf8("┌"), rule, cp437::fromUtf8("┐")});
    console.locate(boxRow + 1, boxColumn);
    console.println({cp437::fromUtf8("│"), boxText, cp437::fromUtf8(" │")});
    console.locate(boxRow + 2, boxColumn);
    console.println({cp437::fromUtf8("└"), rule, cp437::fromUtf8("┘")});
}

}  // namespace brivantelo
