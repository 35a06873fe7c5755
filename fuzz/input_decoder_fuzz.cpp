// Terminal input in pieces of any size, at any times, gives the same keys as the same bytes
// one at a time; and whatever came before, a key typed after the longest silence arrives.
#include <algorithm>
#include <string_view>
#include <vector>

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
