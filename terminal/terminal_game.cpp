#include "terminal/terminal_game.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/machine.h"
#include "console/run_on.h"
#include "terminal/private/terminal_front_end.h"
#include "terminal/private/terminal_session.h"

namespace brivantelo {

bool utf8Codeset(const char* codeset) {
    if (codeset == nullptr) {
        return false;
    }
    std::string name;
    for (const char* c = codeset; *c != '\0'; ++c) {
        if (*c != '-' && *c != '_') {
            name += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        }
    }
    return name == "UTF8";
}

namespace {

// A program ended by its terminal's hangup or by SIGTERM says so in its status, as one ended
// by the signal would.
int exitStatus(std::optional<Stop> stopped) {
    if (stopped == Stop::HungUp) {
        return 128 + SIGHUP;
    }
    if (stopped == Stop::Terminated) {
        return 128 + SIGTERM;
    }
    return 0;
}

}  // namespace

int runInTerminal(const Program& program, const TerminalOptions& options) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("brivantelo: the terminal game needs a terminal on stdin and stdout\n", stderr);
        return 2;
    }
    // A terminal that cannot place its cursor would show every sequence as text.
    if (const char* term = std::getenv("TERM"); term != nullptr && std::strcmp(term, "dumb") == 0) {
        std::fputs("brivantelo: this terminal (TERM=dumb) cannot place the cursor\n", stderr);
        return 2;
    }
    // The game writes UTF-8 whatever the locale says: many UTF-8 terminals talk to servers
    // whose locale is C. Where the locale's character set is another, the player hears of
    // --charset=ascii, should the screen show stray characters.
    std::vector<std::string> notes = options.notes;
    std::setlocale(LC_CTYPE, "");
    if (options.charset == TerminalOptions::Charset::Auto && !utf8Codeset(nl_langinfo(CODESET))) {
        notes.emplace_back(
            "brivantelo: the locale's character set is not UTF-8; if the screen shows stray "
            "characters, play with --charset=ascii");
    }
    std::setlocale(LC_CTYPE, "C");
    // The notes go out before the game, and again after it: the game's screen covers them
    // at once, and once the terminal is given back they stand above the shell's prompt.
    const auto printNotes = [&notes] {
        for (const std::string& note : notes) {
            std::fprintf(stderr, "%s\n", note.c_str());
        }
        std::fflush(stderr);
    };
    printNotes();
    std::optional<Stop> stopped;
    {
        terminal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO);
        if (!session.ok()) {
            std::fputs("brivantelo: this terminal cannot be put into raw mode\n", stderr);
            return 2;
        }
        Machine machine;
        machine.clock.setTimeOfDayAtStart(hostSecondsSinceMidnight());
        terminal::TerminalFrontEnd frontEnd(session, options);
        try {
            runOn(machine, frontEnd, program);
        } catch (const ProgramClosed&) {
            // A program that does not end itself when closed ends here all the same.
        }
        stopped = frontEnd.stoppedBy();
    }
    printNotes();
    return exitStatus(stopped);
}

}  // namespace brivantelo
