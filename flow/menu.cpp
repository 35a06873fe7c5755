/*
 * Draws the menu and waits on it until a key picks the next phase. The texts, one set per
 * language, and the table of key lines are constants whose sizes are checked at compile time, so a
 * translation that would not fit stops the build. showMenu draws the fixed part once, then loops:
 * read a key, redraw the sound line, act on the key. The sound switch in GameState is the only
 * state changed here, and it outlives the menu.
 */
#include <string>
#include <string_view>

#include "console/pc_colors.h"
#include "flow/screens.h"

namespace brivantelo {
namespace {

// The menu's texts. Each key line is the key's name, then its text right after it.
struct MenuTexts {
    std::string_view prompt;
    std::string_view instructionsLine;
    std::string_view playLine;
    std::string_view leaveLine;
    std::string_view soundSwitchLine;
    // The sound line: a label in the key's colours, then the setting.
    std::string_view soundLabel;
    // Padded with blanks to the length of the other setting: "   > attivo.   " and "   >
    // disattivo." are both 15 characters, so no letters of the longer word stay behind after a
    // switch.
    std::string_view soundOn;
    std::string_view soundOff;
};

constexpr MenuTexts italianMenu{
    .prompt = "Premi:",
    .instructionsLine = "   > per le istruzioni.",
    .playLine = "   > per giocare.",
    .leaveLine = "   > per uscire.",
    .soundSwitchLine = "   > (dis)abilita il suono.",
    .soundLabel = "Suono",
    .soundOn = "   > attivo.   ",
    .soundOff = "   > disattivo.",
};

constexpr MenuTexts englishMenu{
    .prompt = "Press:",
    .instructionsLine = "   > for the rules.",
    .playLine = "   > to play.",
    .leaveLine = "   > to leave.",
    .soundSwitchLine = "   > sound on or off.",
    .soundLabel = "Sound",
    .soundOn = "   > on.       ",
    .soundOff = "   > off.      ",
};

// Where each text stands: the banner, the prompt, and the key lines from the key's column.
constexpr int bannerRow = 5;
constexpr int bannerColumn = 25;
constexpr int promptRow = 10;
constexpr int promptColumn = 15;
struct KeyLine {
    int row;
    int column;
    MenuKey key;
    // A pointer to member, so that one table of positions serves both languages; texts.*line.text
    // picks the string from whichever set is in use.
    std::string_view MenuTexts::*text;
};
constexpr KeyLine keyLines[] = {
    {14, 8, instructionsKey, &MenuTexts::instructionsLine},
    {16, 8, playKey, &MenuTexts::playLine},
    {18, 7, leaveKey, &MenuTexts::leaveLine},
    {22, 7, soundKey, &MenuTexts::soundSwitchLine},
};
constexpr int soundLineRow = 23;
constexpr int soundLineColumn = 7;

constexpr bool fits(const MenuTexts& texts) {
    // Both settings are as long, so each covers the other, and the label and the setting
    // together take no more than in Italian.
    if (cellCount(texts.soundOn) != cellCount(texts.soundOff) ||
        cellCount(texts.soundLabel) + cellCount(texts.soundOn) >
            cellCount(italianMenu.soundLabel) + cellCount(italianMenu.soundOn) ||
        !fitsField(texts.prompt, italianMenu.prompt)) {
        return false;
    }
    for (const KeyLine& line : keyLines) {
        if (!fitsField(texts.*line.text, italianMenu.*line.text)) {
            return false;
        }
    }
    return true;
}
static_assert(fits(italianMenu));
static_assert(fits(englishMenu));
// The menu prints its texts without cp437::fromUtf8, so the English ones are held to plain text
// here.
static_assert(isPlainText(englishMenu.prompt) && isPlainText(englishMenu.instructionsLine) &&
              isPlainText(englishMenu.playLine) && isPlainText(englishMenu.leaveLine) &&
              isPlainText(englishMenu.soundSwitchLine) && isPlainText(englishMenu.soundLabel) &&
              isPlainText(englishMenu.soundOn) && isPlainText(englishMenu.soundOff));

const MenuTexts& menuTexts(const GameState& state) {
    return textsIn(state.language(), italianMenu, englishMenu);
}

// The text goes on where the key name ends, so its column depends on the length of the name. Light
// green on red stays in force afterwards.
void showKeyLine(Console& console, int row, int column, std::string_view keyName,
                 std::string_view text) {
    console.locate(row, column);
    console.setColor(LightGreen, Yellow);
    console.print({keyName});
    console.setColor(LightGreen, Red);
    console.print({text});
}

void showMenuScreen(const GameState& state, Console& console) {
    const MenuTexts& texts = menuTexts(state);
    // The background comes before the clear, which fills the screen with it.
    console.setColor(std::nullopt, LightBlue);
    console.clearScreen();
    const std::string ornament(1, state.titleOrnament);
    console.setColor(LightGreen + Blink, Red);
    console.locate(bannerRow, bannerColumn);
    console.println({" $ ", ornament, " $  B R I V A N T E L O  $ ", ornament, " $ "});
    console.setColor(LightGreen, Red);
    console.locate(promptRow, promptColumn);
    console.print({texts.prompt});
    for (const KeyLine& line : keyLines) {
        showKeyLine(console, line.row, line.column, line.key.name, texts.*line.text);
    }
}

void showSoundLine(const GameState& state, Console& console) {
    const MenuTexts& texts = menuTexts(state);
    showKeyLine(console, soundLineRow, soundLineColumn, texts.soundLabel,
                state.isSoundOn() ? texts.soundOn : texts.soundOff);
}

// An empty string, read when no key is waiting, and strings of several characters match no key;
// the size test also guards typed[0].
bool isKey(const std::string& typed, const MenuKey& key) {
    return typed.size() == 1 && key.characters.find(typed[0]) != std::string_view::npos;
}

}  // namespace

GamePhase showMenu(GameState& state, Console& console, Canvas&) {
    showMenuScreen(state, console);
    for (;;) {
        const std::string key = console.readKey();
        // Drawn on each pass before the key is handled: the first pass shows the current setting,
        // and a switch made below appears on the next.
        showSoundLine(state, console);
        if (isKey(key, soundKey)) {
            // The complement turns -1 into 0 and 0 into -1. It needs an integer, hence the
            // rounding. A value of 1 would go to -2 and back, never reaching 0.
            state.soundOn = static_cast<float>(~roundHalfEven(state.soundOn));
        } else if (isKey(key, leaveKey)) {
            return GamePhase::Quit;
        } else if (isKey(key, instructionsKey)) {
            // The instructions page is drawn on the background the menu leaves in force.
            console.setColor(LightCyan);
            // That background is the red left by showSoundLine; showInstructions clears the screen
            // before it sets any colour.
            return GamePhase::Instructions;
        } else if (isKey(key, playKey)) {
            return GamePhase::PlayerCount;
        }
        // Idles only when nothing was read. After a sound switch the loop goes straight round, so
        // the new setting shows without waiting for another key.
        if (key.empty()) {
            console.idleForKey();
        }
    }
}

}  // namespace brivantelo
