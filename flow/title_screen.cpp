/*
 * Draws the title page once, then polls the keyboard until a key arrives and sends the game on to
 * the menu. The drawing is in place before the first poll, and the game state is neither read nor
 * changed.
 */
#include <array>
#include <string>

#include "console/cp437.h"  // for fromUtf8
#include "console/pc_colors.h"
#include "flow/screens.h"

namespace brivantelo {
namespace {

// BRIVANTELO in block letters, five rows high.
constexpr std::array<const char*, 5> titleRows{
    "   █████  █████  ████ ██  ██  ████  ██  ██ ██████ ██████ ██      ████",
    "   ██  ██ ██  ██  ██  ██  ██ ██  ██ ███ ██   ██   ██     ██     ██  ██",
    "   █████  █████   ██  ██  ██ ██████ ██████   ██   █████  ██     ██  ██",
    "   ██  ██ ██ ██   ██   ████  ██  ██ ██ ███   ██   ██     ██     ██  ██",
    "   █████  ██  ██ ████   ██   ██  ██ ██  ██   ██   ██████ ██████  ████",
};

}  // namespace

GamePhase showTitle(GameState&, Console& console, Canvas& canvas) {
    console.setColor(LightBlue, Brown, LightGreen);
    console.clearScreen();
    console.locate(5, 1);
    // println moves down after each row, so the letters fill screen rows 5 to 9 and row 10 stays
    // blank above the subtitle. Without fromUtf8 one block character would reach the console as
    // three bytes.
    for (const char* row : titleRows) {
        console.println({cp437::fromUtf8(row)});
    }

    console.setColor(Magenta, Green);
    console.locate(11, 35);
    console.print({" Corse al galoppo "});

    console.setColor(LightCyan, LightGreen);
    console.locate(17, 23);
    console.print({"Un gioco di scommesse per 1-4 giocatori"});
    console.locate(18, 16);
    console.print({"Cinque cavalli, un traguardo e 500 $ a testa per cominciare"});
    console.locate(19, 4);
    console.print({"Scegliete il vostro cavallo, puntate con giudizio e seguite la corsa"});
    console.locate(20, 4);
    // The six includes the stake: a player with 500 who bets 100 and wins holds 400 + 600 = 1000.
    console.print({"fino al traguardo: chi vince ritira sei volte la posta. In bocca al lupo !"});

    console.setColor(Yellow, Green);
    console.locate(23, 27);
    console.println({"Premi un tasto per iniziare."});

    // One random number per poll: how long the player takes to press a key moves the
    // random sequence on.
    for (;;) {
        const std::string key = console.readKey();
        // Drawn before the key is tested, so a key already waiting still costs one number, and
        // three empty polls followed by a key cost four.
        canvas.random();
        if (!key.empty()) {
            break;
        }
        console.idle();
    }
    return GamePhase::Menu;
}

}  // namespace brivantelo
