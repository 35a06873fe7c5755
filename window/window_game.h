// The game in a desktop window: the window front end's entry point.
#pragma once

namespace brivantelo {

// Whether a graphical display can be opened (and the program was built with SDL).
bool windowAvailable();

// Runs the whole game in a window; returns the exit status.
int runWindowGame();

}  // namespace brivantelo
