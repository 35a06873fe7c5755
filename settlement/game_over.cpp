#include <array>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr const char* gameOverTune = "l8ggeagp16l4el8fdl2c";
// A short breath after the last notice before the screen turns green.
constexpr double pauseSeconds = 0.7;

constexpr int screenWidth = 40;
// The box of the headline, which fills the rows it stands on.
constexpr const char* boxTop = "╔══════════════════════════════════════╗";
constexpr const char* boxBlankRow = "║                                      ║";
constexpr const char* boxBottom = "╚══════════════════════════════════════╝";
constexpr const char* boxSide = "║";
static_assert(cellCount(boxTop) == screenWidth && cellCount(boxBlankRow) == screenWidth &&
              cellCount(boxBottom) == screenWidth);

struct GameOverTexts {
    // Inside the box, from one side to the other.
    std::string_view headline;
    // Each fills its row, so its line end leaves no empty row.
    std::array<std::string_view, 2> remarks;
    // The last row: a lead, then the punch line in its own colours.
    std::string_view lead;
    std::string_view punchLine;
};

constexpr GameOverTexts italianGameOver{
    .headline = " ECCEZIONALE ! SIETE TUTTI IN ROSSO !!",
    .remarks = {" Questa volta vi e' andata male , eh ?! ",
                " Non vi posso dire di darvi all'ippica, "},
    .lead = " e allora:",
    .punchLine = "DATEVI ALL'EPICA !!! ",
};

constexpr GameOverTexts englishGameOver{
    .headline = " BRILLIANT ! YOU'RE ALL IN THE RED !! ",
    .remarks = {" Not your lucky day this time, eh ?!    ",
                " No use telling you to try the turf,    "},
    .lead = " so: ",
    .punchLine = "TRY THE SURF !!! ",
};

constexpr int boxRow = 5;
constexpr int remarksRow = 13;

constexpr bool fits(const GameOverTexts& texts, bool plain) {
    for (const std::string_view remark : texts.remarks) {
        if (cellCount(remark) != screenWidth || (plain && !isPlainText(remark))) {
            return false;
        }
    }
    return cellCount(texts.headline) == screenWidth - 2 &&
           cellCount(texts.lead) + cellCount(texts.punchLine) < screenWidth &&
           (!plain || (isPlainText(texts.headline) && isPlainText(texts.lead) &&
                       isPlainText(texts.punchLine)));
}
static_assert(fits(italianGameOver, false));
static_assert(fits(englishGameOver, true));

}  // namespace

GamePhase showGameOver(GameState& state, Console& console, Canvas& canvas) {
    canvas.pause(pauseSeconds);
    console.setColor(DarkGray, Green);
    console.clearScreen();
    if (state.isSoundOn()) {
        canvas.playTune(gameOverTune);
    }

    const GameOverTexts& texts = textsIn(state.language(), italianGameOver, englishGameOver);
    // Each line fills its 40-column row, so its line end leaves no empty row.
    const std::string side = cp437::fromUtf8(boxSide);
    const std::string box[] = {
        cp437::fromUtf8(boxTop),
        cp437::fromUtf8(boxBlankRow),
        side + cp437::fromUtf8(texts.headline) + side,
        cp437::fromUtf8(boxBlankRow),
        cp437::fromUtf8(boxBottom),
    };
    console.locate(boxRow, 1);
    for (const std::string& line : box) {
        console.println({line});
    }

    console.locate(remarksRow, 1);
    for (const std::string_view remark : texts.remarks) {
        console.println({remark});
    }
    console.print({texts.lead});
    console.setColor(Yellow + Blink, LightRed);
    console.println({texts.punchLine});

    // Keys typed during the notices or the tune must not skip the screen.
    console.discardKeys();
    console.waitForKey();
    console.setWidth(80);
    state.skipStandings = true;
    return GamePhase::EndOfGame;
}

}  // namespace brivantelo
