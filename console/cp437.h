// Code page 437, the PC's character set: the one table between its codes and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivantelo::cp437 {

// The character the PC shows for a code, as printable Unicode: the glyphs of the control
// codes 1-31 and 127 included (☺ ... ▼, ⌂); codes 0 and 255 show as a blank.
char32_t glyphOf(std::uint8_t code);

// The code whose glyph is `character`, for text typed by a player; nothing when the PC has
// no such character. Control characters are not glyphs and map to nothing.
std::optional<std::uint8_t> fromUnicode(char32_t character);

// What malformed UTF-8 decodes to; no code stands for it.
inline constexpr char32_t replacementCharacter = 0xFFFD;

// UTF-8 read a byte at a time, for input that arrives in pieces. Malformed input gives
// U+FFFD, one for each byte that cannot start a character and one for each sequence cut
// short; an overlong form, a surrogate or a code above U+10FFFF is cut short at the first
// byte that shows it, as Unicode recommends for decoders.
class Utf8Decoder {
  public:
    struct Step {
        // The character the byte completes, U+FFFD for a malformed part, or nothing yet.
        std::optional<char32_t> character;
        // False when the byte cut a sequence short without being part of it: it has not been
        // read, and goes to `feed` again (or wherever else the caller sends such bytes).
        bool taken = true;
    };
    Step feed(std::uint8_t byte);
    // Whether a sequence has begun and waits for more bytes.
    bool pending() const { return needed_ > 0; }
    // The end of the input: a sequence begun and not finished gives U+FFFD.
    std::optional<char32_t> finish();

  private:
    char32_t value_ = 0;
    int needed_ = 0;
    // The range the next continuation byte must be in.
    std::uint8_t lowest_ = 0x80;
    std::uint8_t highest_ = 0xBF;
};

// UTF-8 decoded into Unicode characters by the rule of `Utf8Decoder`.
std::u32string decodeUtf8(std::string_view utf8);

// Game text written in UTF-8 turned into codes; a character outside the code page becomes '?'.
std::string fromUtf8(std::string_view utf8);

// Codes turned into UTF-8 through `glyphOf`, for test output and logs of what is shown.
std::string toUtf8(std::string_view codes);

// Appends the UTF-8 form of one Unicode character.
void appendUtf8(std::string& out, char32_t character);

}  // namespace brivantelo::cp437
