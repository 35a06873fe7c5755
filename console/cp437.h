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

// UTF-8 decoded into Unicode characters; a malformed sequence gives U+FFFD, which no code
// stands for.
std::u32string decodeUtf8(std::string_view utf8);

// Game text written in UTF-8 turned into codes; a character outside the code page becomes '?'.
std::string fromUtf8(std::string_view utf8);

// Codes turned into UTF-8 through `glyphOf`, for test output and logs of what is shown.
std::string toUtf8(std::string_view codes);

// Appends the UTF-8 form of one Unicode character.
void appendUtf8(std::string& out, char32_t character);

}  // namespace brivantelo::cp437
