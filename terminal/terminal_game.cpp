#include "terminal/terminal_game.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "console/machine.h"
#include "terminal/private/terminal_front_end.h"
#include "terminal/private/terminal_session.h"

namespace brivantelo {
namespace {

double localSecondsSinceMidnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int runInTerminal(const Program& program, const TerminalOptions& options) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("brivantelo: the terminal game needs a terminal on stdin and stdout\n", stderr);
        return 2;
    }
    terminal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO);
    if (!session.ok()) {
        std::fputs("brivantelo: this terminal cannot be put into raw mode\n", stderr);
        return 2;
    }
    Machine machine;
    machine.clock.setTimeOfDayAtStart(localSecondsSinceMidnight());
    terminal::TerminalFrontEnd frontEnd(session, options);
    machine.attach(&frontEnd);
    program(machine);
    machine.attach(nullptr);
    return 0;
}

}  // namespace brivantelo
