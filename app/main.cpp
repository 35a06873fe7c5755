// brivantelo: betting on simulated horse races for one to four players at one keyboard.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "flow/main_flow.h"

#if BRIVANTELO_HAVE_TERMINAL
#include "terminal/terminal_game.h"
#endif
#if BRIVANTELO_HAVE_WINDOW
#include "window/window_game.h"
#endif

namespace {

void printUsage() {
    std::puts(
        "usage: brivantelo [options]\n"
        "  --terminal          play in this terminal (the default without a display)\n"
        "  --window            play in a window (the default with a display)\n"
        "  --colors=MODE       terminal colours: truecolor, 256 or 16 (default: detected)\n"
        "  --help              this text\n"
        "  --version           the version and the credits");
}

void printVersion() {
    std::printf(
        "brivantelo %s\n"
        "PC fonts: \"The Ultimate Oldschool PC Font Pack\" by VileR, licensed under\n"
        "CC BY-SA 4.0 (https://creativecommons.org/licenses/by-sa/4.0/).\n",
        BRIVANTELO_VERSION);
}

enum class Place { Detect, Terminal, Window };

struct Options {
    Place place = Place::Detect;
#if BRIVANTELO_HAVE_TERMINAL
    brivantelo::TerminalOptions terminal;
#endif
};

int fail(const char* message, std::string_view detail = {}) {
    const std::string line = std::string("brivantelo: ") + message + std::string(detail);
    std::fprintf(stderr, "%s (try --help)\n", line.c_str());
    return 2;
}

int play(const Options& options) {
#if BRIVANTELO_HAVE_WINDOW
    if (options.place == Place::Window ||
        (options.place == Place::Detect && brivantelo::windowAvailable())) {
        if (!brivantelo::windowAvailable()) {
            return fail("no window can be opened here");
        }
        return brivantelo::runInWindow(brivantelo::runProgram);
    }
#else
    if (options.place == Place::Window) {
        return fail("this build has no window front end");
    }
#endif
#if BRIVANTELO_HAVE_TERMINAL
    return brivantelo::runInTerminal(brivantelo::runProgram, options.terminal);
#else
    (void)options;
    return fail("this build has no terminal front end");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            printUsage();
            return 0;
        }
        if (option == "--version") {
            printVersion();
            return 0;
        }
        if (option == "--terminal") {
            options.place = Place::Terminal;
        } else if (option == "--window") {
            options.place = Place::Window;
        } else if (option.starts_with("--colors=")) {
#if BRIVANTELO_HAVE_TERMINAL
            using Colors = brivantelo::TerminalOptions::Colors;
            const std::string_view mode = option.substr(9);
            if (mode == "truecolor" || mode == "24bit") {
                options.terminal.colors = Colors::TrueColor;
            } else if (mode == "256") {
                options.terminal.colors = Colors::Palette256;
            } else if (mode == "16") {
                options.terminal.colors = Colors::Palette16;
            } else {
                return fail("unknown colour mode: ", mode);
            }
#endif
        } else {
            return fail("unknown option: ", option);
        }
    }
    return play(options);
}
