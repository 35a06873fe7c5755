// brivantelo: betting on simulated horse races for one to four players at one keyboard.
#include <getopt.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/clock.h"
#include "console/recording.h"
#include "console/run_on.h"
#include "console/screen_text.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"
// Both front ends' headers bring the sound choice (SoundOutput) with them.
#include "terminal/terminal_game.h"
#if BRIVANTELO_HAVE_WINDOW
#include "window/window_game.h"
#endif

namespace {

// The text is written by hand and not built from optionTable, so an option added or changed there
// has to be changed here too. A failed write is not noticed here; finishOutput looks for it
// afterwards.
void printUsage() {
    std::puts(
        "usage: brivantelo [options]\n"
        "  --terminal          play in this terminal (the default without a display)\n"
        "  --window            play in a window (the default with a display)\n"
        "  --headless          play a recording back with no screen, as fast as it goes,\n"
        "                      and print the last screen\n"
        "  --colors=MODE       terminal colours: truecolor, 256 or 16 (default: asked of the\n"
        "                      terminal)\n"
        "  --charset=SET       terminal characters: utf8, or ascii for terminals that show\n"
        "                      no UTF-8 (default: utf8)\n"
        "  --sound=OUTPUT      speaker (the sound device), bell (the terminal's bell for\n"
        "                      beeps, no tunes) or off; over SSH the default is bell, as the\n"
        "                      sound device would be the remote machine's\n"
        "  --scale=MODE        window picture: fill (the largest 4:3 that fits, the default)\n"
        "                      or integer (whole multiples of 400 lines only)\n"
        "  --record=FILE       play as usual and keep the game in FILE, a small text file\n"
        "  --replay=FILE       play the game kept in FILE back, at the pace it was played;\n"
        "                      Esc or q stops it\n"
        "  --speed=N           play the recording back N times as fast (1 to 100)\n"
        "  -h, --help          this text\n"
        "  -V, --version       the version and the credits\n"
        "\n"
        "keys: F1 instructions, F2 play, S sound on or off, Esc leaves the menu (and the\n"
        "program); 0 at any question ends the game; Ctrl+C only beeps, as on the PC; in a\n"
        "terminal Ctrl+Z opens the instructions, as F1 does; F11 toggles a window's full\n"
        "screen. To leave: Esc in the menu, or close the window.");
}

// BRIVANTELO_VERSION has to expand to a C string, as it is passed for %s.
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
    // ferror remembers a failure of the earlier prints, and the flush pushes out what is still
    // buffered, which is where a full disk may first show.
    const bool written = std::ferror(stdout) == 0 && std::fflush(stdout) == 0;
    // Kept now because the fclose below may overwrite errno.
    const int error = errno;
    // fclose stands first in the condition so that it runs even when the flush has already failed.
    // Nothing can be printed to stdout after this.
    if (std::fclose(stdout) != 0 || !written) {
        std::fprintf(stderr, "brivantelo: cannot write the output: %s\n",
                     std::strerror(written ? errno : error));
        return 1;
    }
    return 0;
}

// Detect stands for no place asked for: play then tries a window, if the build has one, and falls
// back to the terminal. With an explicit Window it fails instead.
enum class Place { Detect, Terminal, Window, Headless };

// What the command line asked for. The defaults are what an option left out means; parse fills it,
// and play then copies the sound into the terminal's options and may add a note there.
struct Options {
    Place place = Place::Detect;
    brivantelo::SoundOutput sound = brivantelo::SoundOutput::Auto;
    bool integerScale = false;
    brivantelo::TerminalOptions terminal;
    std::string recordPath;
    std::string replayPath;
    // Empty when --speed was not given, which lets parse refuse a speed without a replay; main
    // then takes 1.
    std::optional<double> speed;
};

// Gives back 2, the status for a command line or a place that cannot be used. The int also
// converts to an Outcome, so the option handlers and parse can return it directly.
int fail(const char* message, std::string_view detail = {}) {
    const std::string line = std::string("brivantelo: ") + message + std::string(detail);
    // The line goes through %s, so a percent sign in what the user typed is printed and not read
    // as a format.
    std::fprintf(stderr, "%s (try --help)\n", line.c_str());
    return 2;
}

// A status to end with at once, or nothing to go on.
using Outcome = std::optional<int>;

// Like the other handlers with a fixed set of values, it sets its field only for a value it knows;
// any other leaves the options as they were and ends the program with status 2.
Outcome takeColors(std::string_view value, Options& options) {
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
    return std::nullopt;
}

Outcome takeCharset(std::string_view value, Options& options) {
    using Charset = brivantelo::TerminalOptions::Charset;
    if (value == "utf8" || value == "utf-8") {
        options.terminal.charset = Charset::Utf8;
    } else if (value == "ascii") {
        options.terminal.charset = Charset::Ascii;
    } else {
        return fail("unknown character set: ", value);
    }
    return std::nullopt;
}

// Auto has no name here: it is reached only by leaving the option out.
Outcome takeSound(std::string_view value, Options& options) {
    if (value == "speaker") {
        options.sound = brivantelo::SoundOutput::Speaker;
    } else if (value == "bell") {
        options.sound = brivantelo::SoundOutput::Bell;
    } else if (value == "off") {
        options.sound = brivantelo::SoundOutput::Off;
    } else {
        return fail("unknown sound output: ", value);
    }
    return std::nullopt;
}

// Both values assign the flag, so when the option is repeated the last one counts.
Outcome takeScale(std::string_view value, Options& options) {
    if (value == "integer") {
        options.integerScale = true;
    } else if (value == "fill") {
        options.integerScale = false;
    } else {
        return fail("unknown scale mode: ", value);
    }
    return std::nullopt;
}

Outcome takeSpeed(std::string_view value, Options& options) {
    const std::string text(value);
    char* end = nullptr;
    const long speed = std::strtol(text.c_str(), &end, 10);
    // Each test catches something: text.empty() an empty value, *end trailing characters as in
    // "10x" or "2.5", and the range also a number too large for long, since strtol then gives the
    // nearest limit, which lies outside 1 to 100.
    if (text.empty() || *end != '\0' || speed < 1 || speed > 100) {
        return fail("the speed is a whole number from 1 to 100: ", value);
    }
    options.speed = static_cast<double>(speed);
    return std::nullopt;
}

// One row drives both the getopt_long tables and the dispatch in parse. take is a plain function
// pointer, so a lambda in the table cannot capture; whatever it changes goes through options. It
// returns a status to end the program, or nothing to go on to the next option.
struct OptionRow {
    const char* name;
    int shortName;  // 0 for none
    bool hasValue;
    Outcome (*take)(std::string_view value, Options& options);
};

// Every option: its name, the letter it also goes by, whether it takes a value, and what
// it does.
constexpr std::array<OptionRow, 12> optionTable{{
    {"help", 'h', false,
     [](std::string_view, Options&) -> Outcome {
         // The options are handled in order, so help is printed even if a wrong option follows it,
         // but not if one comes before it.
         printUsage();
         return finishOutput();
     }},
    {"version", 'V', false,
     [](std::string_view, Options&) -> Outcome {
         printVersion();
         return finishOutput();
     }},
    {"terminal", 0, false,
     [](std::string_view, Options& options) -> Outcome {
         // The three place options write the same field, so the last one given wins.
         options.place = Place::Terminal;
         return std::nullopt;
     }},
    {"window", 0, false,
     [](std::string_view, Options& options) -> Outcome {
         options.place = Place::Window;
         return std::nullopt;
     }},
    {"headless", 0, false,
     [](std::string_view, Options& options) -> Outcome {
         options.place = Place::Headless;
         return std::nullopt;
     }},
    {"colors", 0, true, takeColors},
    {"charset", 0, true, takeCharset},
    {"sound", 0, true, takeSound},
    {"scale", 0, true, takeScale},
    {"record", 0, true,
     [](std::string_view value, Options& options) -> Outcome {
         options.recordPath = value;
         return std::nullopt;
     }},
    {"replay", 0, true,
     [](std::string_view value, Options& options) -> Outcome {
         options.replayPath = value;
         return std::nullopt;
     }},
    {"speed", 0, true, takeSpeed},
}};

// getopt_long's id of a table row: its letter, or past every character.
constexpr int rowId(std::size_t row) {
    // Letters lie below 256, so the two ranges cannot meet: "help" (row 0) has the id 'h', while
    // "terminal" (row 2) has 258 and "speed" (row 11) has 267.
    return optionTable[row].shortName != 0 ? optionTable[row].shortName
                                           : 256 + static_cast<int>(row);
}

// Parses `argv` into `options`: a status to end with, or nothing to go on and play.
Outcome parse(int argc, char** argv, Options& options) {
    std::vector<option> longOptions;
    // The leading colon makes getopt_long return ':' for a missing value, apart from the '?' of an
    // unknown option. With the letters added below the string becomes ":hV".
    std::string shortOptions = ":";
    for (std::size_t row = 0; row < optionTable.size(); ++row) {
        const OptionRow& entry = optionTable[row];
        longOptions.push_back(
            {entry.name, entry.hasValue ? required_argument : no_argument, nullptr, rowId(row)});
        if (entry.shortName != 0) {
            // No colon follows the letter, so a short option takes no value; the two rows that
            // have a letter need none.
            shortOptions += static_cast<char>(entry.shortName);
        }
    }
    // getopt_long finds the end of the table by this row of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // getopt_long's own messages would not say where to look next: ours do.
    opterr = 0;
    for (int id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
         id != -1;
         id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) {
        if (id == ':') {
            return fail("option needs a value: ", argv[optind - 1]);
        }
        const OptionRow* found = nullptr;
        // The ids are unique, so at most one row matches. The '?' of an unknown option is no row's
        // id and leaves found null.
        for (std::size_t row = 0; row < optionTable.size(); ++row) {
            if (rowId(row) == id) {
                found = &optionTable[row];
            }
        }
        if (found == nullptr) {
            return fail("unknown option: ", argv[optind - 1]);
        }
        // optarg is null for an option without a value, and a string_view cannot be made from a
        // null pointer. The condition asks whether there is a status, not whether it is nonzero:
        // the 0 of a successful --help ends the program too.
        if (const Outcome outcome = found->take(optarg != nullptr ? optarg : "", options)) {
            return outcome;
        }
    }
    // What is left after the options is a plain argument, and the program takes none.
    if (optind < argc) {
        return fail("unknown option: ", argv[optind]);
    }
    // The combinations are checked once all options are read, so their order does not matter. An
    // empty path counts as not given.
    if (!options.recordPath.empty() && !options.replayPath.empty()) {
        return fail("a game is either recorded or played back, not both");
    }
    if (options.speed && options.replayPath.empty()) {
        return fail("--speed goes with --replay");
    }
    if (options.place == Place::Headless && options.replayPath.empty()) {
        return fail("--headless only plays a recording back: give --replay");
    }
    return std::nullopt;
}

// Reads a recording whole, or says on stderr in one line what is wrong and where.
std::optional<brivantelo::Recording> loadRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brivantelo: %s: cannot be read\n", path.c_str());
        return std::nullopt;
    }
    std::ostringstream text;
    // The bytes are copied unchanged, as the file was opened in binary mode.
    text << in.rdbuf();
    auto result = brivantelo::readRecording(text.str());
    if (const auto* fault = std::get_if<brivantelo::RecordingFault>(&result)) {
        // Path, line and reason stand in the form compilers use for their messages.
        std::fprintf(stderr, "brivantelo: %s:%d: %s\n", path.c_str(), fault->line,
                     fault->what.c_str());
        return std::nullopt;
    }
    // The fault has returned above, so the variant holds the recording here; it is moved out, not
    // copied.
    return std::get<brivantelo::Recording>(std::move(result));
}

// A recording played back with no screen: the last screen goes to stdout.
int playHeadless(const brivantelo::Program& program) {
    // The machine is declared outside the try block because its display is read after the run.
    brivantelo::Machine machine;
    brivantelo::HeadlessFrontEnd frontEnd;
    try {
        brivantelo::runOn(machine, frontEnd, program);
    } catch (const brivantelo::BusyLoopDetected&) {
        // This way out prints no screen, only the message, and gives status 1.
        std::fputs("brivantelo: the program stopped waiting\n", stderr);
        return 1;
    }
    std::fputs(brivantelo::screenText(machine.display).c_str(), stdout);
    return 0;
}

// The places are tried in order: headless first, so that it needs no display, then the window, and
// the terminal for whatever is left. The status of the chosen front end is passed back.
int play(Options& options, const brivantelo::Program& program) {
    options.terminal.sound = options.sound;
    if (options.place == Place::Headless) {
        return playHeadless(program);
    }
#if BRIVANTELO_HAVE_WINDOW
    brivantelo::WindowOptions window;
    window.sound = options.sound;
    window.integerScale = options.integerScale;
    // A window asked for by name is never replaced by the terminal: without a display this ends
    // with status 2.
    if (options.place == Place::Window) {
        const brivantelo::DisplayCheck display = brivantelo::checkDisplay();
        if (!display.available) {
            return fail("no window can be opened here: ", display.reason);
        }
        return brivantelo::runInWindow(program, window);
    }
    if (options.place == Place::Detect) {
        const brivantelo::DisplayCheck display = brivantelo::checkDisplay();
        if (display.available) {
            return brivantelo::runInWindow(program, window);
        }
        // A display was named but is not there (a stale DISPLAY in tmux over SSH, say): the
        // game plays in the terminal, and says why it is not in a window.
        if (display.named) {
            // Handed to the terminal front end with its options instead of being printed here.
            // With no display named there is nothing to explain, and no note is added.
            options.terminal.notes.push_back("brivantelo: no window, " + display.reason +
                                             ": playing in the terminal");
        }
    }
#else
    if (options.place == Place::Window) {
        return fail("this build has no window front end");
    }
#endif
    return brivantelo::runInTerminal(program, options.terminal);
}

}  // namespace

// The game is a Program value that is wrapped before it runs: by replayedProgram with --replay, by
// recordedProgram with --record, or not at all. parse refuses both together. play then runs the
// result without knowing which it is.
int main(int argc, char** argv) {
    Options options;
    if (const Outcome outcome = parse(argc, argv, options)) {
        return *outcome;
    }
    brivantelo::Program program = brivantelo::runProgram;
    if (!options.replayPath.empty()) {
        auto recording = loadRecording(options.replayPath);
        if (!recording) {
            return 2;
        }
        // Headless passes 0, as fast as it goes, and this overrides any --speed; otherwise the
        // pace is the one given, or 1.
        const double speed = options.place == Place::Headless ? 0 : options.speed.value_or(1);
        program = brivantelo::replayedProgram(program, std::move(*recording), speed);
    }
    // Declared out here because the recording program writes to this file while play runs, and its
    // error is read afterwards.
    std::unique_ptr<brivantelo::RecordingFile> file;
    if (!options.recordPath.empty()) {
        std::string error;
        // The file is created before the game starts, so a path that cannot be written is reported
        // at once and not after a whole game.
        file = brivantelo::RecordingFile::create(options.recordPath, error);
        if (!file) {
            std::fprintf(stderr, "brivantelo: %s: cannot be written: %s\n",
                         options.recordPath.c_str(), error.c_str());
            return 2;
        }
        program = brivantelo::recordedProgram(program, *file);
    }
    const int status = play(options, program);
    if (file && !file->error().empty()) {
        std::fprintf(stderr, "brivantelo: %s: the recording stopped short: %s\n",
                     options.recordPath.c_str(), file->error().c_str());
        // A recording cut short turns a successful 0 into 1, but a failure of the game itself
        // keeps its own status.
        return status != 0 ? status : 1;
    }
    return status;
}
