#include "terminal/private/input_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "console/cp437.h"
#include "console/keyboard.h"  // for keyChar

namespace brivantelo::terminal {
namespace {

constexpr std::string_view pasteEndMarker = "\x1b[201~";
// Longest control sequence and string kept; longer ones are still swallowed whole, up to
// the second limit, where they are dropped and decoding starts afresh.
constexpr std::size_t maxSequenceBytes = 64;
constexpr std::size_t maxStringBytes = 4096;
constexpr std::size_t maxSwallowedSequenceBytes = 1024;
constexpr std::size_t maxSwallowedStringBytes = 64 * 1024;
// Pasted bytes beyond this many are dropped: no answer of the game is anywhere near as long.
constexpr std::size_t maxPastedBytes = 4096;

constexpr std::uint32_t kittyPauseKey = 57362;
constexpr std::uint32_t kittyKeypadEnter = 57414;
// Kitty's modifier bits; Alt (2) and the rest make a key no key of the game's.
constexpr int shiftBit = 1;
constexpr int ctrlBit = 4;

InputEvent keyEvent(Key key) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key = key;
    return event;
}

InputEvent characterEvent(char32_t character) {
    InputEvent event;
    event.kind = InputEvent::Kind::Character;
    event.character = character;
    return event;
}

InputEvent codeEvent(char32_t code) {
    InputEvent event;
    event.kind = InputEvent::Kind::Code;
    event.character = code;
    return event;
}

InputEvent breakEvent() {
    InputEvent event;
    event.kind = InputEvent::Kind::Break;
    return event;
}

InputEvent replyEvent(TerminalReply::Kind kind, std::vector<int> values, bool ok = false) {
    InputEvent event;
    event.kind = InputEvent::Kind::Reply;
    event.reply.kind = kind;
    event.reply.values = std::move(values);
    event.reply.ok = ok;
    return event;
}

// The parameters of a control sequence: each one a list of ':'-separated numbers, -1 where
// a number was left out.
using Parameters = std::vector<std::vector<int>>;

Parameters parseParameters(std::string_view text) {
    Parameters parameters;
    if (text.empty()) {
        return parameters;
    }
    parameters.emplace_back();
    int value = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 1'000'000) {
                value = 1'000'000;
            }
        } else if (c == ':') {
            parameters.back().push_back(value);
            value = -1;
        } else if (c == ';') {
            parameters.back().push_back(value);
            parameters.emplace_back();
            value = -1;
        }
    }
    parameters.back().push_back(value);
    return parameters;
}

int parameter(const Parameters& parameters, std::size_t index, int fallback, std::size_t sub = 0) {
    if (index >= parameters.size() || sub >= parameters[index].size() ||
        parameters[index][sub] < 0) {
        return fallback;
    }
    return parameters[index][sub];
}

std::vector<int> firstValues(const Parameters& parameters) {
    std::vector<int> values;
    for (const auto& p : parameters) {
        values.push_back(p.empty() ? -1 : p.front());
    }
    return values;
}

// The numbers of CSI number ~ keys (rxvt, xterm, the Linux console, kitty).
constexpr std::array<std::pair<int, Key>, 18> tildeKeys = {{
    {1, Key::Home},
    {7, Key::Home},
    {2, Key::Insert},
    {3, Key::Delete},
    {4, Key::End},
    {8, Key::End},
    {5, Key::PageUp},
    {6, Key::PageDown},
    {11, Key::F1},
    {12, Key::F2},
    {13, Key::F3},
    {14, Key::F4},
    {15, Key::F5},
    {17, Key::F6},
    {18, Key::F7},
    {19, Key::F8},
    {20, Key::F9},
    {21, Key::F10},
}};

// The final letter shared by SS3 and CSI forms: ESC O P and CSI 1 ; 5 P are both F1.
constexpr std::array<std::pair<char, Key>, 10> letterKeys = {{
    {'P', Key::F1},
    {'Q', Key::F2},
    {'R', Key::F3},
    {'S', Key::F4},
    {'A', Key::Up},
    {'B', Key::Down},
    {'C', Key::Right},
    {'D', Key::Left},
    {'H', Key::Home},
    {'F', Key::End},
}};

template <typename Code, std::size_t size>
constexpr std::optional<Key> lookUp(const std::array<std::pair<Code, Key>, size>& table,
                                    Code code) {
    for (const auto& [entry, key] : table) {
        if (entry == code) {
            return key;
        }
    }
    return std::nullopt;
}

constexpr std::optional<Key> tildeKey(int number) {
    return lookUp(tildeKeys, number);
}

constexpr std::optional<Key> letterKey(char final) {
    return lookUp(letterKeys, final);
}
static_assert(tildeKey(11) == Key::F1 && tildeKey(21) == Key::F10 && !tildeKey(16));
static_assert(letterKey('P') == Key::F1 && !letterKey('E'));

// The control characters that are keys, typed as bytes or numbered by the kitty protocol.
constexpr std::array<std::pair<std::uint32_t, Key>, 4> controlKeys = {{
    {static_cast<std::uint32_t>(keyChar::enter), Key::Enter},
    {static_cast<std::uint32_t>(keyChar::tab), Key::Tab},
    {static_cast<std::uint32_t>(keyChar::backspace), Key::Backspace},
    {0x7f, Key::Backspace},
}};

constexpr std::optional<Key> controlKey(std::uint32_t code) {
    return lookUp(controlKeys, code);
}
static_assert(controlKey('\r') == Key::Enter && controlKey(0x7f) == Key::Backspace &&
              !controlKey(0x1b));

// `sequence`: the bytes after ESC [, up to and with the final byte.
ControlSequence splitControlSequence(std::string_view sequence) {
    ControlSequence parts;
    parts.final = sequence.back();
    std::string_view body = sequence.substr(0, sequence.size() - 1);
    if (!body.empty() && body.front() >= '<' && body.front() <= '?') {
        parts.marker = body.front();
        body.remove_prefix(1);
    }
    std::size_t end = body.size();
    while (end > 0 && body[end - 1] >= 0x20 && body[end - 1] <= 0x2F) {
        --end;
    }
    parts.intermediates = body.substr(end);
    parts.parameters = body.substr(0, end);
    return parts;
}

// Whether terminals send a sequence of this form: a key's, in any terminal's form, with
// modifiers or not, or an answer (asked for or left on by a program before: cursor
// positions, attributes, modes, window sizes, focus, the mouse), whether it means anything
// here or not. ESC [ 1 2 3 x, ESC [ 5 A and the like are no terminal's: they are Alt+[ and
// the keys typed after it.
bool sentByTerminals(const ControlSequence& sequence) {
    if (sequence.parameters.find_first_not_of("0123456789;:") != std::string_view::npos) {
        return false;
    }
    if (!sequence.intermediates.empty()) {
        // DECRPM, of an ANSI or a private mode.
        return sequence.intermediates == "$" && sequence.final == 'y' &&
               (sequence.marker == 0 || sequence.marker == '?');
    }
    const char final = sequence.final;
    const bool bare = sequence.parameters.empty();
    const auto among = [final](std::string_view finals) {
        return finals.find(final) != std::string_view::npos;
    };
    switch (sequence.marker) {
        case '?':
            return among("cunRS");
        case '>':
        case '=':
            return final == 'c';
        case '<':
            return final == 'M' || final == 'm';
        default:
            break;
    }
    const Parameters parameters = parseParameters(sequence.parameters);
    if (among("~^@utn")) {
        // Numbered keys (rxvt's with Ctrl or Shift), kitty's keys, window sizes, status.
        return !bare;
    }
    if (among("IOabcd")) {
        // Focus in and out, rxvt's arrows with Shift.
        return bare;
    }
    if (final == 'R' && parameters.size() == 2) {
        // A cursor position.
        return true;
    }
    // Letter keys: CSI A, and with modifiers CSI 1 ; 5 A.
    return (letterKey(final) || among("EGZ")) && parameter(parameters, 0, 1) == 1;
}

// CSI ? ... : the answers to our queries.
void queryReply(char final, std::string_view intermediates, const Parameters& parameters,
                std::vector<InputEvent>& out) {
    if (final == 'c' && intermediates.empty()) {
        out.push_back(replyEvent(TerminalReply::Kind::PrimaryAttributes, firstValues(parameters)));
    } else if (final == 'u' && intermediates.empty()) {
        out.push_back(
            replyEvent(TerminalReply::Kind::KittyKeyboard, {parameter(parameters, 0, 0)}));
    } else if (final == 'y' && intermediates == "$") {
        out.push_back(replyEvent(TerminalReply::Kind::ModeReport,
                                 {parameter(parameters, 0, 0), parameter(parameters, 1, 0)}));
    }
}

void kittyKey(const Parameters& parameters, std::vector<InputEvent>& out) {
    const int code = parameter(parameters, 0, -1);
    const int modifiers = parameter(parameters, 1, 1) - 1;
    const int eventType = parameter(parameters, 1, 1, 1);
    // Only presses and repeats are keys; releases come only if asked for, but never act.
    if (code < 0 || modifiers < 0 || eventType == 3) {
        return;
    }
    const bool ctrl = (modifiers & ctrlBit) != 0;
    const bool otherModifiers = (modifiers & ~(shiftBit | ctrlBit)) != 0;
    if (code == kittyPauseKey) {
        if (ctrl) {
            out.push_back(breakEvent());
        }
        return;
    }
    if (otherModifiers) {
        return;
    }
    // The protocol numbers these keys by the characters they type.
    if (code == keyChar::esc) {
        out.push_back(keyEvent(Key::Esc));
        return;
    }
    if (const auto key = controlKey(code == static_cast<int>(kittyKeypadEnter)
                                        ? static_cast<std::uint32_t>(keyChar::enter)
                                        : static_cast<std::uint32_t>(code))) {
        out.push_back(keyEvent(*key));
        return;
    }
    if (ctrl) {
        if (code == 'c') {
            out.push_back(breakEvent());
        } else if (code >= 'a' && code <= 'z') {
            out.push_back(codeEvent(static_cast<char32_t>(code - 'a' + 1)));
        }
        return;
    }
    // Keys of the private use area (keypad, media, modifiers alone) have no character, and
    // neither have surrogates, which no terminal should send.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool privateUse = code >= 0xE000 && code <= 0xF8FF;
    if (code >= 32 && code != 127 && !surrogate && !privateUse && code <= 0x10FFFF) {
        out.push_back(characterEvent(static_cast<char32_t>(code)));
    }
}

}  // namespace

std::string describe(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& event : events) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (event.kind) {
            case InputEvent::Kind::Key:
                text += brivantelo::keyName(event.key);
                break;
            case InputEvent::Kind::Character:
                text += '\'';
                cp437::appendUtf8(text, event.character);
                text += '\'';
                break;
            case InputEvent::Kind::Code:
                text += "code:" + std::to_string(static_cast<int>(event.character));
                break;
            case InputEvent::Kind::Break:
                text += "Break";
                break;
            case InputEvent::Kind::Reply: {
                static constexpr const char* kinds[] = {"da1",  "kbd", "gfx", "cell",
                                                        "mode", "rgb", "name"};
                text += "reply:";
                text += kinds[static_cast<int>(event.reply.kind)];
                if (event.reply.kind == TerminalReply::Kind::TerminalName) {
                    text += "[" + event.reply.text + "]";
                    break;
                }
                if (event.reply.kind == TerminalReply::Kind::KittyGraphics ||
                    event.reply.kind == TerminalReply::Kind::DirectColor) {
                    text += event.reply.ok ? "-ok" : "-error";
                    break;
                }
                text += '[';
                for (std::size_t i = 0; i < event.reply.values.size(); ++i) {
                    if (i > 0) {
                        text += ',';
                    }
                    text += std::to_string(event.reply.values[i]);
                }
                text += ']';
                break;
            }
        }
    }
    return text;
}

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes, double nowSeconds) {
    std::vector<InputEvent> out;
    for (const char c : bytes) {
        step(static_cast<unsigned char>(c), nowSeconds, out);
    }
    return out;
}

void InputDecoder::step(unsigned char byte, double nowSeconds, std::vector<InputEvent>& out) {
    expireEscape(nowSeconds, out);
    expireSequence(nowSeconds, out);
    const bool alone = nowSeconds - lastByteSeconds_ >= typedGapSeconds;
    lastByteSeconds_ = nowSeconds;
    switch (state_) {
        case State::Ground:
        case State::AltCharacter:
            if (state_ == State::Ground) {
                ground(byte, out);
            } else {
                altCharacter(byte, out);
            }
            if (state_ == State::Escape) {
                escapeSeconds_ = nowSeconds;
            }
            break;
        case State::Escape:
            escape(byte, nowSeconds, alone, out);
            break;
        case State::Csi:
            csi(byte, nowSeconds, alone, out);
            break;
        case State::Ss3:
            ss3(byte, alone, out);
            break;
        case State::LinuxFunction:
            linuxFunction(byte, alone, out);
            break;
        case State::String:
        case State::StringEscape:
            controlString(byte, nowSeconds, out);
            break;
        case State::Paste:
            paste(byte, out);
            break;
    }
}

bool InputDecoder::hold(unsigned char byte, bool alone) {
    if (heldOverflow_) {
        return false;
    }
    // Only what a terminal sent at once gets this long: typed bytes are keys before that.
    if (held_.size() >= maxSequenceBytes) {
        heldOverflow_ = true;
        return false;
    }
    if (alone && typedFrom_ == noTypedByte) {
        typedFrom_ = held_.size();
    }
    held_ += static_cast<char>(byte);
    // Controls (Esc, Enter), DEL and what is not ASCII are keys of their own, and never in a
    // terminal's sequence, however fast they came.
    return byte < 0x20 || byte >= 0x7f || (typed() && held_.size() >= maxSequenceBytes);
}

void InputDecoder::typedAfterAll(std::vector<InputEvent>& out) {
    // The Esc key itself, when what followed it came apart from it; otherwise Alt with [ or
    // O, and every key after it (the first may have come with it, when the game was busy).
    const bool escapeAlone = typedFrom_ == 1;
    const std::string typedBytes = held_.substr(escapeAlone ? 1 : 2);
    held_.clear();
    typedFrom_ = noTypedByte;
    sequence_.clear();
    state_ = State::Ground;
    if (escapeAlone) {
        out.push_back(keyEvent(Key::Esc));
    }
    for (const char c : typedBytes) {
        step(static_cast<unsigned char>(c), lastByteSeconds_, out);
    }
}

void InputDecoder::endSequence(std::vector<InputEvent> events, std::vector<InputEvent>& out) {
    const bool answer = std::any_of(events.begin(), events.end(), [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::Reply;
    });
    // Over a slow link a key's sequence can come in pieces: one that makes a key is that key.
    // But a terminal writes Alt+[ and Alt+O whole, so what came apart right after them was
    // typed after the chord, key or not; and so were pieces that make nothing.
    const bool afterChord = typedFrom_ == 2;
    if (!answer && typed() && (afterChord || (events.empty() && state_ == State::Ground))) {
        typedAfterAll(out);
        return;
    }
    out.insert(out.end(), events.begin(), events.end());
}

void InputDecoder::ss3(unsigned char byte, bool alone, std::vector<InputEvent>& out) {
    if (hold(byte, alone)) {
        typedAfterAll(out);
        return;
    }
    // Some terminals put a modifier digit in: ESC O 5 P.
    const bool modifier = held_.size() == 3;
    if (byte >= '0' && byte <= '9' && modifier) {
        return;
    }
    state_ = State::Ground;
    std::optional<Key> key = letterKey(static_cast<char>(byte));
    if (byte == 'M') {
        key = Key::Enter;
    }
    // ESC O and anything but a key's letter is Alt+O and the keys typed after it.
    if (!key) {
        typedAfterAll(out);
        return;
    }
    endSequence({keyEvent(*key)}, out);
}

void InputDecoder::linuxFunction(unsigned char byte, bool alone, std::vector<InputEvent>& out) {
    if (hold(byte, alone)) {
        typedAfterAll(out);
        return;
    }
    state_ = State::Ground;
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E; anything else was typed.
    if (byte < 'A' || byte > 'E') {
        typedAfterAll(out);
        return;
    }
    endSequence({keyEvent(static_cast<Key>(static_cast<int>(Key::F1) + (byte - 'A')))}, out);
}

void InputDecoder::controlString(unsigned char byte, double nowSeconds,
                                 std::vector<InputEvent>& out) {
    if (state_ == State::StringEscape) {
        if (byte == '\\') {
            dispatchString(out);
            state_ = State::Ground;
        } else {
            // An escape inside a string ends it; what follows starts afresh.
            state_ = State::Escape;
            escapeSeconds_ = nowSeconds;
            escape(byte, nowSeconds, false, out);
        }
        return;
    }
    if (byte == 0x1b) {
        state_ = State::StringEscape;
    } else if (byte == 0x07) {
        dispatchString(out);
        state_ = State::Ground;
    } else if (sequence_.size() < maxStringBytes && byte != 0x18 && byte != 0x1a) {
        sequence_ += static_cast<char>(byte);
    } else if (byte == 0x18 || byte == 0x1a || ++swallowedBytes_ > maxSwallowedStringBytes) {
        // CAN and SUB cancel the string; one too long ends once enough of it is swallowed.
        state_ = State::Ground;
    }
}

std::vector<InputEvent> InputDecoder::poll(double nowSeconds) {
    std::vector<InputEvent> out;
    expireEscape(nowSeconds, out);
    expireSequence(nowSeconds, out);
    return out;
}

std::optional<double> InputDecoder::deadline() const {
    switch (state_) {
        case State::Ground:
        // Whatever byte comes next ends the character, and is decoded afresh if not its own.
        case State::AltCharacter:
            return std::nullopt;
        case State::Escape:
            return escapeSeconds_ + escapeSilence_;
        case State::Paste:
            return lastByteSeconds_ + pasteSilenceSeconds;
        default:
            return lastByteSeconds_ + sequenceSilenceSeconds;
    }
}

void InputDecoder::expireSequence(double nowSeconds, std::vector<InputEvent>& out) {
    if (state_ == State::Ground || state_ == State::Escape || state_ == State::AltCharacter) {
        return;
    }
    const double limit = state_ == State::Paste ? pasteSilenceSeconds : sequenceSilenceSeconds;
    if (nowSeconds - lastByteSeconds_ < limit) {
        return;
    }
    // Unfinished after a silence: keys typed one by one are those keys; otherwise dropped (a
    // paste keeps what came of it), and what comes next is decoded afresh.
    if (typed() &&
        (state_ == State::Csi || state_ == State::Ss3 || state_ == State::LinuxFunction)) {
        typedAfterAll(out);
        return;
    }
    if (state_ == State::Paste) {
        pasteHold_.clear();
        endUtf8(out);
    }
    sequence_.clear();
    state_ = State::Ground;
}

void InputDecoder::expireEscape(double nowSeconds, std::vector<InputEvent>& out) {
    if (state_ == State::Escape && nowSeconds - escapeSeconds_ >= escapeSilence_) {
        out.push_back(keyEvent(Key::Esc));
        state_ = State::Ground;
    }
}

void InputDecoder::ground(unsigned char byte, std::vector<InputEvent>& out) {
    if (utf8_.pending() || byte >= 0x80) {
        utf8(byte, false, out);
        return;
    }
    switch (byte) {
        case 0x1b:
            state_ = State::Escape;
            return;
        case 0x03:
            out.push_back(breakEvent());
            return;
        case 0x00:
            return;
        default:
            break;
    }
    if (const auto key = controlKey(byte)) {
        out.push_back(keyEvent(*key));
        return;
    }
    if (byte < 0x20) {
        out.push_back(codeEvent(byte));
        return;
    }
    out.push_back(characterEvent(byte));
}

void InputDecoder::utf8(unsigned char byte, bool pasted, std::vector<InputEvent>& out) {
    const cp437::Utf8Decoder::Step step = utf8_.feed(byte);
    // Controls, C1 ones included, are never typed characters.
    if (const auto c = step.character; c && *c >= 0x20 && (*c < 0x7F || *c >= 0xA0)) {
        out.push_back(characterEvent(*c));
    }
    // The byte that cut a sequence short starts afresh.
    if (!step.taken) {
        if (pasted) {
            paste(byte, out);
        } else {
            ground(byte, out);
        }
    }
}

void InputDecoder::endUtf8(std::vector<InputEvent>& out) {
    if (const auto c = utf8_.finish()) {
        out.push_back(characterEvent(*c));
    }
}

void InputDecoder::escape(unsigned char byte, double nowSeconds, bool alone,
                          std::vector<InputEvent>& out) {
    sequence_.clear();
    sequenceOverflow_ = false;
    swallowedBytes_ = 0;
    held_.assign(1, '\x1b');
    typedFrom_ = noTypedByte;
    heldOverflow_ = false;
    switch (byte) {
        case '[':
            state_ = State::Csi;
            hold(byte, alone);
            return;
        case 'O':
            state_ = State::Ss3;
            hold(byte, alone);
            return;
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            if (nowSeconds < repliesUntilSeconds_) {
                state_ = State::String;
                sequence_ += static_cast<char>(byte);
            } else {
                // Alt+], Alt+Shift+P and the like.
                state_ = State::Ground;
            }
            return;
        case 0x1b:
            // Esc pressed twice: the first is a key; the second waits for its own silence.
            out.push_back(keyEvent(Key::Esc));
            state_ = State::Escape;
            escapeSeconds_ = nowSeconds;
            return;
        default:
            state_ = State::Ground;
            // Esc, then a key typed soon after it: both keys. So are Esc and a digit read
            // together (the game was busy): its answers are numbers, and terminals mostly
            // keep Alt with a digit for their tabs.
            if (alone || (byte >= '0' && byte <= '9')) {
                out.push_back(keyEvent(Key::Esc));
                ground(byte, out);
            } else if (byte >= 0x80) {
                // Alt with a character beyond ASCII: all of its UTF-8 is swallowed.
                state_ = State::AltCharacter;
                altCharacter(byte, out);
            }
            // Otherwise Alt with a key: swallowed.
            return;
    }
}

void InputDecoder::altCharacter(unsigned char byte, std::vector<InputEvent>& out) {
    const cp437::Utf8Decoder::Step step = utf8_.feed(byte);
    if (step.character) {
        state_ = State::Ground;
    }
    if (!step.taken) {
        ground(byte, out);
    }
}

void InputDecoder::csi(unsigned char byte, double nowSeconds, bool alone,
                       std::vector<InputEvent>& out) {
    if (hold(byte, alone)) {
        typedAfterAll(out);
        return;
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        if (sequence_.size() < maxSequenceBytes) {
            sequence_ += static_cast<char>(byte);
        } else if (++swallowedBytes_ > maxSwallowedSequenceBytes) {
            state_ = State::Ground;
        } else {
            sequenceOverflow_ = true;
        }
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        if (byte == '[' && sequence_.empty()) {
            state_ = State::LinuxFunction;
            return;
        }
        state_ = State::Ground;
        if (!sequenceOverflow_) {
            sequence_ += static_cast<char>(byte);
            endCsi(out);
        }
        return;
    }
    // Past what is kept of a flood: an Esc starts afresh, what is not ASCII ends it, other
    // controls are ignored.
    if (byte == 0x1b) {
        state_ = State::Escape;
        escapeSeconds_ = nowSeconds;
        return;
    }
    if (byte >= 0x80) {
        state_ = State::Ground;
    }
}

void InputDecoder::endCsi(std::vector<InputEvent>& out) {
    const ControlSequence sequence = splitControlSequence(sequence_);
    if (!sentByTerminals(sequence)) {
        if (!heldOverflow_) {
            typedAfterAll(out);
        }
        return;
    }
    std::vector<InputEvent> events;
    dispatchCsi(sequence, events);
    endSequence(std::move(events), out);
}

void InputDecoder::dispatchCsi(const ControlSequence& sequence, std::vector<InputEvent>& out) {
    const char final = sequence.final;
    const char marker = sequence.marker;
    const std::string_view intermediates = sequence.intermediates;
    const Parameters parameters = parseParameters(sequence.parameters);

    if (marker == '?') {
        queryReply(final, intermediates, parameters, out);
        // The primary attributes are answered last: no more answers are on their way.
        if (final == 'c') {
            repliesUntilSeconds_ = std::numeric_limits<double>::lowest();
        }
        return;
    }
    if (marker != 0 || !intermediates.empty()) {
        return;
    }
    switch (final) {
        case 't':
            if (parameter(parameters, 0, 0) == 6 && parameters.size() >= 3) {
                out.push_back(
                    replyEvent(TerminalReply::Kind::CellSize,
                               {parameter(parameters, 1, 0), parameter(parameters, 2, 0)}));
            }
            return;
        case '~': {
            const int number = parameter(parameters, 0, -1);
            if (number == 200) {
                state_ = State::Paste;
                pasteHold_.clear();
                pastedBytes_ = 0;
            } else if (const auto key = tildeKey(number)) {
                out.push_back(keyEvent(*key));
            }
            return;
        }
        case 'u':
            kittyKey(parameters, out);
            return;
        default:
            break;
    }
    // CSI P and CSI 1 ; 5 P (kitty, modified xterm keys): the number, if any, is 1.
    if (const auto key = letterKey(final)) {
        if (parameter(parameters, 0, 1) == 1) {
            out.push_back(keyEvent(*key));
        }
    }
}

void InputDecoder::dispatchString(std::vector<InputEvent>& out) {
    // The kitty graphics protocol's answer: APC G <keys> ; <message> ST.
    if (sequence_.size() >= 2 && sequence_[0] == '_' && sequence_[1] == 'G') {
        const std::size_t semicolon = sequence_.find(';');
        const std::string_view message = semicolon == std::string::npos
                                             ? std::string_view{}
                                             : std::string_view(sequence_).substr(semicolon + 1);
        out.push_back(replyEvent(TerminalReply::Kind::KittyGraphics, {}, message == "OK"));
        return;
    }
    const std::string_view text(sequence_);
    // DECRQSS of the pen after a 24-bit colour was set: DCS 1 $ r <SGR> m ST, the colour
    // (1, 2, 3) kept if the terminal has direct colour; DCS 0 $ r ST if it knows no DECRQSS.
    if (text.starts_with("P1$r") || text.starts_with("P0$r")) {
        const bool kept = text[1] == '1' && (text.find("2;1;2;3") != std::string_view::npos ||
                                             text.find(":1:2:3") != std::string_view::npos);
        out.push_back(replyEvent(TerminalReply::Kind::DirectColor, {}, kept));
        return;
    }
    // XTGETTCAP: DCS 1 + r <name in hex> = <value> ST for a capability it has. RGB (hex
    // 524742) or Tc (5463) means direct colour.
    if (text.starts_with("P1+r524742") || text.starts_with("P1+r5463")) {
        out.push_back(replyEvent(TerminalReply::Kind::DirectColor, {}, true));
        return;
    }
    // XTVERSION: DCS > | <name and version> ST.
    if (text.starts_with("P>|")) {
        InputEvent event = replyEvent(TerminalReply::Kind::TerminalName, {});
        event.reply.text = std::string(text.substr(3));
        out.push_back(std::move(event));
    }
}

void InputDecoder::paste(unsigned char byte, std::vector<InputEvent>& out) {
    if (!pasteHold_.empty() || byte == 0x1b) {
        if (pasteHold_.empty()) {
            endUtf8(out);
        }
        pasteHold_ += static_cast<char>(byte);
        if (pasteEndMarker.starts_with(pasteHold_)) {
            if (pasteHold_.size() == pasteEndMarker.size()) {
                pasteHold_.clear();
                state_ = State::Ground;
            }
            return;
        }
        // Not the end after all: the Esc is dropped, the rest is pasted text.
        std::string rest = pasteHold_.substr(1);
        pasteHold_.clear();
        for (const char c : rest) {
            paste(static_cast<unsigned char>(c), out);
        }
        return;
    }
    // Pasted text is characters only: line ends and other controls are not keys here.
    if (!utf8_.pending() && (byte < 0x20 || byte == 0x7f)) {
        return;
    }
    if (pastedBytes_ >= maxPastedBytes && !utf8_.pending()) {
        return;
    }
    ++pastedBytes_;
    utf8(byte, true, out);
}

}  // namespace brivantelo::terminal
