#include "console/cp437.h"  // for fromUtf8
#include "console/pc_colors.h"
#include "flow/screens.h"

#include <string>

namespace brivantelo {
namespace {

// Each paragraph is one text that runs on at the 80-column edge, given here row by row; its
// blanks are laid out so that every row after the first begins with five blanks and a new
// word.
constexpr const char* paragraphs[][3] = {
    {"           A questa divertente simulazione possono partecipare da  1 a 4        ",
     "     giocatori.Inizialmente il capitale a vostra disposizione sará di           ",
     "     500 $.Cercate di investirli bene !"},
    {"           All'inizio vorrei sapere quanti giocatori intendono parteci-         ",
     "     pare e,successivamente,su che cavallo intendono puntare e quanto           ",
     "     rischiano su di lui."},
    {"           Rispondete al mio quiz e poi..... armatevi di binocolo e             ",
     "     seguite la corsa  !!!", ""},
};

}  // namespace

GamePhase showInstructions(GameState&, Console& console, Canvas&) {
    console.clearScreen();
    console.setColor(LightCyan);
    console.locate(4, 17);
    console.println({"B R I V A N T E L O", "  -  I S T R U Z I O N I"});

    console.setColor(LightGreen);
    console.locate(8, 13);
    console.println(
        {cp437::fromUtf8("Benvenuti alla corsa   dei  cavalli  che vi fará   tremare")});
    console.println({"     fino all'ultimo !"});
    for (const auto& rows : paragraphs) {
        std::string paragraph;
        for (const char* row : rows) {
            paragraph += row;
        }
        console.println({cp437::fromUtf8(paragraph)});
    }

    console.setColor(Yellow);
    console.locate(20, 1);
    console.println({"        N.B.: Per interrompere il gioco premi '0' in un input numerico."});
    console.setColor(Yellow, Green);
    console.locate(23, 27);
    console.println({"Premi un tasto per continuare."});

    console.waitForKey();
    return GamePhase::Menu;
}

}  // namespace brivantelo
