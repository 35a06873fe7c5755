// UTF-8 and code page 437: what decodes is well formed, and the game's text survives the
// round trip through UTF-8.
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "fuzz/fuzz_target.h"

namespace cp437 = brivantelo::cp437;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Decoded all at once or a byte at a time, malformed parts are U+FFFD and nothing else.
    const std::u32string decoded = cp437::decodeUtf8(bytes);
    std::u32string streamed;
    cp437::Utf8Decoder decoder;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto step = decoder.feed(static_cast<std::uint8_t>(bytes[at]));
        if (step.character) {
            streamed += *step.character;
        }
        at += step.taken ? 1 : 0;
    }
    if (const auto last = decoder.finish()) {
        streamed += *last;
    }
    FUZZ_CHECK(decoded == streamed);
    for (const char32_t c : decoded) {
        FUZZ_CHECK(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
    }

    // Well-formed UTF-8 decodes back to the text it was written from.
    std::string written;
    for (const char32_t c : decoded) {
        cp437::appendUtf8(written, c);
    }
    FUZZ_CHECK(cp437::decodeUtf8(written) == decoded);

    // Any codes written as UTF-8 read back as the same codes, 0 and 255 aside (both show as
    // a blank).
    std::string codes(bytes);
    for (char& code : codes) {
        if (code == '\0' || code == '\xff') {
            code = ' ';
        }
    }
    FUZZ_CHECK(cp437::fromUtf8(cp437::toUtf8(codes)) == codes);
    return 0;
}
