/*
 * Converts between the PC's one-byte codes and Unicode, and between Unicode and UTF-8. A single
 * table indexed by code serves both directions: glyphOf reads it directly, and fromUnicode
 * searches a sorted copy built on first use. Incoming UTF-8 passes byte by byte through
 * Utf8Decoder, whose state lasts between calls, and forEachCharacter drives it for whole strings.
 * On the way out, toUtf8 looks up the glyph of a code and appendUtf8 encodes it.
 */
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brivantelo::cp437 {
namespace {

// What each code shows as. Codes 0 and 255 (a blank and a non-breaking space on the PC) are
// kept here as U+0000 and U+00A0 so that typed characters map back; glyphOf shows both as blanks.
constexpr std::array<char32_t, 256> unicodeOf{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Unicode → code, sorted by Unicode for a binary search.
const std::array<std::pair<char32_t, std::uint8_t>, 255>& reverseTable() {
    // Built once, on the first call, and shared from then on. Code 0 is left out, hence 255
    // entries and code - 1, so U+0000 has no code. Control characters are absent as well, because
    // codes 1 to 31 stand in the table under their glyphs.
    static const auto table = [] {
        std::array<std::pair<char32_t, std::uint8_t>, 255> entries{};
        for (int code = 1; code < 256; ++code) {
            entries[code - 1] = {unicodeOf[code], static_cast<std::uint8_t>(code)};
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return table;
}

}  // namespace

char32_t glyphOf(std::uint8_t code) {
    if (code == 0 || code == 255) {
        return U' ';
    }
    return unicodeOf[code];
}

std::optional<std::uint8_t> fromUnicode(char32_t character) {
    const auto& table = reverseTable();
    // Pairs compare by character first, and 0 is the lowest code, so the search stops at the first
    // entry not below `character`. For U+20AC that is U+2190, a different character, so the result
    // is nothing. Beyond the highest entry the search gives end(), which must be tested before it
    // is read.
    const auto found =
        std::lower_bound(table.begin(), table.end(), std::pair{character, std::uint8_t{0}});
    if (found == table.end() || found->first != character) {
        return std::nullopt;
    }
    return found->second;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte holds the high bits and each following byte six more: U+00E9 gives 0xC0 |
        // 3 = C3 and 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes are meant for characters up to U+10FFFF; the value is not checked here.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Utf8Decoder::Step Utf8Decoder::feed(std::uint8_t byte) {
    // With needed_ at 0 the byte starts a character, and the continuation range is back at 80 to
    // BF. The two-byte leads rely on that and set no range.
    if (needed_ == 0) {
        if (byte < 0x80) {
            return {byte};
        }
        // The lead byte tells the length, and for some leads a narrower range for the next
        // byte: E0 and F0 would start overlong forms below it, ED a surrogate and F4 a code
        // above U+10FFFF above it.
        if (byte >= 0xC2 && byte <= 0xDF) {
            needed_ = 1;
            value_ = byte & 0x1FU;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            needed_ = 2;
            value_ = byte & 0x0FU;
            lowest_ = byte == 0xE0 ? 0xA0 : 0x80;
            highest_ = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            needed_ = 3;
            value_ = byte & 0x07U;
            lowest_ = byte == 0xF0 ? 0x90 : 0x80;
            highest_ = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes, and F5
            // to FF lead nowhere. The byte counts as taken, so the caller moves on.
            return {replacementCharacter};
        }
        return {};
    }
    // The reset comes before the return so that the same byte, fed again, is seen as a start.
    // After E2, the byte 41 first gives U+FFFD untaken and then 'A'.
    if (byte < lowest_ || byte > highest_) {
        *this = {};
        return {replacementCharacter, false};
    }
    // The narrower range holds only for the byte right after the lead.
    lowest_ = 0x80;
    highest_ = 0xBF;
    // E2 82 AC builds up 0x2, 0x82 and then 0x20AC, and the last byte brings needed_ to 0. The old
    // value_ may stay, since the next lead byte overwrites it.
    value_ = (value_ << 6) | (byte & 0x3FU);
    if (--needed_ > 0) {
        return {};
    }
    return {value_};
}

std::optional<char32_t> Utf8Decoder::finish() {
    // However many bytes the unfinished sequence had, it gives one U+FFFD, and the decoder can
    // then be used again.
    if (needed_ == 0) {
        return std::nullopt;
    }
    *this = {};
    return replacementCharacter;
}

namespace {

// Hands each character of `utf8` to `take`, malformed sequences as U+FFFD.
template <typename Take>
void forEachCharacter(std::string_view utf8, Take take) {
    Utf8Decoder decoder;
    // The index stays put when a byte was not taken. This cannot loop for ever: the decoder has
    // been reset by then, and a byte in starting position is taken, so a byte is fed at most
    // twice.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto step = decoder.feed(static_cast<std::uint8_t>(utf8[i]));
        if (step.character) {
            take(*step.character);
        }
        if (step.taken) {
            ++i;
        }
    }
    if (const auto last = decoder.finish()) {
        take(*last);
    }
}

}  // namespace

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string characters;
    // Each character uses up at least one byte, so the byte count is room enough.
    characters.reserve(utf8.size());
    forEachCharacter(utf8, [&](char32_t c) { characters += c; });
    return characters;
}

std::string fromUtf8(std::string_view utf8) {
    std::string codes;
    codes.reserve(utf8.size());
    forEachCharacter(utf8, [&](char32_t c) {
        // Plain ASCII (control codes too) stands for itself in game text.
        if (c < 0x80) {
            codes += static_cast<char>(c);
        } else {
            // U+FFFD has no code either, so a malformed part also becomes '?'.
            codes += static_cast<char>(fromUnicode(c).value_or('?'));
        }
    });
    return codes;
}

// Not the reverse of fromUtf8 for control codes: fromUtf8 keeps a line feed as code 10, which is
// shown here as its glyph U+25D9. The result can be up to three times as long as `codes`.
std::string toUtf8(std::string_view codes) {
    std::string out;
    for (const char code : codes) {
        appendUtf8(out, glyphOf(static_cast<std::uint8_t>(code)));
    }
    return out;
}

}  // namespace brivantelo::cp437
