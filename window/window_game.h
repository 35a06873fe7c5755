// A program in a desktop window: the window front end's entry point.
#pragma once

#include "console/machine.h"

namespace brivantelo {

// Whether a graphical display can be opened (and the program was built with SDL).
bool windowAvailable();

// Runs `program` in a window; returns the exit status.
int runInWindow(const Program& program);

}  // namespace brivantelo
