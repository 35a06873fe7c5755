// Terminal input in pieces of any size, at any times, gives the same keys as the same bytes
// one at a time; whatever came before, a key typed after the longest silence arrives; keys
// typed a while after Alt with any key all arrive; and Alt with any character takes all of it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "fuzz/fuzz_target.h"
#include "terminal/private/input_decoder.h"

using brivantelo::terminal::InputDecoder;
using brivantelo::terminal::InputEvent;

namespace {

void append(std::vector<InputEvent>& to, const std::vector<InputEvent>& events) {
    to.insert(to.end(), events.begin(), events.end());
}

// The longest any unfinished sequence may hold up the keys after it.
constexpr double longestSilenceSeconds =
    std::max({InputDecoder::escapeSilenceSeconds, InputDecoder::sequenceSilenceSeconds,
              InputDecoder::pasteSilenceSeconds});

// The printable keys the bytes stand for.
std::string printableKeys(std::string_view bytes) {
    std::string keys;
    for (const char c : bytes) {
        keys += static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
    }
    return keys;
}

// Alt with a key that could begin a sequence or a string, then the bytes as printable keys
// read together some time after it: they arrive, every one, as typed (unless a part of them
// is taken for a terminal's answer, which may come in pieces too).
void checkKeysTypedAfterAnAltChord(unsigned choice, std::string_view bytes) {
    static constexpr std::array<std::string_view, 7> chords = {"\x1b[", "\x1bO", "\x1bX", "\x1b]",
                                                               "\x1bP", "\x1b_", "\x1b^"};
    static constexpr std::array<double, 4> afterSeconds = {0.015, 0.03, 0.06, 0.12};
    const std::string keys = printableKeys(bytes);
    InputDecoder decoder;
    std::vector<InputEvent> events = decoder.feed(chords[choice % chords.size()], 1.0);
    const double keysAt = 1.0 + afterSeconds[(choice / 8) % afterSeconds.size()];
    append(events, decoder.feed(keys, keysAt));
    append(events, decoder.poll(keysAt + longestSilenceSeconds + 1e-9));
    std::string typed;
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::Reply) {
            return;
        }
        FUZZ_CHECK(event.kind == InputEvent::Kind::Character && event.character < 0x7f);
        typed += static_cast<char>(event.character);
    }
    FUZZ_CHECK(typed == keys);
}

// Alt with a character beyond ASCII chosen by the first bytes, its UTF-8 read with the Esc or
// in pieces long after it, then the rest as printable keys: the chord gives nothing, and the
// keys after it arrive, every one.
void checkAltWithACharacter(unsigned choice, std::string_view bytes) {
    if (bytes.size() < 3) {
        return;
    }
    // Every code from U+0080 up, the surrogates left out.
    constexpr std::uint32_t codes = 0x110000 - 0x80 - 0x800;
    std::uint32_t chosen = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        chosen = chosen << 8 | static_cast<unsigned char>(bytes[i]);
    }
    std::uint32_t code = 0x80 + chosen % codes;
    if (code >= 0xD800) {
        code += 0x800;
    }
    std::string character;
    brivantelo::cp437::appendUtf8(character, static_cast<char32_t>(code));
    const std::string keys = printableKeys(bytes.substr(3));
    InputDecoder decoder;
    std::vector<InputEvent> events;
    if ((choice & 0x40) != 0) {
        events = decoder.feed("\x1b" + character + keys, 1.0);
    } else {
        // Each piece of the character long after the one before: still the chord's.
        double at = 1.0;
        events = decoder.feed("\x1b" + character.substr(0, 1), at);
        for (const char byte : character.substr(1)) {
            at += longestSilenceSeconds * 2;
            append(events, decoder.poll(at));
            append(events, decoder.feed(std::string(1, byte), at));
        }
        append(events, decoder.feed(keys, at));
    }
    std::string typed;
    for (const InputEvent& event : events) {
        FUZZ_CHECK(event.kind == InputEvent::Kind::Character && event.character < 0x7f);
        typed += static_cast<char>(event.character);
    }
    FUZZ_CHECK(typed == keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the piece sizes and the silences between them (none, or 40,
    // 80 or 120 ms, across every time limit), and whether the answers to the start-up queries
    // are awaited; the rest is what the terminal sent.
    unsigned pieces = data[0];
    const bool awaiting = (data[0] & 0x80) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkKeysTypedAfterAnAltChord(data[0], bytes);
    checkAltWithACharacter(data[0], bytes);

    InputDecoder inPieces;
    InputDecoder byByte;
    if (awaiting) {
        inPieces.awaitReplies(0);
        byByte.awaitReplies(0);
    }
    std::vector<InputEvent> fromPieces;
    std::vector<double> byteSeconds(bytes.size());
    double now = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        pieces = pieces * 1103515245u + 12345u;
        const std::size_t length =
            std::min<std::size_t>(1 + (pieces >> 16) % 64, bytes.size() - at);
        now += 0.04 * ((pieces >> 8) % 4);
        std::fill_n(byteSeconds.begin() + static_cast<std::ptrdiff_t>(at), length, now);
        append(fromPieces, inPieces.feed(bytes.substr(at, length), now));
        at += length;
    }

    std::vector<InputEvent> fromBytes;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        append(fromBytes, byByte.feed(bytes.substr(at, 1), byteSeconds[at]));
    }

    // Ctrl+C after the longest silence is a Break, whatever the bytes left unfinished (the
    // silence a hair longer, so that rounding in the sum of the times cannot shorten it).
    const double later = now + longestSilenceSeconds + 1e-9;
    const std::vector<InputEvent> afterSilence = inPieces.feed("\x03", later);
    FUZZ_CHECK(!afterSilence.empty() && afterSilence.back().kind == InputEvent::Kind::Break);
    FUZZ_CHECK(!inPieces.deadline());
    append(fromPieces, afterSilence);
    append(fromBytes, byByte.feed("\x03", later));

    FUZZ_CHECK(fromPieces == fromBytes);
    for (const InputEvent& event : fromBytes) {
        FUZZ_CHECK(event.kind != InputEvent::Kind::Character ||
                   (event.character <= 0x10FFFF &&
                    !(event.character >= 0xD800 && event.character <= 0xDFFF)));
    }
    return 0;
}
