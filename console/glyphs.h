// Bitmaps of the 256 code page 437 characters of the PC's fonts, generated at build time.
#pragma once

#include <array>
#include <cstdint>

namespace brivantelo::glyphs {

// One byte per pixel row; bit 7 is the leftmost pixel.
using Glyph8x8 = std::array<std::uint8_t, 8>;
using Glyph8x16 = std::array<std::uint8_t, 16>;

// The 8 × 8 font of the graphics page.
const std::array<Glyph8x8, 256>& font8x8();

// The 8 × 16 font of the text screen.
const std::array<Glyph8x16, 256>& font8x16();

}  // namespace brivantelo::glyphs
