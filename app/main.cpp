// brivantelo: betting on simulated horse races for one to four players at one keyboard.
#include <cstdio>
#include <string_view>

#include "console/cp437.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"

namespace {

void printUsage() {
    std::puts(
        "usage: brivantelo [option]\n"
        "  --help       this text\n"
        "  --version    the version and the credits\n");
}

void printVersion() {
    std::printf(
        "brivantelo %s\n"
        "PC fonts: \"The Ultimate Oldschool PC Font Pack\" by VileR, licensed under\n"
        "CC BY-SA 4.0 (https://creativecommons.org/licenses/by-sa/4.0/).\n",
        BRIVANTELO_VERSION);
}

// Without a terminal front end the game runs headless and shows its first screen as text.
int runHeadless() {
    brivantelo::Machine machine;
    brivantelo::HeadlessFrontEnd frontEnd;
    frontEnd.setWaitHook([](brivantelo::Machine& m, double) {
        if (!m.waitingForKey()) {
            return;
        }
        for (int row = 1; row <= brivantelo::TextScreen::rows; ++row) {
            std::string codes;
            for (int column = 1; column <= m.display.text.width; ++column) {
                codes += static_cast<char>(m.display.text.at(row, column).character);
            }
            std::puts(brivantelo::cp437::toUtf8(codes).c_str());
        }
        throw brivantelo::ProgramClosed{};
    });
    machine.attach(&frontEnd);
    brivantelo::runProgram(machine);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "brivantelo: too many options (try --help)\n");
        return 2;
    }
    if (argc == 2) {
        const std::string_view option = argv[1];
        if (option == "--help" || option == "-h") {
            printUsage();
            return 0;
        }
        if (option == "--version") {
            printVersion();
            return 0;
        }
        std::fprintf(stderr, "brivantelo: unknown option %s (try --help)\n", argv[1]);
        return 2;
    }
    return runHeadless();
}
