// How the terminal front end shows the game: colours, characters, sound and notes.
#pragma once

#include <string>
#include <vector>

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

}  // namespace brivantelo
