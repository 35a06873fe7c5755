// Terminal input in pieces of any size gives the same keys as the same bytes one at a time.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the piece sizes, the rest is what the terminal sent.
    unsigned pieces = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    InputDecoder inPieces;
    std::vector<InputEvent> fromPieces;
    for (std::size_t at = 0; at < bytes.size();) {
        pieces = pieces * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(1 + (pieces >> 16) % 64, bytes.size() - at);
        append(fromPieces, inPieces.feed(bytes.substr(at, length), 0));
        at += length;
    }
    append(fromPieces, inPieces.poll(1000));

    InputDecoder byByte;
    std::vector<InputEvent> fromBytes;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        append(fromBytes, byByte.feed(bytes.substr(at, 1), 0));
    }
    append(fromBytes, byByte.poll(1000));

    FUZZ_CHECK(fromPieces == fromBytes);
    for (const InputEvent& event : fromBytes) {
        FUZZ_CHECK(event.kind != InputEvent::Kind::Character ||
                   (event.character <= 0x10FFFF &&
                    !(event.character >= 0xD800 && event.character <= 0xDFFF)));
    }
    return 0;
}
