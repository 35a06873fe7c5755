#include "terminal/private/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string decode(const Case& c) {
    InputDecoder decoder;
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
        {"Esc pending before the silence", {{"\x1b", 0}}, 0.049, ""},
        {"Esc after 50 ms of silence", {{"\x1b", 0}}, 0.05, "Esc"},
        {"Esc, then a key long after", {{"\x1b", 0}, {"a", 0.2}}, -1, "Esc 'a'"},
        {"F1 split across reads", {{"\x1b", 0}, {"O", 0.01}, {"P", 0.02}}, 1.0, "F1"},
        {"F1 split inside its number", {{"\x1b[1", 0}, {"1~", 0.3}}, -1, "F1"},
        {"Esc twice", {{"\x1b\x1b", 0}}, 0.1, "Esc Esc"},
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

        // Typed UTF-8, whole or split, and broken bytes dropped.
        {"typed characters", {{"aè€", 0}}, -1, "'a' 'è' '€'"},
        {"UTF-8 split across reads", {{"\xc3", 0}, {"\xa8", 0.01}}, -1, "'è'"},
        {"broken UTF-8",
         {{"\xc3"
           "a\xff\x80\xed\xa0\x80z",
           0}},
         -1,
         "'a' 'z'"},
        {"overlong UTF-8", {{"\xc0\xaf\xe0\x80\xaf", 0}}, -1, ""},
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
        {"kitty graphics",
         {{"\x1b_Gi=31;OK\x1b\\\x1b_Gi=31;EINVAL:bad\x1b\\", 0}},
         -1,
         "reply:gfx-ok reply:gfx-error"},
        {"cell size", {{"\x1b[6;20;10t", 0}}, -1, "reply:cell[20,10]"},
        {"synchronized output mode", {{"\x1b[?2026;2$y", 0}}, -1, "reply:mode[2026,2]"},
        {"reply split across reads", {{"\x1b[?62;", 0}, {"4c", 0.2}}, -1, "reply:da1[62,4]"},

        // Garbage that must produce no key.
        {"OSC colour reply", {{"\x1b]11;rgb:0000/0000/0000\x07x", 0}}, -1, "'x'"},
        {"DCS reply with ST", {{"\x1bP1+r544e=787465726d\x1b\\y", 0}}, -1, "'y'"},
        {"unknown CSI sequences", {{"\x1b[>0;276;0c\x1b[12;5R\x1b[9999~", 0}}, -1, ""},
        {"overlong CSI", {{"\x1b[" + std::string(500, '1') + "~k", 0}}, -1, "'k'"},
        {"overlong string", {{"\x1b]" + std::string(10000, 'z') + "\x07k", 0}}, -1, "'k'"},
        {"Alt with a letter", {{"\x1bx", 0}}, -1, ""},
        {"NUL", {{std::string(1, '\0'), 0}}, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c), c.expected) << c.name;
    }
}

TEST(InputDecoder, AsksToBePolledOnlyWhileAnEscWaits) {
    InputDecoder decoder;
    EXPECT_FALSE(decoder.deadline());
    decoder.feed("\x1b", 1.0);
    ASSERT_TRUE(decoder.deadline());
    EXPECT_DOUBLE_EQ(*decoder.deadline(), 1.0 + InputDecoder::escapeSilenceSeconds);
    EXPECT_EQ(describe(decoder.poll(1.06)), "Esc");
    EXPECT_FALSE(decoder.deadline());
}

}  // namespace
}  // namespace brivantelo::terminal
