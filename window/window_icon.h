// The program's icon, the race's horse sprite drawn at build time, for the window to show.
#pragma once

#include <array>
#include <cstdint>

namespace brivantelo::window {

inline constexpr int iconSize = 64;

// Row by row from the top, each pixel 0xAARRGGBB.
extern const std::array<std::uint32_t, iconSize * iconSize> iconPixels;

}  // namespace brivantelo::window
