// A program in a terminal: the terminal front end's entry point.
#pragma once

#include "console/machine.h"

namespace brivantelo {

struct TerminalOptions {
    enum class Colors { Auto, TrueColor, Palette256, Palette16 };
    Colors colors = Colors::Auto;
};

// Runs `program` in the terminal on stdin/stdout; returns the exit status (2 with a one-line
// error when stdin or stdout is not a terminal).
int runInTerminal(const Program& program, const TerminalOptions& options);

}  // namespace brivantelo
