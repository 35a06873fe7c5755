// A program in a browser page: the browser front end's entry point.
#pragma once

#include "console/machine.h"

namespace brivantelo {

namespace web {
class BrowserFrontEnd;
}

// Runs `program` in the page (it sleeps through the page's timers between its steps);
// returns the exit status when it has ended.
int runInBrowser(const Program& program);

// The program under way in the page and its front end, or null between programs: what the
// page reads while the program sleeps.
const Machine* runningMachine();
const web::BrowserFrontEnd* runningFrontEnd();

}  // namespace brivantelo
