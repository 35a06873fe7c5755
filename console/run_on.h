// Running a program on a machine shown by a front end.
#pragma once

#include "console/machine.h"

namespace brivantelo {

// Runs `program` on `machine` with `frontEnd` attached; the front end that was attached
// before is attached again on every way out.
void runOn(Machine& machine, FrontEnd& frontEnd, const Program& program);

}  // namespace brivantelo
