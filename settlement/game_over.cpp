#include "console/cp437.h"
#include "console/pc_colors.h"
#include "settlement/settlement.h"

namespace brivantelo {
namespace {

constexpr const char* gameOverTune = "l8ggeagp16l4el8fdl2c";
// A short breath after the last notice before the screen turns green.
constexpr double pauseSeconds = 0.7;

}  // namespace

GamePhase showGameOver(GameState& state, Console& console, Canvas& canvas) {
    canvas.pause(pauseSeconds);
    console.setColor(DarkGray, Green);
    console.clearScreen();
    if (state.isSoundOn()) {
        canvas.playTune(gameOverTune);
    }

    // Each line fills its 40-column row, so its line end leaves no empty row.
    const char* const box[] = {
        "╔══════════════════════════════════════╗", "║                                      ║",
        "║ ECCEZIONALE ! SIETE TUTTI IN ROSSO !!║", "║                                      ║",
        "╚══════════════════════════════════════╝",
    };
    console.locate(5, 1);
    for (const char* line : box) {
        console.println({cp437::fromUtf8(line)});
    }

    console.locate(13, 1);
    console.println({" Questa volta vi e' andata male , eh ?! "});
    console.println({" Non vi posso dire di darvi all'ippica, "});
    console.print({" e allora:"});
    console.setColor(Yellow + Blink, LightRed);
    console.println({"DATEVI ALL'EPICA !!! "});

    // Keys typed during the notices or the tune must not skip the screen.
    console.discardKeys();
    console.waitForKey();
    console.setWidth(80);
    state.skipStandings = true;
    return GamePhase::EndOfGame;
}

}  // namespace brivantelo
