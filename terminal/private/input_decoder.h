// Terminal input bytes turned into keys: every common terminal's function keys, Esc after a
// short silence, typed UTF-8, bracketed paste, and the replies to our start-up queries.
#pragma once

#include <cstdint>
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
    // A control sequence or string still unfinished after this much silence is dropped, and
    // so is the rest of a paste whose end never comes (pastes may come slower, over a
    // network): nothing a terminal sends can hold up the keys typed after it for longer.
    static constexpr double sequenceSilenceSeconds = 0.1;
    static constexpr double pasteSilenceSeconds = 0.5;

    // Decodes bytes that arrived at `nowSeconds`; returns the events now complete.
    std::vector<InputEvent> feed(std::string_view bytes, double nowSeconds);
    // Called when no bytes came: a pending lone Esc becomes the key once it has waited long
    // enough, a sequence cut off by silence is dropped.
    std::vector<InputEvent> poll(double nowSeconds);
    // When `poll` should be called next, if anything is pending.
    std::optional<double> deadline() const;
    // The terminal has taken the kitty keyboard protocol.
    void setKittyKeyboard() { escapeSilence_ = kittyEscapeSilenceSeconds; }

  private:
    enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, String, StringEscape, Paste };

    void ground(unsigned char byte, std::vector<InputEvent>& out);
    void escape(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out);
    void csi(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out);
    void ss3(unsigned char byte, std::vector<InputEvent>& out);
    void linuxFunction(unsigned char byte, std::vector<InputEvent>& out);
    // OSC, DCS, APC, PM and SOS strings, up to their ST, BEL, CAN or SUB.
    void controlString(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out);
    void dispatchCsi(std::vector<InputEvent>& out);
    void dispatchString(std::vector<InputEvent>& out);
    void paste(unsigned char byte, std::vector<InputEvent>& out);
    void utf8(unsigned char byte, bool pasted, std::vector<InputEvent>& out);
    // A sequence cut short by the end of a paste or an Esc in one gives U+FFFD.
    void endUtf8(std::vector<InputEvent>& out);
    void expireEscape(double nowSeconds, std::vector<InputEvent>& out);
    void expireSequence(double nowSeconds, std::vector<InputEvent>& out);

    State state_ = State::Ground;
    double escapeSeconds_ = 0;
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
