#include "terminal/private/input_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace brivantelo::terminal {
namespace {

// Bytes arriving at a time, in seconds.
struct Chunk {
    std::string bytes;
    double atSeconds = 0;
};

struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    // Polled once more at this time after the last chunk (negative: not at all).
    double pollAtSeconds;
    const char* expected;
};

// `awaitingReplies`: the start-up queries have just gone out.
std::string decode(const Case& c, bool awaitingReplies = false) {
    InputDecoder decoder;
    if (awaitingReplies) {
        decoder.awaitReplies(0);
    }
    std::vector<InputEvent> events;
    for (const Chunk& chunk : c.chunks) {
        auto more = decoder.feed(chunk.bytes, chunk.atSeconds);
        events.insert(events.end(), more.begin(), more.end());
    }
    if (c.pollAtSeconds >= 0) {
        auto more = decoder.poll(c.pollAtSeconds);
        events.insert(events.end(), more.begin(), more.end());
    }
    return describe(events);
}

TEST(InputDecoder, DecodesEveryTerminalsKeysAndSwallowsTheRest) {
    const Case cases[] = {
        // F1 and F2 as each family of terminals sends them.
        {"xterm, VTE, screen, tmux", {{"\x1bOP\x1bOQ", 0}}, -1, "F1 F2"},
        {"Linux console", {{"\x1b[[A\x1b[[B", 0}}, -1, "F1 F2"},
        {"rxvt", {{"\x1b[11~\x1b[12~", 0}}, -1, "F1 F2"},
        {"kitty keyboard protocol", {{"\x1b[P\x1b[Q", 0}}, -1, "F1 F2"},
        {"modified function keys", {{"\x1b[1;5P\x1b[1;2Q", 0}}, -1, "F1 F2"},
        {"other keys",
         {{"\x1b[A\x1bOB\x1b[3~\x1b[5~\x1b[15~\x1b[21~", 0}},
         -1,
         "Up Down Delete PageUp F5 F10"},

        // Esc alone only after its silence; a sequence that follows quickly is one key.
        {"Esc pending before the silence", {{"\x1b", 0}}, 0.199, ""},
        {"Esc after 200 ms of silence", {{"\x1b", 0}}, 0.2, "Esc"},
        {"Esc, then a key long after", {{"\x1b", 0}, {"a", 0.3}}, -1, "Esc 'a'"},
        {"F1 split across reads", {{"\x1b", 0}, {"O", 0.01}, {"P", 0.02}}, 1.0, "F1"},
        {"F1 split inside its number", {{"\x1b[1", 0}, {"1~", 0.09}}, -1, "F1"},
        {"Esc twice", {{"\x1b\x1b", 0}}, 0.25, "Esc Esc"},
        {"kitty Esc needs no wait", {{"\x1b[27u", 0}}, -1, "Esc"},

        // Enter, Backspace, Ctrl+Break, control characters.
        {"Enter and Backspace", {{"\r\x7f\x08", 0}}, -1, "Enter Backspace Backspace"},
        {"Ctrl+C is Ctrl+Break", {{"\x03", 0}}, -1, "Break"},
        {"kitty Ctrl+C and Ctrl+Pause", {{"\x1b[99;5u\x1b[57362;5u", 0}}, -1, "Break Break"},
        {"Pause without Ctrl is nothing", {{"\x1b[57362u", 0}}, -1, ""},
        {"Ctrl+Z gives code 26", {{"\x1a", 0}}, -1, "code:26"},
        {"kitty Ctrl+Z", {{"\x1b[122;5u", 0}}, -1, "code:26"},
        {"kitty Enter, Backspace, key release",
         {{"\x1b[13u\x1b[127u\x1b[97;1:3u", 0}},
         -1,
         "Enter Backspace"},
        {"kitty Alt+a is no key", {{"\x1b[97;3u", 0}}, -1, ""},
        {"kitty codes that are no character type nothing",
         {{"\x1b[55296u\x1b[55355u\x1b[57343u", 0}},
         -1,
         ""},

        // Typed UTF-8, whole or split (malformed UTF-8 has a test of its own below).
        {"typed characters", {{"aè€", 0}}, -1, "'a' 'è' '€'"},
        {"UTF-8 split across reads", {{"\xc3", 0}, {"\xa8", 0.01}}, -1, "'è'"},
        {"UTF-8 cut short by a key", {{"\xc3\x1bOP", 0}}, -1, "'\uFFFD' F1"},
        {"C1 controls",
         {{"\xc2\x9b"
           "5~",
           0}},
         -1,
         "'5' '~'"},

        // Pasted text: characters only, so a pasted line end is never Enter.
        {"paste", {{"\x1b[200~ab\r\ncd\x1b[201~\r", 0}}, -1, "'a' 'b' 'c' 'd' Enter"},
        {"paste with an Esc and keys inside",
         {{"\x1b[200~x\x1bOPy\x1b[201~", 0}},
         -1,
         "'x' 'O' 'P' 'y'"},
        {"paste end split", {{"\x1b[200~q\x1b[2", 0}, {"01~z", 0.3}}, -1, "'q' 'z'"},

        // Replies to our queries, early or late, are never keys.
        {"primary attributes", {{"\x1b[?62;4;22c", 0}}, -1, "reply:da1[62,4,22]"},
        {"kitty keyboard flags", {{"\x1b[?1u", 0}}, -1, "reply:kbd[1]"},
        {"cell size", {{"\x1b[6;20;10t", 0}}, -1, "reply:cell[20,10]"},
        {"synchronized output mode", {{"\x1b[?2026;2$y", 0}}, -1, "reply:mode[2026,2]"},
        {"reply split across reads", {{"\x1b[?62;", 0}, {"4c", 0.09}}, -1, "reply:da1[62,4]"},
        // Garbage that must produce no key.
        {"unknown CSI sequences", {{"\x1b[>0;276;0c\x1b[12;5R\x1b[9999~", 0}}, -1, ""},
        {"overlong CSI", {{"\x1b[" + std::string(500, '1') + "~k", 0}}, -1, "'k'"},
        {"Alt with a letter", {{"\x1bx", 0}}, -1, ""},
        // Alt with a character beyond ASCII takes all of its UTF-8, malformed or not, and
        // never the keys after it.
        {"Alt with è", {{"\x1b\xc3\xa8", 0}}, -1, ""},
        {"Alt with characters of two, three and four bytes, then keys",
         {{"\x1b\xc3\xa8"
           "a\x1b\xe2\x82\xac"
           "b\x1b\xf0\x9f\x98\x80"
           "c",
           0}},
         -1,
         "'a' 'b' 'c'"},
        {"Alt with è split across reads", {{"\x1b\xc3", 0}, {"\xa8x", 0.3}}, -1, "'x'"},
        {"Alt with è, then Esc", {{"\x1b\xc3\xa8\x1b", 0}}, 0.25, "Esc"},
        {"Esc, then è soon after", {{"\x1b", 0}, {"\xc3\xa8", 0.05}}, -1, "Esc 'è'"},
        {"Alt with a C1 control", {{"\x1b\xc2\x85x", 0}}, -1, "'x'"},
        {"Alt with a stray continuation byte", {{"\x1b\x80x", 0}}, -1, "'x'"},
        {"Alt with a byte that starts nothing", {{"\x1b\xffx", 0}}, -1, "'x'"},
        {"Alt with a Latin-1 è, then a key", {{"\x1b\xe8x", 0}}, -1, "'x'"},
        {"Alt with a character cut short by a key", {{"\x1b\xe2\x82x", 0}}, -1, "'x'"},
        {"Alt with a character cut short by F1", {{"\x1b\xc3\x1bOP", 0}}, -1, "F1"},
        {"Alt with a character cut short by another", {{"\x1b\xf0\x9f\xc3\xa8", 0}}, -1, "'è'"},
        {"Alt takes the first byte of an overlong slash",
         {{"\x1b\xc0\xafx", 0}},
         -1,
         "'\uFFFD' 'x'"},
        {"NUL", {{std::string(1, '\0'), 0}}, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c), c.expected) << c.name;
    }
}

// A terminal sends control strings only in answer to a query: while the answers to the
// start-up queries are awaited, strings are answers (or dropped), never keys.
TEST(InputDecoder, TakesTheAnswersAwaitedInStrings) {
    const Case cases[] = {
        {"kitty graphics",
         {{"\x1b_Gi=31;OK\x1b\\\x1b_Gi=31;EINVAL:bad\x1b\\", 0}},
         -1,
         "reply:gfx-ok reply:gfx-error"},
        {"direct colour kept (DECRQSS)", {{"\x1bP1$r0;38;2;1;2;3m\x1b\\", 0}}, -1, "reply:rgb-ok"},
        {"direct colour kept, colons", {{"\x1bP1$r38:2::1:2:3m\x1b\\", 0}}, -1, "reply:rgb-ok"},
        {"direct colour turned to a palette colour",
         {{"\x1bP1$r38;5;16m\x1b\\", 0}},
         -1,
         "reply:rgb-error"},
        {"no DECRQSS", {{"\x1bP0$r\x1b\\", 0}}, -1, "reply:rgb-error"},
        {"XTGETTCAP RGB", {{"\x1bP1+r524742=38\x1b\\", 0}}, -1, "reply:rgb-ok"},
        {"XTGETTCAP Tc", {{"\x1bP1+r5463\x1b\\", 0}}, -1, "reply:rgb-ok"},
        {"XTGETTCAP without RGB", {{"\x1bP0+r524742\x1b\\", 0}}, -1, ""},
        {"terminal name (XTVERSION)",
         {{"\x1bP>|XTerm(388)\x1b\\\x1bP>|tmux 3.3a\x1b\\", 0}},
         -1,
         "reply:name[XTerm(388)] reply:name[tmux 3.3a]"},

        {"OSC colour reply", {{"\x1b]11;rgb:0000/0000/0000\x07x", 0}}, -1, "'x'"},
        {"DCS reply with ST", {{"\x1bP1+r544e=787465726d\x1b\\y", 0}}, -1, "'y'"},
        {"overlong string", {{"\x1b]" + std::string(10000, 'z') + "\x07k", 0}}, -1, "'k'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c, true), c.expected) << c.name;
    }
}

// The characters the decoder types for `chunks`, in order.
std::u32string typed(const std::vector<std::string>& chunks) {
    InputDecoder decoder;
    std::u32string characters;
    for (const std::string& chunk : chunks) {
        for (const InputEvent& event : decoder.feed(chunk, 0)) {
            EXPECT_EQ(event.kind, InputEvent::Kind::Character) << describe({event});
            characters += event.character;
        }
    }
    return characters;
}

// One rule for malformed UTF-8 in the game's text and in what is typed into the terminal:
// each byte that starts nothing and each sequence cut short is one U+FFFD. The same bytes go
// to cp437::decodeUtf8 and to the terminal's decoder, whole, split at every byte and pasted.
TEST(InputDecoder, DecodesUtf8AsTheGameTextDoes) {
    const std::u32string bad(1, cp437::replacementCharacter);
    const struct {
        const char* what;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"letters", "abc", U"abc"},
        {"two, three and four bytes", "è€😀", U"è€😀"},
        {"the highest code", "\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
        {"the lowest three-byte code", "\xe0\xa0\x80", U"\u0800"},
        {"the last code before the surrogates", "\xed\x9f\xbf", U"\uD7FF"},
        {"a stray continuation byte", "a\x80z", U"a" + bad + U"z"},
        {"bytes that start nothing", "\xc0\xc1\xf5\xff", bad + bad + bad + bad},
        {"an overlong slash", "\xc0\xaf", bad + bad},
        {"an overlong three-byte form", "\xe0\x80\xaf", bad + bad + bad},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", bad + bad + bad + bad},
        {"a surrogate", "\xed\xa0\x80", bad + bad + bad},
        {"a code above U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad},
        {"a sequence cut short by a letter", "\xe2\x82z", bad + U"z"},
        {"cut short by another sequence", "\xf0\x9f\xc3\xa8", bad + U"è"},
        {"cut short at the end", "a\xf0\x9f\x90", U"a" + bad},
        {"a C1 control, which the terminal does not type", "\xc2\x85z", U"\u0085z"},
    };
    const auto withoutControls = [](std::u32string text) {
        std::erase_if(text, [](char32_t c) { return c >= 0x80 && c < 0xA0; });
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp437::decodeUtf8(c.bytes), c.expected);
        // A stream has no end: what follows a sequence cut short at the end shows it.
        const std::string bytes = c.bytes + "!";
        const std::u32string expected = c.expected + U"!";
        ASSERT_EQ(cp437::decodeUtf8(bytes), expected);
        EXPECT_EQ(typed({bytes}), withoutControls(expected));
        for (std::size_t split = 1; split < bytes.size(); ++split) {
            EXPECT_EQ(typed({bytes.substr(0, split), bytes.substr(split)}),
                      withoutControls(expected))
                << "split after " << split << " bytes";
        }
        std::vector<std::string> bytewise;
        for (const char byte : bytes) {
            bytewise.emplace_back(1, byte);
        }
        EXPECT_EQ(typed(bytewise), withoutControls(expected));
        // The end of a paste ends its text.
        EXPECT_EQ(typed({"\x1b[200~" + c.bytes + "\x1b[201~"}), withoutControls(c.expected));
    }
}

// Nothing a terminal (or a key with Alt) starts can swallow the keys typed after it for
// longer than its silence: unfinished sequences, strings and pastes are dropped.
TEST(InputDecoder, DropsWhatIsNotFinishedInTime) {
    const std::string pasteStart = "\x1b[200~";
    const Case cases[] = {
        {"ESC P starts a DCS string", {{"\x1bP", 0}, {"a\x03", 0.1}}, -1, "'a' Break"},
        {"ESC X starts an SOS string", {{"\x1bX", 0}, {"\r", 0.2}}, -1, "Enter"},
        {"ESC ] starts an OSC string", {{"\x1b]", 0}, {"\x03", 0.1}}, -1, "Break"},
        {"Alt+[ starts a CSI sequence", {{"\x1b[", 0}, {"12", 0.15}}, -1, "'1' '2'"},
        {"a string silent for less", {{"\x1b]11;x", 0}, {"\x07k", 0.099}}, -1, "'k'"},
        {"an unterminated paste",
         {{pasteStart + "ab", 0}, {"\r\x03\x1b", 0.5}},
         1,
         "'a' 'b' Enter Break Esc"},
        {"a paste silent for less", {{pasteStart + "ab", 0}, {"\rc", 0.49}}, -1, "'a' 'b' 'c'"},
        {"a paste cut inside its end", {{pasteStart + "a\x1b[20", 0}, {"q", 0.5}}, -1, "'a' 'q'"},
        {"an unfinished sequence, polled", {{"\x1b[1;", 0}, {"", 0}}, 0.1, ""},
        {"SS3 without its letter", {{"\x1bO", 0}, {"x", 0.1}}, -1, "'x'"},
        {"a CSI flood",
         {{"\x1b[" + std::string(1100, '1') + "k", 0}},
         -1,
         "'1' '1' '1' '1' '1' '1' '1' '1' '1' '1' '1' 'k'"},
    };
    // The strings while they may be answers.
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c, true), c.expected) << c.name;
    }
}

// Alt with a key that could begin a sequence or a string, then keys typed fast or held: no
// key is lost, whatever the pace. A terminal sends a key's sequence at once, so keys that
// come one by one are keys; and it sends strings only in answer to a query.
TEST(InputDecoder, KeysTypedAfterAltWithAnyKeyAreKept) {
    const struct {
        const char* name;
        const char* bytes;
    } alts[] = {
        {"Alt+Shift+P", "\x1bP"}, {"Alt+Shift+X", "\x1bX"},  {"Alt+]", "\x1b]"},
        {"Alt+_", "\x1b_"},       {"Alt+^", "\x1b^"},        {"Alt+[", "\x1b["},
        {"Alt+Shift+O", "\x1bO"}, {"Alt+è", "\x1b\xc3\xa8"}, {"Alt+😀", "\x1b\xf0\x9f\x98\x80"},
    };
    const std::string held(80, '7');
    const struct {
        std::string keys;
        std::string expected;
    } bursts[] = {
        {"123", "'1' '2' '3'"},
        {"abc\r", "'a' 'b' 'c' Enter"},
        {"0;5P", "'0' ';' '5' 'P'"},
        {"\xc3\xa8x", "'\u00e8' 'x'"},
        {held, describe(std::vector<InputEvent>(held.size(),
                                                [] {
                                                    InputEvent seven;
                                                    seven.kind = InputEvent::Kind::Character;
                                                    seven.character = U'7';
                                                    return seven;
                                                }()))},
    };
    for (const bool answered : {false, true}) {
        for (const auto& alt : alts) {
            for (const auto& burst : bursts) {
                for (const double intervalSeconds : {0.02, 0.05, 0.09}) {
                    SCOPED_TRACE(std::string(alt.name) + " then " + burst.keys.substr(0, 5) +
                                 " every " + std::to_string(std::lround(intervalSeconds * 1000)) +
                                 " ms" + (answered ? ", the start-up queries answered" : ""));
                    InputDecoder decoder;
                    std::vector<InputEvent> events;
                    if (answered) {
                        decoder.awaitReplies(0);
                        events = decoder.feed("\x1b[?62c", 0.5);
                    }
                    double at = 1.0;
                    auto more = decoder.feed(alt.bytes, at);
                    events.insert(events.end(), more.begin(), more.end());
                    // UTF-8 comes whole, a key at a time.
                    for (std::size_t i = 0; i < burst.keys.size(); ++i) {
                        const bool lead = (burst.keys[i] & 0xC0) == 0xC0;
                        at += intervalSeconds;
                        more = decoder.feed(burst.keys.substr(i, lead ? 2 : 1), at);
                        i += lead ? 1 : 0;
                        events.insert(events.end(), more.begin(), more.end());
                    }
                    more = decoder.poll(at + 1.0);
                    events.insert(events.end(), more.begin(), more.end());
                    const std::string prefix = answered ? "reply:da1[62] " : "";
                    EXPECT_EQ(describe(events), prefix + burst.expected);
                }
            }
        }
    }
}

// Esc, or Alt with a key that could begin a sequence, then a burst of keys in one read some
// time after it. Read with the chord, bytes are a key's sequence only in a form terminals
// send (ESC [ Q is kitty's F2, ESC [ 1 ; 5 A Ctrl+Up; ESC [ 1 2 3 x is no terminal's); once
// they come apart from a whole ESC [ or ESC O, they were typed after the chord, and every one
// of them is a key.
TEST(InputDecoder, TellsAKeysSequenceFromKeysTypedAfterAnAltChord) {
    const std::string esc = "\x1b";
    const struct {
        const char* chord;
        std::string bytes;
        const char* burst;
        const char* readTogether;
        const char* readApart;
    } cases[] = {
        {"Alt+[", esc + "[", "123xy", "'1' '2' '3' 'x' 'y'", "'1' '2' '3' 'x' 'y'"},
        {"Alt+[", esc + "[", "QAP", "F2 'A' 'P'", "'Q' 'A' 'P'"},
        {"Alt+[", esc + "[", "1;5A", "Up", "'1' ';' '5' 'A'"},
        {"Alt+[", esc + "[", "5Az", "'5' 'A' 'z'", "'5' 'A' 'z'"},
        {"Alt+[", esc + "[", "[x", "'[' 'x'", "'[' 'x'"},
        {"Alt+[", esc + "[", "1\r2", "'1' Enter '2'", "'1' Enter '2'"},
        {"Alt+[", esc + "[", "12;5Rq", "'q'", "'1' '2' ';' '5' 'R' 'q'"},
        {"Alt+Shift+O", esc + "O", "123xy", "'1' '2' '3' 'x' 'y'", "'1' '2' '3' 'x' 'y'"},
        {"Alt+Shift+O", esc + "O", "QAP", "F2 'A' 'P'", "'Q' 'A' 'P'"},
        {"Alt+Shift+O", esc + "O", "5Pz", "F1 'z'", "'5' 'P' 'z'"},
        {"Alt+Shift+O", esc + "O", "xy", "'x' 'y'", "'x' 'y'"},
        {"Esc", esc, "123xy", "Esc '1' '2' '3' 'x' 'y'", "Esc '1' '2' '3' 'x' 'y'"},
        // Read together, Esc and a letter (or [) are Alt with it.
        {"Esc", esc, "QAP", "'A' 'P'", "Esc 'Q' 'A' 'P'"},
        {"Esc", esc, "[x", "'x'", "Esc '[' 'x'"},
        {"Esc", esc, "\xc3\xa8x", "'x'", "Esc 'è' 'x'"},
        {"Esc", esc, "\xe2\x82x", "'x'", "Esc '\uFFFD' 'x'"},
        {"Alt+è", esc + "\xc3\xa8", "QAP", "'Q' 'A' 'P'", "'Q' 'A' 'P'"},
        {"Alt+è", esc + "\xc3\xa8", "\xc3\xa8", "'è'", "'è'"},
        {"Alt+Shift+X", esc + "X", "123xy", "'1' '2' '3' 'x' 'y'", "'1' '2' '3' 'x' 'y'"},
        {"Alt+Shift+X", esc + "X", "QAP", "'Q' 'A' 'P'", "'Q' 'A' 'P'"},
        {"Alt+]", esc + "]", "123xy", "'1' '2' '3' 'x' 'y'", "'1' '2' '3' 'x' 'y'"},
        {"Alt+]", esc + "]", "QAP", "'Q' 'A' 'P'", "'Q' 'A' 'P'"},
        {"Alt+Shift+P", esc + "P", "123xy", "'1' '2' '3' 'x' 'y'", "'1' '2' '3' 'x' 'y'"},
        {"Alt+Shift+P", esc + "P", "QAP", "'Q' 'A' 'P'", "'Q' 'A' 'P'"},
    };
    for (const bool answered : {false, true}) {
        for (const auto& c : cases) {
            for (const int afterMilliseconds : {0, 15, 30, 60, 120}) {
                SCOPED_TRACE(std::string(c.chord) + " then " + c.burst + " " +
                             std::to_string(afterMilliseconds) + " ms after" +
                             (answered ? ", the start-up queries answered" : ""));
                InputDecoder decoder;
                std::vector<InputEvent> events;
                if (answered) {
                    decoder.awaitReplies(0);
                    events = decoder.feed("\x1b[?62c", 0.5);
                }
                const double chordAt = 1.0;
                const double burstAt = chordAt + afterMilliseconds / 1000.0;
                auto more = decoder.feed(c.bytes, chordAt);
                events.insert(events.end(), more.begin(), more.end());
                // Polled as the front end does while it waits: at every deadline before the
                // burst.
                for (auto due = decoder.deadline(); due && *due < burstAt;
                     due = decoder.deadline()) {
                    more = decoder.poll(*due);
                    events.insert(events.end(), more.begin(), more.end());
                }
                more = decoder.feed(c.burst, burstAt);
                events.insert(events.end(), more.begin(), more.end());
                more = decoder.poll(burstAt + 1.0);
                events.insert(events.end(), more.begin(), more.end());
                const std::string prefix = answered ? "reply:da1[62] " : "";
                EXPECT_EQ(describe(events),
                          prefix + (afterMilliseconds == 0 ? c.readTogether : c.readApart));
            }
        }
    }
}

// Keys read together with the Alt key before them (the game was busy) are keys as well, once
// the keys after them come one by one; a key's sequence in pieces over a slow link is a key.
TEST(InputDecoder, TellsKeysTypedFromASequenceInPieces) {
    const Case cases[] = {
        {"Alt+[ read with 1", {{"\x1b[1", 0}, {"2", 0.05}, {"3", 0.1}}, 1, "'1' '2' '3'"},
        {"Alt+O read with 1", {{"\x1bO1", 0}, {"2", 0.05}}, 1, "'1' '2'"},
        {"Esc, then [ and x", {{"\x1b", 0}, {"[", 0.05}, {"x", 0.1}}, -1, "Esc '[' 'x'"},
        {"Esc, then 1 soon after", {{"\x1b", 0}, {"1", 0.05}}, -1, "Esc '1'"},
        {"Esc, then Enter soon after", {{"\x1b", 0}, {"\r", 0.05}}, -1, "Esc Enter"},
        {"Alt+[, then Enter", {{"\x1b[", 0}, {"\r", 0.05}}, -1, "Enter"},
        {"Alt+[, then Esc", {{"\x1b[", 0}, {"\x1b", 0.05}}, 1, "Esc"},
        {"F5 in pieces", {{"\x1b[1", 0}, {"5", 0.05}, {"~", 0.1}}, -1, "F5"},
        {"Up in pieces", {{"\x1b", 0}, {"[", 0.05}, {"A", 0.1}}, -1, "Up"},
        {"a cut sequence is dropped", {{"\x1b[1;5", 0}}, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c), c.expected) << c.name;
    }
}

// Strings are answers only while the start-up queries' answers are on their way: the
// primary attributes, answered last, end the wait, and so does its deadline.
TEST(InputDecoder, TakesStringsOnlyWhileAnswersAreAwaited) {
    const std::string colours = "\x1bP1$r0;38;2;1;2;3m\x1b\\";
    const struct {
        const char* name;
        double awaitedAt;  // negative: never awaited
        std::vector<Chunk> chunks;
        const char* expected;
    } cases[] = {
        {"never awaited",
         -1,
         {{colours, 0}},
         "'1' '$' 'r' '0' ';' '3' '8' ';' '2' ';' '1' ';' "
         "'2' ';' '3' 'm'"},
        {"awaited", 0, {{colours + "\x1b[?62c", 0.5}}, "reply:rgb-ok reply:da1[62]"},
        {"after the primary attributes",
         0,
         {{"\x1b[?62c", 0.5}, {"\x1bPq", 1.0}},
         "reply:da1[62] 'q'"},
        {"past the deadline", 0, {{"\x1bPq", InputDecoder::replySeconds}}, "'q'"},
        {"just before the deadline", 0, {{"\x1bPq", InputDecoder::replySeconds - 0.01}}, ""},
        {"awaited again later", 5, {{"\x1b_Gi=31;OK\x1b\\", 6}}, "reply:gfx-ok"},
    };
    for (const auto& c : cases) {
        InputDecoder decoder;
        if (c.awaitedAt >= 0) {
            decoder.awaitReplies(c.awaitedAt);
        }
        std::vector<InputEvent> events;
        for (const Chunk& chunk : c.chunks) {
            auto more = decoder.feed(chunk.bytes, chunk.atSeconds);
            events.insert(events.end(), more.begin(), more.end());
        }
        EXPECT_EQ(describe(events), c.expected) << c.name;
    }
}

// However much is pasted at once, only so much of it is typed.
TEST(InputDecoder, TypesOnlyTheFirstFewThousandPastedBytes) {
    InputDecoder decoder;
    const auto events = decoder.feed("\x1b[200~" + std::string(1 << 20, '7') + "\x1b[201~\r", 0);
    ASSERT_EQ(events.size(), 4097U);
    EXPECT_EQ(describe({events.back()}), "Enter");
}

TEST(InputDecoder, AsksToBePolledOnlyWhileAnEscWaits) {
    InputDecoder decoder;
    EXPECT_FALSE(decoder.deadline());
    decoder.feed("\x1b", 1.0);
    ASSERT_TRUE(decoder.deadline());
    EXPECT_DOUBLE_EQ(*decoder.deadline(), 1.0 + InputDecoder::escapeSilenceSeconds);
    EXPECT_EQ(describe(decoder.poll(1.25)), "Esc");
    EXPECT_FALSE(decoder.deadline());
}

// Over a slow link the rest of an F1 or F2 comes late after its Esc: up to the Esc wait it is
// still the function key (never an Esc, which would end the program in the menu). Under the
// kitty keyboard protocol the Esc key is a sequence of its own and comes at once, and a lone
// Esc byte waits longer.
TEST(InputDecoder, ASplitFunctionKeyIsNoEscOverASlowLink) {
    const struct {
        bool kitty;
        const char* first;
        double late;
        const char* rest;
        const char* expected;
    } cases[] = {
        {false, "\x1b", 0.15, "OP", "F1"},   {false, "\x1b", 0.15, "OQ", "F2"},
        {false, "\x1b", 0.19, "[12~", "F2"}, {false, "\x1b", 0.25, "x", "Esc 'x'"},
        {true, "\x1b", 0.6, "OP", "F1"},     {true, "\x1b[27u", 0.0, "", "Esc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rest) + (c.kitty ? " (kitty)" : ""));
        InputDecoder decoder;
        if (c.kitty) {
            decoder.setKittyKeyboard();
        }
        std::vector<InputEvent> events = decoder.feed(c.first, 1.0);
        for (double t = 1.0; t < 1.0 + c.late; t += 0.01) {
            const auto polled = decoder.poll(t);
            events.insert(events.end(), polled.begin(), polled.end());
        }
        const auto rest = decoder.feed(c.rest, 1.0 + c.late);
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_EQ(describe(events), c.expected);
    }
}

TEST(InputDecoder, AsksToBePolledWhileASequenceOrAPasteIsUnfinished) {
    const struct {
        const char* bytes;
        double silence;
    } cases[] = {
        {"\x1b[1", InputDecoder::sequenceSilenceSeconds},
        {"\x1b]0;", InputDecoder::sequenceSilenceSeconds},
        {"\x1b[200~a", InputDecoder::pasteSilenceSeconds},
    };
    for (const auto& c : cases) {
        InputDecoder decoder;
        decoder.awaitReplies(2.0);
        decoder.feed(c.bytes, 2.0);
        ASSERT_TRUE(decoder.deadline()) << c.bytes;
        EXPECT_DOUBLE_EQ(*decoder.deadline(), 2.0 + c.silence);
        decoder.poll(2.0 + c.silence);
        EXPECT_FALSE(decoder.deadline()) << c.bytes;
    }
}

}  // namespace
}  // namespace brivantelo::terminal
