/*
 * Checks both halves of the capability exchange: the bytes sent to each kind of terminal, and what
 * each decoded reply does to a Capabilities record. The first test runs made-up environments
 * through classification and query building, the second checks the query table itself, and the
 * third applies one reply to a known record and compares the whole result. No terminal is needed,
 * as environments and replies are built by hand.
 */
#include "terminal/private/capabilities.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brivantelo::terminal {
namespace {

using Kind = TerminalReply::Kind;

// The bytes each kind of terminal is sent, byte for byte: a terminal emulator is asked
// everything; tmux and GNU screen (by TMUX, STY or TERM) all but the kitty image; the Linux
// console (by TERM, inside a multiplexer too) no APC or DCS string and not its name, with
// the colour set and reset that carried the colour question left as they were.
TEST(CapabilityQueries, GoToEachTerminalAsItCanTakeThem) {
    // The sequences are written out again here, not read from the query table, so a changed byte
    // in the table makes the test fail.
    const std::string keyboard = "\x1b[?u";
    const std::string image = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    const std::string cellSize = "\x1b[16t";
    const std::string synchronized = "\x1b[?2026$p";
    const std::string colour = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
    const std::string colourUnasked = "\x1b[38;2;1;2;3m\x1b[0m";
    const std::string capabilities = "\x1bP+q524742;5463\x1b\\";
    const std::string name = "\x1b[>0q";
    const std::string attributes = "\x1b[c";
    // The pieces are joined in the table's order, so moving a query within the table fails here
    // even if its bytes stay the same.
    const std::string emulator =
        keyboard + image + cellSize + synchronized + colour + capabilities + name + attributes;
    const std::string multiplexer =
        keyboard + cellSize + synchronized + colour + capabilities + name + attributes;
    const std::string linuxConsole =
        keyboard + cellSize + synchronized + colourUnasked + attributes;
    // Fields left out of an environment take their defaults, so {"xterm"} means neither TMUX nor
    // STY is set. The bytes are held by reference, which is sound because the strings above
    // outlive the table.
    const struct {
        QueryEnvironment environment;
        TerminalKind kind;
        const std::string& bytes;
    } cases[] = {
        {{"xterm-256color"}, TerminalKind::Emulator, emulator},
        {{"xterm"}, TerminalKind::Emulator, emulator},
        {{""}, TerminalKind::Emulator, emulator},
        {{"vt100"}, TerminalKind::Emulator, emulator},
        {{"xterm-256color", true}, TerminalKind::Multiplexer, multiplexer},
        {{"tmux-256color", true}, TerminalKind::Multiplexer, multiplexer},
        {{"tmux-256color"}, TerminalKind::Multiplexer, multiplexer},
        {{"screen", false, true}, TerminalKind::Multiplexer, multiplexer},
        {{"screen-256color"}, TerminalKind::Multiplexer, multiplexer},
        {{"xterm", false, true}, TerminalKind::Multiplexer, multiplexer},
        {{"linux"}, TerminalKind::LinuxConsole, linuxConsole},
        {{"linux-16color"}, TerminalKind::LinuxConsole, linuxConsole},
        {{"linux", true, true}, TerminalKind::LinuxConsole, linuxConsole},
    };
    for (const auto& c : cases) {
        // Names the environment in any failure below; without it a failed check would not tell
        // which row it came from.
        SCOPED_TRACE(testing::Message() << "TERM=" << c.environment.term << " TMUX "
                                        << c.environment.tmux << " STY " << c.environment.screen);
        EXPECT_EQ(terminalKind(c.environment), c.kind);
        EXPECT_EQ(queriesFor(c.environment), c.bytes);
    }
}

// Every query has a name of its own and asks (but for the colour left unasked) for an
// answer the decoder knows; every terminal's last is the primary attributes, which all of
// them answer.
TEST(CapabilityQueries, AreNamedAndEndWithThePrimaryAttributes) {
    std::set<std::string_view> names;
    for (const CapabilityQuery& query : capabilityQueries()) {
        // Inserting reports false in its second part when the name is already there, which is how
        // a duplicate shows.
        EXPECT_TRUE(names.insert(query.name).second) << query.name;
        EXPECT_FALSE(query.bytes.empty()) << query.name;
        // The one query without an expected reply is the colour set and reset for the Linux
        // console, which asks nothing. Another query without a reply kind, or a reply kind given
        // to this one, fails here.
        EXPECT_EQ(query.reply.has_value(), query.name != "direct colour unasked") << query.name;
    }
    for (const TerminalKind kind :
         {TerminalKind::Emulator, TerminalKind::Multiplexer, TerminalKind::LinuxConsole}) {
        // Ends up at the last query this kind receives, since each later match replaces the
        // earlier one. It stays null if the kind receives none.
        const CapabilityQuery* last = nullptr;
        for (const CapabilityQuery& query : capabilityQueries()) {
            last = query.recipients.includes(kind) ? &query : last;
        }
        // An assertion that ends the test, because the next line reads through the pointer.
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->reply, Kind::PrimaryAttributes);
    }
}

// Builds a decoded reply by hand. What a case leaves out stays empty or false, so a kind judged by
// its ok flag must be given true to count as a yes.
TerminalReply reply(Kind kind, std::vector<int> values = {}, bool ok = false,
                    std::string text = {}) {
    TerminalReply r;
    r.kind = kind;
    r.values = std::move(values);
    r.ok = ok;
    r.text = std::move(text);
    return r;
}

// Each answer, taken into what was known before it.
TEST(CapabilityReplies, TellWhatTheTerminalCanDo) {
    // The record starts with a cell size of 8 by 16, so a rejected size can be seen to leave the
    // old one alone and not reset it.
    Capabilities known;
    known.cellWidth = 8;
    known.cellHeight = 16;
    // Gives a copy of the known record with one change made, so each row states only how it
    // differs and the shared record stays as it was.
    const auto with = [&](auto change) {
        Capabilities c = known;
        change(c);
        return c;
    };
    // Some rows begin with a flag already on. That tells replies that overwrite, such as
    // attributes without sixel, from the direct colour reply, where an earlier yes must survive a
    // no.
    const struct {
        const char* what;
        Capabilities before;
        TerminalReply reply;
        Capabilities after;
    } cases[] = {
        {"sixels among the attributes", known, reply(Kind::PrimaryAttributes, {62, 4, 22}),
         with([](Capabilities& c) { c.sixel = true; })},
        {"no sixels", with([](Capabilities& c) { c.sixel = true; }),
         reply(Kind::PrimaryAttributes, {62, 22}), known},
        {"the kitty keyboard", known, reply(Kind::KittyKeyboard, {1}),
         with([](Capabilities& c) { c.kittyKeyboard = true; })},
        {"kitty images", known, reply(Kind::KittyGraphics, {}, true),
         with([](Capabilities& c) { c.kittyGraphics = true; })},
        {"kitty images refused", with([](Capabilities& c) { c.kittyGraphics = true; }),
         reply(Kind::KittyGraphics, {}, false), known},
        {"a 24-bit colour kept", known, reply(Kind::DirectColor, {}, true),
         with([](Capabilities& c) { c.directColor = true; })},
        {"a 24-bit colour not kept", known, reply(Kind::DirectColor, {}, false), known},
        {"a later no takes nothing back", with([](Capabilities& c) { c.directColor = true; }),
         reply(Kind::DirectColor, {}, false), with([](Capabilities& c) { c.directColor = true; })},
        {"the cell size", known, reply(Kind::CellSize, {20, 10}), with([](Capabilities& c) {
             // The reply gives 20 before 10, so swapping height and width in the code would be
             // caught.
             c.cellWidth = 10;
             c.cellHeight = 20;
         })},
        {"an absurd cell size", known, reply(Kind::CellSize, {2000, 1000}), known},
        {"a cell size cut short", known, reply(Kind::CellSize, {20}), known},
        {"synchronized output set", known, reply(Kind::ModeReport, {2026, 1}),
         with([](Capabilities& c) { c.synchronizedOutput = true; })},
        {"synchronized output reset", known, reply(Kind::ModeReport, {2026, 2}),
         with([](Capabilities& c) { c.synchronizedOutput = true; })},
        {"synchronized output unknown", known, reply(Kind::ModeReport, {2026, 0}), known},
        {"another mode", known, reply(Kind::ModeReport, {2004, 1}), known},
        {"xterm by name", known, reply(Kind::TerminalName, {}, false, "XTerm(379)"),
         with([](Capabilities& c) { c.doubleWidthLines = true; })},
        {"tmux by name", with([](Capabilities& c) { c.doubleWidthLines = true; }),
         reply(Kind::TerminalName, {}, false, "tmux 3.3a"), known},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each row, so no reply carries over into the next case.
        Capabilities capabilities = c.before;
        applyReply(capabilities, c.reply);
        // The whole record is compared, so a reply that also disturbs a field it has no say in
        // fails too.
        EXPECT_EQ(capabilities, c.after);
    }
}

}  // namespace
}  // namespace brivantelo::terminal
