#include <array>
#include <string>
#include <string_view>

#include "console/cp437.h"  // for fromUtf8
#include "console/pc_colors.h"
#include "flow/screens.h"

namespace brivantelo {
namespace {

constexpr int screenWidth = 80;
constexpr int paragraphCount = 3;
constexpr int rowsPerParagraph = 3;
using Paragraph = std::array<std::string_view, rowsPerParagraph>;

struct InstructionsTexts {
    // Printed after the game's name on the heading row.
    std::string_view heading;
    // The welcome, from its column, and the row after it.
    std::string_view welcome;
    std::string_view welcomeEnd;
    // Each paragraph is one text that runs on at the 80-column edge, given here row by row;
    // its blanks are laid out so that every row after the first begins with five blanks and
    // a new word. Rows left empty are not used.
    std::array<Paragraph, paragraphCount> paragraphs;
    std::string_view note;
    std::string_view prompt;
};

constexpr InstructionsTexts italianInstructions{
    .heading = "  -  I S T R U Z I O N I",
    .welcome = "Benvenuti alla corsa   dei  cavalli  che vi fará   tremare",
    .welcomeEnd = "     fino all'ultimo !",
    .paragraphs = {{
        {"           A questa divertente simulazione possono partecipare da  1 a 4        ",
         "     giocatori.Inizialmente il capitale a vostra disposizione sará di           ",
         "     500 $.Cercate di investirli bene !"},
        {"           All'inizio vorrei sapere quanti giocatori intendono parteci-         ",
         "     pare e,successivamente,su che cavallo intendono puntare e quanto           ",
         "     rischiano su di lui."},
        {"           Rispondete al mio quiz e poi..... armatevi di binocolo e             ",
         "     seguite la corsa  !!!", ""},
    }},
    .note = "        N.B.: Per interrompere il gioco premi '0' in un input numerico.",
    .prompt = "Premi un tasto per continuare.",
};

constexpr InstructionsTexts englishInstructions{
    .heading = "  -  T H E   R U L E S",
    .welcome = "Welcome to the horse race that will have you trembling",
    .welcomeEnd = "     right up to the very last stride !",
    .paragraphs = {{
        {"           From 1 to 4 players can take part in this merry simulation. At the   ",
         "     start each of you has 500 $ in your pocket, to bet on the horses as you    ",
         "     please: invest it wisely !"},
        {"           First of all I'd like to know how many of you are going to play;     ",
         "     then, one by one, which horse each of you is backing and how much of your  ",
         "     money you dare to risk on it."},
        {"           Answer my little quiz and then..... grab your binoculars and follow  ",
         "     the race !!!", ""},
    }},
    .note = "        N.B.: To stop the game, type '0' at any number question.",
    .prompt = "Press any key to carry on.",
};

constexpr Place headingPlace{4, 17};
constexpr Place welcomePlace{8, 13};
constexpr Place notePlace{20, 1};
constexpr Place promptPlace{23, 27};
// The welcome's two rows and every row of the paragraphs follow each other from here on.
constexpr int firstParagraphRow = welcomePlace.row + 2;

// A paragraph's rows are full but for its last, so that its line end closes that row and
// the text stands as laid out; a translation takes no more rows than the original.
constexpr bool laidOut(const Paragraph& paragraph, const Paragraph& original, bool plain) {
    int used = 0;
    while (used < rowsPerParagraph && !paragraph[used].empty()) {
        ++used;
    }
    for (int row = 0; row < rowsPerParagraph; ++row) {
        const int cells = cellCount(paragraph[row]);
        const bool fitting = row >= used      ? paragraph[row].empty()
                             : row + 1 < used ? cells == screenWidth
                                              : cells <= screenWidth;
        if (!fitting || (row < used && original[row].empty()) ||
            (plain && !isPlainText(paragraph[row]))) {
            return false;
        }
    }
    return used > 0;
}

constexpr bool fits(const InstructionsTexts& texts, bool plain) {
    for (int paragraph = 0; paragraph < paragraphCount; ++paragraph) {
        if (!laidOut(texts.paragraphs[paragraph], italianInstructions.paragraphs[paragraph],
                     plain)) {
            return false;
        }
    }
    // The welcome closes its row with its line end, and its last row ends short of the edge.
    return fitsField(texts.heading, italianInstructions.heading) &&
           cellCount(texts.welcome) < screenWidth - welcomePlace.column + 1 &&
           cellCount(texts.welcomeEnd) < screenWidth &&
           fitsField(texts.note, italianInstructions.note) &&
           fitsField(texts.prompt, italianInstructions.prompt) &&
           (!plain || (isPlainText(texts.heading) && isPlainText(texts.welcome) &&
                       isPlainText(texts.welcomeEnd) && isPlainText(texts.note) &&
                       isPlainText(texts.prompt)));
}
static_assert(fits(italianInstructions, false));
static_assert(fits(englishInstructions, true));

// The paragraphs end above the note.
constexpr int paragraphRows(const InstructionsTexts& texts) {
    int rows = 0;
    for (const Paragraph& paragraph : texts.paragraphs) {
        for (const std::string_view row : paragraph) {
            rows += row.empty() ? 0 : 1;
        }
    }
    return rows;
}
static_assert(firstParagraphRow + paragraphRows(italianInstructions) <= notePlace.row);
static_assert(paragraphRows(englishInstructions) <= paragraphRows(italianInstructions));

}  // namespace

GamePhase showInstructions(GameState& state, Console& console, Canvas&) {
    const InstructionsTexts& texts =
        textsIn(state.language(), italianInstructions, englishInstructions);
    console.clearScreen();
    console.setColor(LightCyan);
    console.locate(headingPlace.row, headingPlace.column);
    console.println({"B R I V A N T E L O", texts.heading});

    console.setColor(LightGreen);
    console.locate(welcomePlace.row, welcomePlace.column);
    console.println({cp437::fromUtf8(texts.welcome)});
    console.println({texts.welcomeEnd});
    for (const Paragraph& rows : texts.paragraphs) {
        std::string paragraph;
        for (const std::string_view row : rows) {
            paragraph += row;
        }
        console.println({cp437::fromUtf8(paragraph)});
    }

    console.setColor(Yellow);
    console.locate(notePlace.row, notePlace.column);
    console.println({texts.note});
    console.setColor(Yellow, Green);
    console.locate(promptPlace.row, promptPlace.column);
    console.println({texts.prompt});

    console.waitForKey();
    return GamePhase::Menu;
}

}  // namespace brivantelo
