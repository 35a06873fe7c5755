// brivantelo: betting on simulated horse races for one to four players at one keyboard.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "flow/main_flow.h"

// Both front ends' headers bring the sound choice (SoundOutput) with them.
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
        "  --colors=MODE       terminal colours: truecolor, 256 or 16 (default: asked of the\n"
        "                      terminal)\n"
        "  --charset=SET       terminal characters: utf8, or ascii for terminals that show\n"
        "                      no UTF-8 (default: utf8)\n"
        "  --sound=OUTPUT      speaker (the sound device), bell (the terminal's bell for\n"
        "                      beeps, no tunes) or off; over SSH the default is bell, as the\n"
        "                      sound device would be the remote machine's\n"
        "  --scale=MODE        window picture: fill (the largest 4:3 that fits, the default)\n"
        "                      or integer (whole multiples of 400 lines only)\n"
        "  -h, --help          this text\n"
        "  -V, --version       the version and the credits\n"
        "\n"
        "keys: F1 instructions, F2 play, S sound on or off, Esc leaves the menu (and the\n"
        "program); 0 at any question ends the game; Ctrl+C only beeps, as on the PC; in a\n"
        "terminal Ctrl+Z opens the instructions, as F1 does; F11 toggles a window's full\n"
        "screen. To leave: Esc in the menu, or close the window.");
}

void printVersion() {
    std::printf(
        "brivantelo %s\n"
        "PC fonts: \"The Ultimate Oldschool PC Font Pack\" by VileR, licensed under\n"
        "CC BY-SA 4.0 (https://creativecommons.org/licenses/by-sa/4.0/).\n",
        BRIVANTELO_VERSION);
}

// Help or version written nowhere (a full disk, a closed descriptor) is a failure, as with
// the usual command-line tools: the writes and the close of standard output are checked.
int finishOutput() {
    const bool written = std::ferror(stdout) == 0 && std::fflush(stdout) == 0;
    const int error = errno;
    if (std::fclose(stdout) != 0 || !written) {
        std::fprintf(stderr, "brivantelo: cannot write the output: %s\n",
                     std::strerror(written ? errno : error));
        return 1;
    }
    return 0;
}

enum class Place { Detect, Terminal, Window };

struct Options {
    Place place = Place::Detect;
    brivantelo::SoundOutput sound = brivantelo::SoundOutput::Auto;
    bool integerScale = false;
#if BRIVANTELO_HAVE_TERMINAL
    brivantelo::TerminalOptions terminal;
#endif
};

int fail(const char* message, std::string_view detail = {}) {
    const std::string line = std::string("brivantelo: ") + message + std::string(detail);
    std::fprintf(stderr, "%s (try --help)\n", line.c_str());
    return 2;
}

int play(Options& options) {
#if BRIVANTELO_HAVE_TERMINAL
    options.terminal.sound = options.sound;
#endif
#if BRIVANTELO_HAVE_WINDOW
    brivantelo::WindowOptions window;
    window.sound = options.sound;
    window.integerScale = options.integerScale;
    if (options.place == Place::Window) {
        const brivantelo::DisplayCheck display = brivantelo::checkDisplay();
        if (!display.available) {
            return fail("no window can be opened here: ", display.reason);
        }
        return brivantelo::runInWindow(brivantelo::runProgram, window);
    }
    if (options.place == Place::Detect) {
        const brivantelo::DisplayCheck display = brivantelo::checkDisplay();
        if (display.available) {
            return brivantelo::runInWindow(brivantelo::runProgram, window);
        }
        // A display was named but is not there (a stale DISPLAY in tmux over SSH, say): the
        // game plays in the terminal, and says why it is not in a window.
#if BRIVANTELO_HAVE_TERMINAL
        if (display.named) {
            options.terminal.notes.push_back("brivantelo: no window, " + display.reason +
                                             ": playing in the terminal");
        }
#endif
    }
#else
    if (options.place == Place::Window) {
        return fail("this build has no window front end");
    }
#endif
#if BRIVANTELO_HAVE_TERMINAL
    return brivantelo::runInTerminal(brivantelo::runProgram, options.terminal);
#else
    return fail("this build has no terminal front end");
#endif
}

enum OptionId {
    TerminalOption = 256,
    WindowOption,
    ColorsOption,
    CharsetOption,
    SoundOption,
    ScaleOption
};

// Each option with a value: -1 when the value is taken, else the exit status of a refusal.
int takeColors(std::string_view value, Options& options) {
#if BRIVANTELO_HAVE_TERMINAL
    using Colors = brivantelo::TerminalOptions::Colors;
    if (value == "truecolor" || value == "24bit") {
        options.terminal.colors = Colors::TrueColor;
    } else if (value == "256") {
        options.terminal.colors = Colors::Palette256;
    } else if (value == "16") {
        options.terminal.colors = Colors::Palette16;
    } else {
        return fail("unknown colour mode: ", value);
    }
#else
    (void)value;
    (void)options;
#endif
    return -1;
}

int takeCharset(std::string_view value, Options& options) {
#if BRIVANTELO_HAVE_TERMINAL
    using Charset = brivantelo::TerminalOptions::Charset;
    if (value == "utf8" || value == "utf-8") {
        options.terminal.charset = Charset::Utf8;
    } else if (value == "ascii") {
        options.terminal.charset = Charset::Ascii;
    } else {
        return fail("unknown character set: ", value);
    }
#else
    (void)value;
    (void)options;
#endif
    return -1;
}

int takeSound(std::string_view value, Options& options) {
    if (value == "speaker") {
        options.sound = brivantelo::SoundOutput::Speaker;
    } else if (value == "bell") {
        options.sound = brivantelo::SoundOutput::Bell;
    } else if (value == "off") {
        options.sound = brivantelo::SoundOutput::Off;
    } else {
        return fail("unknown sound output: ", value);
    }
    return -1;
}

int takeScale(std::string_view value, Options& options) {
    if (value == "integer") {
        options.integerScale = true;
    } else if (value == "fill") {
        options.integerScale = false;
    } else {
        return fail("unknown scale mode: ", value);
    }
    return -1;
}

// One option found by getopt_long: -1 to go on, else the exit status.
int takeOption(int id, std::string_view value, char** argv, Options& options) {
    switch (id) {
        case 'h':
            printUsage();
            return finishOutput();
        case 'V':
            printVersion();
            return finishOutput();
        case TerminalOption:
            options.place = Place::Terminal;
            return -1;
        case WindowOption:
            options.place = Place::Window;
            return -1;
        case ColorsOption:
            return takeColors(value, options);
        case CharsetOption:
            return takeCharset(value, options);
        case SoundOption:
            return takeSound(value, options);
        case ScaleOption:
            return takeScale(value, options);
        case ':':
            return fail("option needs a value: ", argv[optind - 1]);
        default:
            return fail("unknown option: ", argv[optind - 1]);
    }
}

// Parses `argv` into `options`; returns -1 to go on and play, else the exit status.
int parse(int argc, char** argv, Options& options) {
    static const option longOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"terminal", no_argument, nullptr, TerminalOption},
        {"window", no_argument, nullptr, WindowOption},
        {"colors", required_argument, nullptr, ColorsOption},
        {"charset", required_argument, nullptr, CharsetOption},
        {"sound", required_argument, nullptr, SoundOption},
        {"scale", required_argument, nullptr, ScaleOption},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long's own messages would not say where to look next: ours do.
    opterr = 0;
    for (int id = getopt_long(argc, argv, ":hV", longOptions, nullptr); id != -1;
         id = getopt_long(argc, argv, ":hV", longOptions, nullptr)) {
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (const int status = takeOption(id, value, argv, options); status >= 0) {
            return status;
        }
    }
    if (optind < argc) {
        return fail("unknown option: ", argv[optind]);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parse(argc, argv, options); status >= 0) {
        return status;
    }
    return play(options);
}
