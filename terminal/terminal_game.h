// A program in a terminal: the terminal front end's entry point.
#pragma once

#include <string>
#include <vector>

#include "console/machine.h"
#include "speaker/speaker.h"

namespace brivantelo {

struct TerminalOptions {
    enum class Colors { Auto, TrueColor, Palette256, Palette16 };
    Colors colors = Colors::Auto;
    // How the screen's characters are written: UTF-8, or one plain ASCII character per cell
    // for terminals that show no UTF-8. Auto writes UTF-8 and, when the locale's character
    // set is not UTF-8, adds a note that ascii exists.
    enum class Charset { Auto, Utf8, Ascii };
    Charset charset = Charset::Auto;
    SoundOutput sound = SoundOutput::Auto;
    // Lines for the player (why the game is not in a window, say), each printed on stderr
    // before the game takes the terminal and again once it is given back, where they stand
    // last and can be read.
    std::vector<std::string> notes{};
};

// Whether a locale's character set (nl_langinfo's CODESET) is UTF-8.
bool utf8Codeset(const char* codeset);

// Runs `program` in the terminal on stdin/stdout; returns the exit status (2 with a one-line
// error when stdin or stdout is not a terminal).
int runInTerminal(const Program& program, const TerminalOptions& options);

}  // namespace brivantelo
