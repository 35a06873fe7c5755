// Terminal input bytes turned into keys: every common terminal's function keys, Esc after a
// short silence, typed UTF-8, bracketed paste, and the replies to our start-up queries.
// Alt with a key gives no key (Esc and a digit read together are both keys), takes the whole
// of a character's UTF-8, and never takes the keys typed after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"     // for Utf8Decoder
#include "console/keyboard.h"  // for Key

namespace brivantelo::terminal {

// A terminal's answer to one of the queries sent at start-up.
struct TerminalReply {
    enum class Kind {
        PrimaryAttributes,  // DA1: CSI ? attributes c
        KittyKeyboard,      // CSI ? flags u
        KittyGraphics,      // APC G ... ; OK ST (or an error message)
        CellSize,           // CSI 6 ; height ; width t
        ModeReport,         // DECRQM: CSI ? mode ; value $ y
        DirectColor,        // DECRQSS of a 24-bit colour or XTGETTCAP RGB / Tc: DCS ... ST
        TerminalName,       // XTVERSION: DCS > | name and version ST
    };
    Kind kind = Kind::PrimaryAttributes;
    std::vector<int> values;
    // TerminalName: the name and version as the terminal wrote them ("XTerm(388)").
    std::string text;
    // KittyGraphics: the terminal accepted the query image; DirectColor: it has 24-bit colour.
    bool ok = false;

    bool operator==(const TerminalReply&) const = default;
};

struct InputEvent {
    enum class Kind {
        Key,        // a key without a character: `key`
        Character,  // a typed Unicode character: `character`
        Code,       // a control character by its code (Ctrl+letter): `character`
        Break,      // the game's Ctrl+Break
        Reply,      // a reply to a query: `reply`
    };
    Kind kind = Kind::Key;
    Key key = Key::Esc;
    char32_t character = 0;
    TerminalReply reply;

    bool operator==(const InputEvent&) const = default;
};

// A complete control sequence in its parts: CSI marker parameters intermediates final.
struct ControlSequence {
    char marker = 0;
    std::string_view parameters;
    std::string_view intermediates;
    char final = 0;
};

// Readable form of events for tests and logs: "F1 'a' Esc Break code:26 reply:da1[62,4]".
std::string describe(const std::vector<InputEvent>& events);

class InputDecoder {
  public:
    // A lone Esc byte is the Esc key once this much silence follows it. Over a slow link
    // (SSH) the rest of an F1 can come well after its Esc, and an Esc in the menu ends the
    // program, so the wait is long (tmux waits 500 ms, ncurses 1000 ms).
    static constexpr double escapeSilenceSeconds = 0.2;
    // With the kitty keyboard protocol the Esc key comes as a sequence of its own: a lone Esc
    // byte is then almost surely the start of a sequence, and waits longer still.
    static constexpr double kittyEscapeSilenceSeconds = 1.0;
    // A control sequence or string still unfinished after this much silence is dropped (or
    // typed, where its bytes came one by one), and so is the rest of a paste whose end never
    // comes (pastes may come slower, over a network): nothing a terminal sends can hold up
    // the keys typed after it for longer.
    static constexpr double sequenceSilenceSeconds = 0.1;
    static constexpr double pasteSilenceSeconds = 0.5;
    // A terminal sends a key's whole sequence at once, so its bytes come together; a byte
    // that comes this long after the one before was typed on its own. Esc, or Alt with [ or
    // O, and the keys after it at a typist's pace are then those keys, not a sequence (one
    // that still makes a key, come in pieces over a slow link, is that key, unless it came
    // apart right after a whole ESC [ or ESC O: that was the Alt chord). Bytes that came at
    // once are a sequence only in a form terminals send; ESC [ 1 2 3 x is Alt+[ and keys.
    static constexpr double typedGapSeconds = 0.01;
    // How long the answers to the start-up queries are awaited at most, for a terminal that
    // never answers the primary attributes.
    static constexpr double replySeconds = 3.0;

    // Decodes bytes that arrived at `nowSeconds`; returns the events now complete.
    std::vector<InputEvent> feed(std::string_view bytes, double nowSeconds);
    // Called when no bytes came: a pending lone Esc becomes the key once it has waited long
    // enough, a sequence cut off by silence is dropped (or typed).
    std::vector<InputEvent> poll(double nowSeconds);
    // When `poll` should be called next, if anything is pending.
    std::optional<double> deadline() const;
    // The terminal has taken the kitty keyboard protocol.
    void setKittyKeyboard() { escapeSilence_ = kittyEscapeSilenceSeconds; }
    // The start-up queries went out at `nowSeconds`. A terminal sends a control string (DCS,
    // APC, OSC, PM, SOS) only in answer to a query, so only until their answers are in, or
    // `replySeconds` have passed, do ESC P, _, ], ^ and X begin a string; at any other time
    // they are Alt with a key. The primary attributes are asked last and every terminal
    // answers them, in order: their answer ends the wait, so any query sent before them is
    // awaited with the others.
    void awaitReplies(double nowSeconds) { repliesUntilSeconds_ = nowSeconds + replySeconds; }

  private:
    enum class State {
        Ground,
        Escape,
        // The rest of a character typed with Alt, in UTF-8.
        AltCharacter,
        Csi,
        Ss3,
        LinuxFunction,
        String,
        StringEscape,
        Paste,
    };

    // One byte that arrived at `nowSeconds`.
    void step(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out);
    void ground(unsigned char byte, std::vector<InputEvent>& out);
    // `alone`: the byte came a while after the one before it (typedGapSeconds).
    void escape(unsigned char byte, double nowSeconds, bool alone, std::vector<InputEvent>& out);
    // The chord takes one character as UTF-8 delimits them, malformed or not: a byte that
    // cuts it short is decoded afresh.
    void altCharacter(unsigned char byte, std::vector<InputEvent>& out);
    void csi(unsigned char byte, double nowSeconds, bool alone, std::vector<InputEvent>& out);
    void ss3(unsigned char byte, bool alone, std::vector<InputEvent>& out);
    void linuxFunction(unsigned char byte, bool alone, std::vector<InputEvent>& out);
    // OSC, DCS, APC, PM and SOS strings, up to their ST, BEL, CAN or SUB.
    void controlString(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out);
    // A complete control sequence: a key or an answer if a terminal sends its like, otherwise
    // Alt+[ and the keys typed after it.
    void endCsi(std::vector<InputEvent>& out);
    void dispatchCsi(const ControlSequence& sequence, std::vector<InputEvent>& out);
    void dispatchString(std::vector<InputEvent>& out);
    void paste(unsigned char byte, std::vector<InputEvent>& out);
    void utf8(unsigned char byte, bool pasted, std::vector<InputEvent>& out);
    // A sequence cut short by the end of a paste or an Esc in one gives U+FFFD.
    void endUtf8(std::vector<InputEvent>& out);
    void expireEscape(double nowSeconds, std::vector<InputEvent>& out);
    void expireSequence(double nowSeconds, std::vector<InputEvent>& out);
    // Keeps a byte of a key's sequence (ESC [ or ESC O and what follows); true when the bytes
    // kept were typed after all and this byte shows it: it cannot go on any sequence (a
    // control, DEL, not ASCII), or they came one by one and no key's sequence is this long.
    bool hold(unsigned char byte, bool alone);
    bool typed() const { return typedFrom_ != noTypedByte && !heldOverflow_; }
    // The bytes kept were typed: Alt with [ or O is no key, the rest is decoded afresh.
    void typedAfterAll(std::vector<InputEvent>& out);
    // A sequence ends as its `events` (a key, an answer), unless its bytes were typed: then,
    // or if nothing comes of them, they are keys after all.
    void endSequence(std::vector<InputEvent> events, std::vector<InputEvent>& out);

    static constexpr std::size_t noTypedByte = std::numeric_limits<std::size_t>::max();

    State state_ = State::Ground;
    double escapeSeconds_ = 0;
    // Until when the answers to the start-up queries are awaited.
    double repliesUntilSeconds_ = std::numeric_limits<double>::lowest();
    // The bytes of the key's sequence being decoded, from its ESC, and where those that came
    // one by one begin (noTypedByte while all came together).
    std::string held_;
    std::size_t typedFrom_ = noTypedByte;
    bool heldOverflow_ = false;
    double escapeSilence_ = escapeSilenceSeconds;
    std::string sequence_;
    bool sequenceOverflow_ = false;
    // Bytes of the sequence or string beyond what is kept of it.
    std::size_t swallowedBytes_ = 0;
    // When the last byte came.
    double lastByteSeconds_ = 0;
    // Typed and pasted UTF-8 being assembled.
    cp437::Utf8Decoder utf8_;
    // Bytes of a possible end-of-paste marker held back while inside a paste.
    std::string pasteHold_;
    std::size_t pastedBytes_ = 0;
};

}  // namespace brivantelo::terminal
