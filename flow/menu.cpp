/*
 * Draws the menu once and then polls the keyboard until a key leads to another phase. Each pass of
 * showMenu reads a key, redraws the sound line from the state and acts on the key, so the sound
 * switch is the only part of the screen that changes. The choice goes back to the caller as the
 * next GamePhase.
 */
#include <string>
#include <string_view>

#include "console/pc_colors.h"
#include "flow/screens.h"

namespace brivantelo {
namespace {

void showKeyLine(Console& console, int row, int column, std::string_view keyName,
                 std::string_view text) {
    console.locate(row, column);
    console.setColor(LightGreen, Yellow);
    console.print({keyName});
    console.setColor(LightGreen, Red);
    console.print({text});
}

void showMenuScreen(const GameState& state, Console& console) {
    console.setColor(std::nullopt, LightBlue);
    console.clearScreen();
    const std::string ornament(1, state.titleOrnament);
    console.setColor(LightGreen + Blink, Red);
    console.locate(5, 25);
    console.println({" $ ", ornament, " $  B R I V A N T E L O  $ ", ornament, " $ "});
    console.setColor(LightGreen, Red);
    console.locate(10, 15);
    console.print({"Premi:"});
    showKeyLine(console, 14, 8, "F1", "   > per le istruzioni.");
    showKeyLine(console, 16, 8, "F2", "   > per giocare.");
    showKeyLine(console, 18, 7, "Esc", "   > per uscire.");
    showKeyLine(console, 22, 7, "S", "   > (dis)abilita il suono.");
}

// Both texts are as long, so each covers the other.
constexpr std::string_view soundOnText = "   > attivo.   ";
constexpr std::string_view soundOffText = "   > disattivo.";
static_assert(soundOnText.size() == soundOffText.size());

void showSoundLine(const GameState& state, Console& console) {
    showKeyLine(console, 23, 7, "Suono", state.isSoundOn() ? soundOnText : soundOffText);
}

}  // namespace

GamePhase showMenu(GameState& state, Console& console, Canvas&) {
    showMenuScreen(state, console);
    for (;;) {
        const std::string key = console.readKey();
        // Drawn before the key is acted on, so the line is there even if the first key read leaves
        // the menu. It also leaves red as the background in force.
        showSoundLine(state, console);
        if (key == "S" || key == "s") {
            // ~-1 is 0 and ~0 is -1, so each press flips the switch; the new text appears on the
            // next pass.
            state.soundOn = static_cast<float>(~roundHalfEven(state.soundOn));
        } else if (key == std::string(1, keyChar::esc)) {
            return GamePhase::Quit;
        } else if (key == std::string(1, f1KeyChar)) {
            // The instructions page is drawn on the background the menu leaves in force.
            console.setColor(LightCyan);
            return GamePhase::Instructions;
        } else if (key == std::string(1, f2KeyChar)) {
            return GamePhase::PlayerCount;
        }
        // Idling only when no key was read lets keys already waiting be taken one after another
        // without a pause.
        if (key.empty()) {
            console.idle();
        }
    }
}

}  // namespace brivantelo
