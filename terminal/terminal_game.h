// The game in a terminal: the terminal front end's entry point.
#pragma once

namespace brivantelo {

struct TerminalOptions {
    enum class Colors { Auto, TrueColor, Palette256, Palette16 };
    Colors colors = Colors::Auto;
};

// Runs the whole game in the terminal on stdin/stdout; returns the exit status (2 with a
// one-line error when stdin or stdout is not a terminal).
int runTerminalGame(const TerminalOptions& options);

}  // namespace brivantelo
