/*
 * Draws the title screen once, then polls the keyboard until a key arrives and hands control on to
 * the menu. The texts exist in Italian and English and share one set of screen positions, so
 * compile-time checks hold them against the Italian wording before the drawing code can use them.
 */
#include <array>
#include <string>
#include <string_view>

#include "console/cp437.h"  // for fromUtf8
#include "console/pc_colors.h"
#include "flow/screens.h"

namespace brivantelo {
namespace {

// BRIVANTELO in block letters, five rows high: the game's name in every language.
constexpr std::array<const char*, 5> titleRows{
    "   █████  █████  ████ ██  ██  ████  ██  ██ ██████ ██████ ██      ████",
    "   ██  ██ ██  ██  ██  ██  ██ ██  ██ ███ ██   ██   ██     ██     ██  ██",
    "   █████  █████   ██  ██  ██ ██████ ██████   ██   █████  ██     ██  ██",
    "   ██  ██ ██ ██   ██   ████  ██  ██ ██ ███   ██   ██     ██     ██  ██",
    "   █████  ██  ██ ████   ██   ██  ██ ██  ██   ██   ██████ ██████  ████",
};

// Sizes both the credit texts and their places, which share an index. An initializer with too few
// credits still compiles and leaves the remaining ones empty.
constexpr int creditLineCount = 4;

struct TitleTexts {
    std::string_view subtitle;
    std::array<std::string_view, creditLineCount> credits;
    std::string_view prompt;
};

// Also the reference that fits() measures texts against, so rewording it changes what the English
// ones must fit.
constexpr TitleTexts italianTitle{
    .subtitle = " Corse al galoppo ",
    .credits = {"Un gioco di scommesse per 1-4 giocatori",
                "Cinque cavalli, un traguardo e 500 $ a testa per cominciare",
                "Scegliete il vostro cavallo, puntate con giudizio e seguite la corsa",
                "fino al traguardo: chi vince ritira sei volte la posta. In bocca al lupo !"},
    .prompt = "Premi un tasto per iniziare.",
};

constexpr TitleTexts englishTitle{
    .subtitle = " Off to the races ",
    .credits = {"A betting game for one to four players.",
                "Five horses, one finish line and 500 $ apiece to start with",
                "Pick your horse, bet with your head and follow the race all the way",
                "to the post: the winners take home six times their stake. Good luck !"},
    .prompt = "Press a key and let's begin.",
};

// Where the texts stand; each is printed on its own band of colour.
constexpr int titleRow = 5;
constexpr Place subtitlePlace{11, 35};
constexpr std::array<Place, creditLineCount> creditPlaces{{{17, 23}, {18, 16}, {19, 4}, {20, 4}}};
constexpr Place promptPlace{23, 27};

// With `plain` set, the subtitle, credits and prompt must each pass isPlainText as well; they are
// printed without the fromUtf8 conversion that the title rows get.
constexpr bool fits(const TitleTexts& texts, bool plain) {
    if (!fitsField(texts.subtitle, italianTitle.subtitle) ||
        !fitsField(texts.prompt, italianTitle.prompt)) {
        return false;
    }
    for (int line = 0; line < creditLineCount; ++line) {
        if (!fitsField(texts.credits[line], italianTitle.credits[line]) ||
            (plain && !isPlainText(texts.credits[line]))) {
            return false;
        }
    }
    return !plain || (isPlainText(texts.subtitle) && isPlainText(texts.prompt));
}
static_assert(fits(italianTitle, false));
static_assert(fits(englishTitle, true));

}  // namespace

GamePhase showTitle(GameState& state, Console& console, Canvas& canvas) {
    const TitleTexts& texts = textsIn(state.language(), italianTitle, englishTitle);
    console.setColor(LightBlue, Brown, LightGreen);
    console.clearScreen();
    console.locate(titleRow, 1);
    // One locate serves all five rows, since println moves down a line: they fill rows 5 to 9,
    // clear of the subtitle on row 11.
    for (const char* row : titleRows) {
        console.println({cp437::fromUtf8(row)});
    }

    console.setColor(Magenta, Green);
    console.locate(subtitlePlace.row, subtitlePlace.column);
    console.print({texts.subtitle});

    console.setColor(LightCyan, LightGreen);
    for (int line = 0; line < creditLineCount; ++line) {
        console.locate(creditPlaces[line].row, creditPlaces[line].column);
        console.print({texts.credits[line]});
    }

    console.setColor(Yellow, Green);
    console.locate(promptPlace.row, promptPlace.column);
    console.println({texts.prompt});

    // One random number per poll: how long the player takes to press a key moves the
    // random sequence on.
    for (;;) {
        const std::string key = console.readKey();
        // Drawn before the key is tested, so the poll that finds the key counts too: a key found
        // on the third poll has advanced the sequence by three.
        canvas.random();
        if (!key.empty()) {
            break;
        }
        // Reached only after an empty read, so a key already waiting ends the loop without idling.
        console.idleForKey();
    }
    return GamePhase::Menu;
}

}  // namespace brivantelo
