// A program in a browser page: the browser front end's entry point.
#pragma once

#include "console/machine.h"

namespace brivantelo {

// Runs `program` in the page (it sleeps through the page's timers between its steps);
// returns the exit status when it has ended.
int runInBrowser(const Program& program);

}  // namespace brivantelo
