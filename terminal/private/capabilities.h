// What a terminal can do, asked of it at start: the queries as a table (each with its name,
// its bytes, the terminals it goes to and the form of its answer), and the answers taken
// into what the front end knows of the terminal.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "terminal/private/input_decoder.h"

namespace brivantelo::terminal {

// What the terminal told us it can do, in answer to the queries sent at start.
struct Capabilities {
    bool sixel = false;
    bool kittyGraphics = false;
    bool kittyKeyboard = false;
    bool synchronizedOutput = false;
    // It keeps a 24-bit colour (its DECRQSS or XTGETTCAP answer).
    bool directColor = false;
    // DEC double-width lines, where the terminal's name says it shows them.
    bool doubleWidthLines = false;
    // The size of one cell in pixels (0 while unknown).
    int cellWidth = 0;
    int cellHeight = 0;

    bool operator==(const Capabilities&) const = default;
};

// The kinds of terminal the queries tell apart. tmux and GNU screen take an APC string for
// the pane's title (and pass no kitty images on); the Linux console prints APC and DCS
// strings as text, and older ones print what follows a '>' they do not know.
enum class TerminalKind { Emulator, Multiplexer, LinuxConsole };

// Where the program runs, as far as the queries depend on it.
struct QueryEnvironment {
    std::string_view term;  // TERM, empty when unset
    bool tmux = false;      // TMUX is set
    bool screen = false;    // STY is set
};
// The one this process runs in.
QueryEnvironment queryEnvironment();
TerminalKind terminalKind(const QueryEnvironment& environment);

// Which kinds of terminal a query goes to.
struct Recipients {
    bool emulators = true;
    bool multiplexers = true;
    bool linuxConsole = true;

    bool includes(TerminalKind kind) const;
};

struct CapabilityQuery {
    std::string_view name;
    std::string_view bytes;
    Recipients recipients;
    // The form of the terminal's answer; none for bytes that ask nothing.
    std::optional<TerminalReply::Kind> reply;
};

// The start-up queries in the order they go out: the primary attributes last, which every
// terminal answers, so that the decoder awaits the answers of every query sent before them.
std::span<const CapabilityQuery> capabilityQueries();

// The bytes sent at start to a terminal in `environment`.
std::string queriesFor(const QueryEnvironment& environment);

// The cell sizes in pixels that real terminals have; other answers are not believed.
constexpr int minCellWidth = 4;
constexpr int maxCellWidth = 64;
constexpr int minCellHeight = 8;
constexpr int maxCellHeight = 128;
bool plausibleCellSize(int cellWidth, int cellHeight);

// Whether a terminal that gives this name and version (its XTVERSION answer) shows DEC
// double-width lines as they should look.
bool showsDoubleWidthLines(std::string_view terminalName);

// What `reply` tells of the terminal, taken into `capabilities`.
void applyReply(Capabilities& capabilities, const TerminalReply& reply);

}  // namespace brivantelo::terminal
