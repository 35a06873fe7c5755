// brivantelo: betting on simulated horse races for one to four players at one keyboard.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/clock.h"
#include "console/run_on.h"
#include "console/screen_text.h"
#include "flow/main_flow.h"
#include "headless/headless_front_end.h"
#include "recording/recording.h"
// Both front ends' headers bring the sound choice (SoundOutput) with them.
#include "terminal/terminal_game.h"
#if BRIVANTELO_HAVE_WINDOW
#include "window/window_game.h"
#endif

namespace {

void printUsage();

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

struct Options {
    Place place = Place::Detect;
    brivantelo::SoundOutput sound = brivantelo::SoundOutput::Auto;
    bool integerScale = false;
    brivantelo::TerminalOptions terminal;
    std::string recordPath;
    std::string replayPath;
    std::string continuePath;
    std::optional<double> speed;
    std::optional<long long> atMilliseconds;
    brivantelo::Language language = brivantelo::Language::Italian;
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

Outcome takeAt(std::string_view value, Options& options) {
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long long at = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || at < 0 || errno != 0 || text.size() > 12) {
        return fail("--at is a model time in whole milliseconds: ", value.substr(0, 20));
    }
    options.atMilliseconds = at;
    return std::nullopt;
}

struct OptionRow {
    const char* name;
    int shortName;      // 0 for none
    const char* value;  // what its value is called in the help, or null for none
    Outcome (*take)(std::string_view value, Options& options);
    // Its lines in --help, beside the option and under it.
    const char* help;
};

Outcome takePath(std::string_view value, std::string& path, const char* option) {
    if (value.empty()) {
        return fail(option, " needs a file name");
    }
    path = value;
    return std::nullopt;
}

Outcome takeLanguage(std::string_view value, Options& options) {
    const auto language = brivantelo::languageNamed(value);
    if (!language) {
        return fail("the language is it or en: ", value.substr(0, 20));
    }
    options.language = *language;
    return std::nullopt;
}

// Every option: its name, the letter it also goes by, its value, what it does and its help,
// in the order --help gives them.
constexpr std::array<OptionRow, 15> optionTable{{
    {"terminal", 0, nullptr,
     [](std::string_view, Options& options) -> Outcome {
         // The three place options write the same field, so the last one given wins.
         options.place = Place::Terminal;
         return std::nullopt;
     },
     "play in this terminal (the default without a display)"},
    {"window", 0, nullptr,
     [](std::string_view, Options& options) -> Outcome {
         options.place = Place::Window;
         return std::nullopt;
     },
     "play in a window (the default with a display)"},
    {"headless", 0, nullptr,
     [](std::string_view, Options& options) -> Outcome {
         options.place = Place::Headless;
         return std::nullopt;
     },
     "no screen: --replay plays as fast as it goes and prints the\n"
     "screen at its last key; --continue takes the keys from\n"
     "standard input, one name a line as a recording has them,\n"
     "and prints the screen when they run out"},
    {"colors", 0, "MODE", takeColors,
     "terminal colours: truecolor, 256 or 16 (default: asked of the\n"
     "terminal)"},
    {"charset", 0, "SET", takeCharset,
     "terminal characters: utf8, or ascii for terminals that show\n"
     "no UTF-8 (default: utf8)"},
    {"sound", 0, "OUTPUT", takeSound,
     "speaker (the sound device), bell (the terminal's bell for\n"
     "beeps, no tunes) or off; over SSH the default is bell, as the\n"
     "sound device would be the remote machine's"},
    {"scale", 0, "MODE", takeScale,
     "window picture: fill (the largest 4:3 that fits, the default)\n"
     "or integer (whole multiples of 400 lines only)"},
    {"lang", 0, "LANG", takeLanguage,
     "the game's texts: it (Italian, the game's own, the default) or\n"
     "en (English); a recording plays the same in either"},
    {"record", 0, "FILE",
     [](std::string_view value, Options& options) {
         return takePath(value, options.recordPath, "--record");
     },
     "play as usual and keep the game in FILE, a small text file\n"
     "(a new one: a game kept is never written over)"},
    {"continue", 0, "FILE",
     [](std::string_view value, Options& options) {
         return takePath(value, options.continuePath, "--continue");
     },
     "go on with the game kept in FILE where it stopped (closed,\n"
     "hung up or killed), recording on into FILE"},
    {"replay", 0, "FILE",
     [](std::string_view value, Options& options) {
         return takePath(value, options.replayPath, "--replay");
     },
     "play the game kept in FILE back, at the pace it was played:\n"
     "Space pauses, + and - change the speed, Tab plays on from\n"
     "there (into the --record file, if given), Esc or q stops"},
    {"speed", 0, "N", takeSpeed, "play the recording back N times as fast (1 to 100)"},
    {"at", 0, "MS", takeAt,
     "with --headless --replay: the screen at MS milliseconds of\n"
     "the game rather than at its last key"},
    {"help", 'h', nullptr,
     [](std::string_view, Options&) -> Outcome {
         printUsage();
         return finishOutput();
     },
     "this text"},
    {"version", 'V', nullptr,
     [](std::string_view, Options&) -> Outcome {
         printVersion();
         return finishOutput();
     },
     "the version and the credits"},
}};

// The usage, from the table: each option, then its help from column 22, line under line.
void printUsage() {
    constexpr std::size_t helpColumn = 22;
    std::string text = "usage: brivantelo [options]\n";
    for (const OptionRow& row : optionTable) {
        std::string head = "  ";
        if (row.shortName != 0) {
            head += std::string{'-', static_cast<char>(row.shortName)} + ", ";
        }
        head += std::string("--") + row.name;
        if (row.value != nullptr) {
            head += std::string("=") + row.value;
        }
        head.resize(std::max(head.size() + 1, helpColumn), ' ');
        std::string_view help = row.help;
        for (std::size_t end = help.find('\n'); !help.empty(); end = help.find('\n')) {
            text += head;
            text += help.substr(0, end);
            text += '\n';
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
            head.assign(helpColumn, ' ');
        }
    }
    text +=
        "\n"
        "keys: F1 instructions, F2 play, S sound on or off, Esc leaves the menu (and the\n"
        "program); 0 at any question ends the game; Ctrl+C only beeps, as on the PC;\n"
        "Ctrl+Z opens the instructions, as F1 does; F11 toggles a window's full\n"
        "screen. To leave: Esc in the menu, or close the window. A game stopped in the\n"
        "middle (window closed, terminal gone, killed) goes on with --continue=FILE when\n"
        "it was played with --record=FILE.";
    std::puts(text.c_str());
}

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
    std::string shortOptions = ":";
    for (std::size_t row = 0; row < optionTable.size(); ++row) {
        const OptionRow& entry = optionTable[row];
        longOptions.push_back({entry.name, entry.value != nullptr ? required_argument : no_argument,
                               nullptr, rowId(row)});
        if (entry.shortName != 0) {
            shortOptions += static_cast<char>(entry.shortName);
        }
    }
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
        for (std::size_t row = 0; row < optionTable.size(); ++row) {
            if (rowId(row) == id) {
                found = &optionTable[row];
            }
        }
        if (found == nullptr) {
            return fail("unknown option: ", argv[optind - 1]);
        }
        if (const Outcome outcome = found->take(optarg != nullptr ? optarg : "", options)) {
            return outcome;
        }
    }
    if (optind < argc) {
        return fail("unknown option: ", argv[optind]);
    }
    if (!options.continuePath.empty() &&
        (!options.replayPath.empty() || !options.recordPath.empty())) {
        return fail("--continue records on into its own file: no --replay or --record with it");
    }
    if (options.speed && options.replayPath.empty()) {
        return fail("--speed goes with --replay");
    }
    if (options.atMilliseconds &&
        (options.place != Place::Headless || options.replayPath.empty())) {
        return fail("--at goes with --headless --replay");
    }
    if (options.place == Place::Headless && options.replayPath.empty() &&
        options.continuePath.empty()) {
        return fail("--headless plays a kept game: give --replay or --continue");
    }
    if (options.place == Place::Headless && !options.recordPath.empty()) {
        return fail("--headless records nothing: a game played on goes into --continue's file");
    }
    return std::nullopt;
}

// Reads a recording whole, or says on stderr in one line what is wrong and where.
std::optional<brivantelo::Recording> loadRecording(const std::string& path) {
    // Not blocking on the open: a FIFO with no writer would hold the program up for good.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool notAFile = descriptor >= 0;
        std::fprintf(stderr, "brivantelo: %s: cannot be read: %s\n", path.c_str(),
                     notAFile ? "not a file" : std::strerror(errno));
        if (descriptor >= 0) {
            close(descriptor);
        }
        return std::nullopt;
    }
    // One byte past the longest a recording may be is enough to tell that it is too long.
    std::string text(brivantelo::longestRecordingBytes + 1, '\0');
    std::size_t length = 0;
    bool failed = false;
    while (length < text.size() && !failed) {
        const ssize_t count = read(descriptor, text.data() + length, text.size() - length);
        if (count == 0) {
            break;
        }
        failed = count < 0 && errno != EINTR;
        length += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    if (failed) {
        std::fprintf(stderr, "brivantelo: %s: cannot be read: %s\n", path.c_str(),
                     std::strerror(errno));
        close(descriptor);
        return std::nullopt;
    }
    close(descriptor);
    text.resize(length);
    auto result = brivantelo::readRecording(text);
    if (const auto* fault = std::get_if<brivantelo::RecordingFault>(&result)) {
        std::fprintf(stderr, "brivantelo: %s:%d: %s\n", path.c_str(), fault->line,
                     fault->what.c_str());
        return std::nullopt;
    }
    return std::get<brivantelo::Recording>(std::move(result));
}

// Keys for a game played on with no screen: one name a line, as a recording has them, each
// taken when the program looks for a key and has none. A line that names no key ends the
// game there.
class KeyLines {
  public:
    void feed(brivantelo::Machine& machine) {
        if (!machine.waitingForKey() || !machine.keyboard.empty() || !fault_.empty()) {
            return;
        }
        std::string name;
        do {
            if (!readLine(name)) {
                throw brivantelo::ProgramClosed{brivantelo::Stop::InputEnded};
            }
        } while (name.empty());
        if (!brivantelo::knownKeyName(name)) {
            fault_ = "standard input:" + std::to_string(number_) + ": unknown key " +
                     brivantelo::quotedText(name);
            throw brivantelo::ProgramClosed{brivantelo::Stop::InputEnded};
        }
        brivantelo::deliverKey(machine.keyboard, name);
    }

    // What was wrong with the keys, or "".
    const std::string& fault() const { return fault_; }

  private:
    // One line, without its line end and blanks around it, NULs and all; a line longer than
    // any key's name is cut (a little past it, so that the message shows it was) and the rest
    // of it passed over.
    bool readLine(std::string& line) {
        constexpr std::size_t longest = 64;
        line.clear();
        int c = std::getchar();
        if (c == EOF) {
            return false;
        }
        for (; c != EOF && c != '\n'; c = std::getchar()) {
            if (line.size() < longest) {
                line += static_cast<char>(c);
            }
        }
        ++number_;
        const auto first = line.find_first_not_of(" \t\r");
        const auto last = line.find_last_not_of(" \t\r");
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        return true;
    }

    int number_ = 0;
    std::string fault_;
};

// A game played with no screen, with keys from standard input once it is live: the screen
// at its end goes to stdout.
int playHeadless(const brivantelo::Program& program, bool keysFromInput) {
    brivantelo::Machine machine;
    brivantelo::HeadlessFrontEnd frontEnd;
    KeyLines keys;
    if (keysFromInput) {
        frontEnd.setWaitHook([&keys](brivantelo::Machine& m, double) { keys.feed(m); });
    }
    try {
        brivantelo::runOn(machine, frontEnd, program);
    } catch (const brivantelo::BusyLoopDetected&) {
        std::fputs("brivantelo: the program stopped waiting\n", stderr);
        return 1;
    }
    if (!keys.fault().empty()) {
        std::fprintf(stderr, "brivantelo: %s\n", keys.fault().c_str());
        return 2;
    }
    std::fputs(brivantelo::screenText(machine.display).c_str(), stdout);
    return 0;
}

int play(Options& options, const brivantelo::Program& program) {
    options.terminal.sound = options.sound;
    if (options.place == Place::Headless) {
        return playHeadless(program, !options.continuePath.empty());
    }
#if BRIVANTELO_HAVE_WINDOW
    brivantelo::WindowOptions window;
    window.sound = options.sound;
    window.integerScale = options.integerScale;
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

// Opens FILE to record a new game into, or says why not.
std::unique_ptr<brivantelo::RecordingFile> newRecordingFile(const std::string& path) {
    std::string error;
    auto file = brivantelo::RecordingFile::create(path, error);
    if (!file) {
        std::fprintf(stderr, "brivantelo: %s: cannot be written: %s\n", path.c_str(),
                     error.c_str());
    }
    return file;
}

// The game kept in `path`, made ready to go on where it stopped, into the same file.
std::optional<brivantelo::Program> continued(const std::string& path,
                                             const brivantelo::Program& game,
                                             std::unique_ptr<brivantelo::RecordingFile>& file) {
    auto recording = loadRecording(path);
    if (!recording) {
        return std::nullopt;
    }
    if (const auto why = brivantelo::whyNotContinued(*recording)) {
        std::fprintf(stderr, "brivantelo: %s: %s; --replay plays it\n", path.c_str(), why->c_str());
        return std::nullopt;
    }
    std::string error;
    file = brivantelo::RecordingFile::append(path, recording->wholeLength, error);
    if (!file) {
        std::fprintf(stderr, "brivantelo: %s: cannot be continued: %s\n", path.c_str(),
                     error.c_str());
        return std::nullopt;
    }
    return brivantelo::continuedProgram(game, std::move(*recording), *file);
}

// The game kept in the --replay file, played back as the options say.
std::optional<brivantelo::Program> replayed(const Options& options, const brivantelo::Program& game,
                                            std::unique_ptr<brivantelo::RecordingFile>& file) {
    auto recording = loadRecording(options.replayPath);
    if (!recording) {
        return std::nullopt;
    }
    const bool headless = options.place == Place::Headless;
    brivantelo::Playback playback;
    playback.speed = headless ? 0 : options.speed.value_or(1);
    playback.viewerControls = !headless;
    playback.statusInEnglish = options.language == brivantelo::Language::English;
    if (headless) {
        playback.stopAtMilliseconds =
            options.atMilliseconds.value_or(recording->lastKeyMilliseconds());
    }
    if (!options.recordPath.empty()) {
        if (recording->version < brivantelo::recordingVersion) {
            std::fprintf(stderr,
                         "brivantelo: %s: made by an older version of brivantelo: it can be "
                         "played back, not recorded on\n",
                         options.replayPath.c_str());
            return std::nullopt;
        }
        file = newRecordingFile(options.recordPath);
        if (!file) {
            return std::nullopt;
        }
        playback.recordInto = file.get();
    }
    return brivantelo::replayedProgram(game, std::move(*recording), playback);
}

int main(int argc, char** argv) {
    Options options;
    if (const Outcome outcome = parse(argc, argv, options)) {
        return *outcome;
    }
    // The language is only the texts': a recording plays the same game in either.
    const brivantelo::Program game = brivantelo::gameProgram(options.language);
    std::unique_ptr<brivantelo::RecordingFile> file;
    std::optional<brivantelo::Program> program;
    std::string recordPath = options.recordPath;
    if (!options.continuePath.empty()) {
        program = continued(options.continuePath, game, file);
        recordPath = options.continuePath;
    } else if (!options.replayPath.empty()) {
        program = replayed(options, game, file);
    } else if (!options.recordPath.empty()) {
        file = newRecordingFile(options.recordPath);
        if (file) {
            program = brivantelo::recordedProgram(game, *file);
        }
    } else {
        program = game;
    }
    if (!program) {
        return 2;
    }
    const int status = play(options, *program);
    if (!file) {
        return status;
    }
    file->removeIfUnplayed();
    if (!file->error().empty()) {
        std::fprintf(stderr, "brivantelo: %s: the recording stopped short: %s\n",
                     recordPath.c_str(), file->error().c_str());
        return status != 0 ? status : 1;
    }
    if (!file->moved().empty()) {
        std::fprintf(stderr, "brivantelo: %s %s\n", recordPath.c_str(), file->moved().c_str());
        return status != 0 ? status : 1;
    }
    return status;
}
