#include "window/window_game.h"

#include <gtest/gtest.h>

namespace brivantelo {
namespace {

// Only drivers that put a window on a screen count as a display: SDL falls back to its
// offscreen driver when the named display does not answer, and a game there runs unseen.
TEST(Display, OnlyRealVideoDriversCount) {
    for (const char* shown : {"x11", "wayland", "kmsdrm", "KMSDRM", "cocoa", "windows"}) {
        EXPECT_TRUE(realVideoDriver(shown)) << shown;
    }
    for (const char* unseen : {"offscreen", "dummy", "evdev", "", "x1"}) {
        EXPECT_FALSE(realVideoDriver(unseen)) << unseen;
    }
    EXPECT_FALSE(realVideoDriver(nullptr));
}

}  // namespace
}  // namespace brivantelo
