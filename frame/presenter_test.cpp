#include "frame/presenter.h"

#include <gtest/gtest.h>

#include "console/display_timing.h"
#include "console/pc_colors.h"

namespace brivantelo::frame {
namespace {

constexpr int width = 800;
constexpr int height = 600;

Display menuLike() {
    Display display;
    display.resetText(80);
    display.text.at(5, 25) = {'B', static_cast<std::uint8_t>(LightGreen + Blink), Red};
    return display;
}

// What each new picture makes the front end copy, one step after another on one presenter.
TEST(Presenter, GivesTheRowsToCopy) {
    Presenter presenter;
    Display display = menuLike();
    const double half = blinkHalfPeriodSeconds;
    const ScreenRows all{0, height};
    EXPECT_EQ(presenter.update(display, 0, width, height), all) << "the first picture";
    EXPECT_TRUE(presenter.update(display, 0.1, width, height).empty()) << "nothing changed";
    // Text row 5 (from 1) alone: at 800 × 600 the frame fills the window, each 16-line text
    // row 24 window lines, with a line of blend on either side.
    const ScreenRows turned = presenter.update(display, half + 0.01, width, height);
    EXPECT_FALSE(turned.empty()) << "the blink turned";
    EXPECT_LE(turned.top, 4 * 24);
    EXPECT_GE(turned.bottom, 5 * 24);
    EXPECT_LE(turned.bottom - turned.top, 24 + 2);
    EXPECT_FALSE(presenter.shownBlinkOn());
    EXPECT_EQ(presenter.update(display, half + 0.02, width, height, true), all)
        << "the screen lost its pixels";
    display.border = Blue;
    EXPECT_EQ(presenter.update(display, half + 0.03, width, height), all) << "a new border";
    EXPECT_EQ(presenter.update(display, half + 0.04, 700, 480), (ScreenRows{0, 480}))
        << "a new size";
    EXPECT_EQ(presenter.width(), 700);
    EXPECT_EQ(presenter.pixels()[0], borderRgb(display));
    EXPECT_TRUE(presenter.update(display, half + 0.05, 0, 0).empty()) << "no screen yet";
}

TEST(Presenter, WakesForTheNextChangeByItself) {
    const Display blinking = menuLike();
    Display still;
    still.resetText(80);
    EXPECT_DOUBLE_EQ(Presenter::nextWake(blinking, 0.1, 5), blinkHalfPeriodSeconds);
    EXPECT_DOUBLE_EQ(Presenter::nextWake(blinking, 0.1, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(Presenter::nextWake(still, 0.1, 5), 5);
}

}  // namespace
}  // namespace brivantelo::frame
