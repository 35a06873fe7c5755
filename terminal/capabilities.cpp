/*
 * Chooses which capability questions a terminal is sent and folds its answers into a Capabilities
 * record. The environment is reduced to one of three terminal kinds, the kind filters a fixed
 * table of escape sequences, and those left are joined in table order into one string. Decoded
 * replies are then taken one at a time by applyReply, which changes only the fields the reply
 * speaks of.
 */
#include "terminal/private/capabilities.h"

#include <algorithm>
#include <cstdlib>

namespace brivantelo::terminal {
namespace {

// The private mode in which a terminal shows a frame at once (synchronized output).
constexpr int synchronizedOutputMode = 2026;

// The flags stand for emulators, multiplexers and the Linux console, in that order; left out, they
// let every kind in.
constexpr Recipients everyTerminal{};
constexpr Recipients emulatorsOnly{true, false, false};
constexpr Recipients notTheLinuxConsole{true, true, false};
constexpr Recipients linuxConsoleOnly{false, false, true};

using Kind = TerminalReply::Kind;

// The order here is the order sent. The primary attributes must stay last, since every kind
// answers them: a terminal that replies in order has by then given its other answers.
constexpr CapabilityQuery queries[] = {
    {"kitty keyboard", "\x1b[?u", everyTerminal, Kind::KittyKeyboard},
    {"kitty graphics", "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", emulatorsOnly,
     Kind::KittyGraphics},
    {"cell size", "\x1b[16t", everyTerminal, Kind::CellSize},
    {"synchronized output", "\x1b[?2026$p", everyTerminal, Kind::ModeReport},
    // A 24-bit colour set, asked back (DECRQSS) and reset.
    {"direct colour", "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m", notTheLinuxConsole,
     Kind::DirectColor},
    // The Linux console gets the colour set and reset without the question between.
    {"direct colour unasked", "\x1b[38;2;1;2;3m\x1b[0m", linuxConsoleOnly, std::nullopt},
    // XTGETTCAP of RGB and Tc.
    {"direct colour capabilities", "\x1bP+q524742;5463\x1b\\", notTheLinuxConsole,
     Kind::DirectColor},
    // XTVERSION.
    {"terminal name", "\x1b[>0q", notTheLinuxConsole, Kind::TerminalName},
    {"primary attributes", "\x1b[c", everyTerminal, Kind::PrimaryAttributes},
};

}  // namespace

QueryEnvironment queryEnvironment() {
    const char* term = std::getenv("TERM");
    // An unset TERM becomes empty text, as a string cannot be made from null. For TMUX and STY
    // only presence counts, so even an empty value marks a multiplexer.
    return {term != nullptr ? term : "", std::getenv("TMUX") != nullptr,
            std::getenv("STY") != nullptr};
}

TerminalKind terminalKind(const QueryEnvironment& environment) {
    // Tested before the multiplexers, so TERM=linux with TMUX set still counts as the console and
    // is spared the DCS and APC strings.
    if (environment.term.starts_with("linux")) {
        return TerminalKind::LinuxConsole;
    }
    if (environment.tmux || environment.screen || environment.term.starts_with("screen") ||
        environment.term.starts_with("tmux")) {
        return TerminalKind::Multiplexer;
    }
    return TerminalKind::Emulator;
}

bool Recipients::includes(TerminalKind kind) const {
    switch (kind) {
        case TerminalKind::Emulator:
            return emulators;
        case TerminalKind::Multiplexer:
            return multiplexers;
        case TerminalKind::LinuxConsole:
            return linuxConsole;
    }
    return false;
}

std::span<const CapabilityQuery> capabilityQueries() {
    return queries;
}

// Of the nine queries an emulator gets eight, a multiplexer seven and the Linux console five.
std::string queriesFor(const QueryEnvironment& environment) {
    const TerminalKind kind = terminalKind(environment);
    std::string bytes;
    for (const CapabilityQuery& query : queries) {
        if (query.recipients.includes(kind)) {
            bytes += query.bytes;
        }
    }
    return bytes;
}

bool plausibleCellSize(int cellWidth, int cellHeight) {
    return cellWidth >= minCellWidth && cellWidth <= maxCellWidth && cellHeight >= minCellHeight &&
           cellHeight <= maxCellHeight;
}

bool showsDoubleWidthLines(std::string_view terminalName) {
    // Only where they were seen to: xterm.
    return terminalName.starts_with("XTerm(");
}

void applyReply(Capabilities& capabilities, const TerminalReply& reply) {
    // A reply cut short reads as 0 where a number is missing, instead of reading past the end.
    const auto value = [&](std::size_t i) { return i < reply.values.size() ? reply.values[i] : 0; };
    switch (reply.kind) {
        case Kind::PrimaryAttributes:
            // Attribute 4 stands for sixel graphics. This is an assignment, so a later report
            // without it clears the flag.
            capabilities.sixel =
                std::find(reply.values.begin(), reply.values.end(), 4) != reply.values.end();
            break;
        case Kind::KittyKeyboard:
            capabilities.kittyKeyboard = true;
            break;
        case Kind::DirectColor:
            // Two queries bring this kind of reply, so one yes is enough and a later no cannot
            // undo it.
            capabilities.directColor = capabilities.directColor || reply.ok;
            break;
        case Kind::KittyGraphics:
            capabilities.kittyGraphics = reply.ok;
            break;
        case Kind::CellSize:
            // The height comes first: values 20, 10 mean a cell 10 wide and 20 high. An
            // implausible pair leaves both old sizes standing.
            if (plausibleCellSize(value(1), value(0))) {
                capabilities.cellHeight = value(0);
                capabilities.cellWidth = value(1);
            }
            break;
        case Kind::TerminalName:
            capabilities.doubleWidthLines = showsDoubleWidthLines(reply.text);
            break;
        case Kind::ModeReport:
            // 1 means the mode is set and 2 that it is reset; either way the terminal knows it. 0
            // means unknown and changes nothing.
            if (value(0) == synchronizedOutputMode && (value(1) == 1 || value(1) == 2)) {
                capabilities.synchronizedOutput = true;
            }
            break;
    }
}

}  // namespace brivantelo::terminal
