/*
 * Checks the code page 437 table from both sides: typed characters to codes, each of the 256 codes
 * to a glyph and back, and whole strings in either direction.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace brivantelo::cp437 {
namespace {

TEST(Cp437, MapsTypedCharactersToTheirCodes) {
    const struct {
        char32_t character;
        std::optional<std::uint8_t> code;
    } cases[] = {
        {U'A', 65},
        {U' ', 32},
        {U'è', 138},
        {U'é', 130},
        {U'á', 160},
        {U'░', 176},
        {U'█', 219},
        {U'╔', 201},
        {U'☺', 1},
        {U'‼', 19},
        {U'⌂', 127},
        {U'\u00A0', 255},
        {U'€', std::nullopt},
        {U'\x07', std::nullopt},
        {U'\x7F', std::nullopt},
        {U'\0', std::nullopt},
        {U'😀', std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUnicode(c.character), c.code) << "U+" << std::hex << unsigned(c.character);
    }
}

TEST(Cp437, EveryCodeShowsAsOnePrintableCharacterThatMapsBack) {
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = glyphOf(static_cast<std::uint8_t>(code));
        EXPECT_GE(glyph, U' ') << code;
        EXPECT_NE(glyph, U'\x7F') << code;
        // U+FE00 to U+FE0F are variation selectors, which show nothing of their own.
        EXPECT_FALSE(glyph >= 0xFE00 && glyph <= 0xFE0F) << code;
        // Codes 0 and 255 both show as a blank, and a blank maps to 32, so neither comes back as
        // itself.
        if (code != 0 && code != 255) {
            EXPECT_EQ(fromUnicode(glyph), code) << code;
        }
    }
    EXPECT_EQ(glyphOf(0), U' ');
    EXPECT_EQ(glyphOf(255), U' ');
    EXPECT_EQ(glyphOf(24), U'↑');
}

TEST(Cp437, ConvertsGameTextBothWays) {
    EXPECT_EQ(fromUtf8("fará ╚═╦"), "far\xA0 \xC8\xCD\xCB");
    // A control character in game text passes through as its own code, although `fromUnicode`
    // finds nothing for U+0007 above.
    EXPECT_EQ(fromUtf8("\x18"), "\x18");
    EXPECT_EQ(fromUtf8("€"), "?");
    EXPECT_EQ(toUtf8("far\xA0 \x13"), "fará ‼");
}

}  // namespace
}  // namespace brivantelo::cp437
