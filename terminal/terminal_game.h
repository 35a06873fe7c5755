// A program in a terminal: the terminal front end's entry point.
#pragma once

#include "console/machine.h"
#include "terminal/terminal_options.h"

namespace brivantelo {

// Whether a locale's character set (nl_langinfo's CODESET) is UTF-8.
bool utf8Codeset(const char* codeset);

// Runs `program` in the terminal on stdin/stdout; returns the exit status (2 with a one-line
// error when stdin or stdout is not a terminal).
int runInTerminal(const Program& program, const TerminalOptions& options);

}  // namespace brivantelo
