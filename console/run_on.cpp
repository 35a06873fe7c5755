/*
 * Lends a machine to a front end for one program run, through a scope object that undoes the
 * attachment.
 */
#include "console/run_on.h"

namespace brivantelo {
namespace {

class Attached {
  public:
    Attached(Machine& machine, FrontEnd& frontEnd)
        : machine_(machine), previous_(machine.frontEnd()) {
        machine_.attach(&frontEnd);
    }
    ~Attached() { machine_.attach(previous_); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    Machine& machine_;
    FrontEnd* previous_;
};

}  // namespace

void runOn(Machine& machine, FrontEnd& frontEnd, const Program& program) {
    // Must be a named local: an unnamed temporary would restore the previous front end before the
    // program ran.
    const Attached attached(machine, frontEnd);
    program(machine);
}

}  // namespace brivantelo
