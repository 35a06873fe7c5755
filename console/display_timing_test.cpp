#include "console/display_timing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/pc_colors.h"

namespace brivantelo {
namespace {

TEST(DisplayTiming, BlinksSixteenFramesOnAndSixteenOff) {
    EXPECT_DOUBLE_EQ(blinkHalfPeriodSeconds, 16.0 / 60.0);
    EXPECT_TRUE(blinkVisible(0));
    EXPECT_TRUE(blinkVisible(blinkHalfPeriodSeconds * 0.99));
    EXPECT_FALSE(blinkVisible(blinkHalfPeriodSeconds * 1.01));
    EXPECT_TRUE(blinkVisible(blinkHalfPeriodSeconds * 2.01));
    // A game left running for days keeps the same rhythm.
    EXPECT_FALSE(blinkVisible(blinkHalfPeriodSeconds * (2.0 * 1e6 + 1.5)));
    EXPECT_DOUBLE_EQ(nextBlinkChange(0), blinkHalfPeriodSeconds);
    EXPECT_DOUBLE_EQ(nextBlinkChange(0.1), blinkHalfPeriodSeconds);
    EXPECT_DOUBLE_EQ(nextBlinkChange(blinkHalfPeriodSeconds * 1.5), 2 * blinkHalfPeriodSeconds);
}

// A front end woken at a change itself, whatever the rounding of the time it woke at, shows
// the half that has begun and sleeps until the next change, never until the same one.
TEST(DisplayTiming, AtAChangeTheNewHalfHasBegun) {
    for (int change = 1; change < 5000; ++change) {
        const double at = nextBlinkChange((change - 0.5) * blinkHalfPeriodSeconds);
        ASSERT_GT(nextBlinkChange(at), at) << "change " << change;
        ASSERT_EQ(blinkVisible(at), change % 2 == 0) << "change " << change;
    }
}

// What the PC shows in the two halves of the blink: the foreground pixels of a blinking cell
// go, so only a cell with such pixels, in a colour its background is not, looks different.
TEST(DisplayTiming, ACellBlinksWhereItsForegroundPixelsShow) {
    const struct {
        const char* what;
        TextCell cell;
        bool blinks;
    } cases[] = {
        {"a blinking letter", {'A', Yellow + Blink, Blue}, true},
        {"a blinking full block", {219, LightRed + Blink, Red}, true},
        {"blinking black on a bright background", {'A', Black + Blink, LightCyan}, true},
        {"a letter that does not blink", {'A', Yellow, Blue}, false},
        {"a blinking blank", {' ', Yellow + Blink, Blue}, false},
        {"a blinking code 0", {0, Yellow + Blink, Blue}, false},
        {"a blinking code 255", {255, Yellow + Blink, Blue}, false},
        {"a letter blinking in its background's colour", {'A', Red + Blink, Red}, false},
        // Background 12 shows as 4, red, which is then the foreground's colour too.
        {"the same with a bright background value", {'A', Red + Blink, LightRed}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blinksVisibly(c.cell), c.blinks);
        auto display = std::make_unique<Display>();
        display->text.at(7, 30) = c.cell;
        EXPECT_EQ(changesWithBlink(*display), c.blinks);
        EXPECT_EQ(nextChangeByItself(*display, 1.0).has_value(), c.blinks);
        EXPECT_EQ(samePicture(*display, true, *display, false), !c.blinks);
        // The page shows no text screen, so nothing on it blinks.
        display->mode = VideoMode::Graphics;
        EXPECT_FALSE(changesWithBlink(*display));
    }
}

TEST(DisplayTiming, TheCursorShowsAndBlinksWhileALineIsTyped) {
    auto display = std::make_unique<Display>();
    display->cursor = {10, 40};
    EXPECT_EQ(cursorRow(*display), -1);
    EXPECT_EQ(cursorColumn(*display), -1);
    EXPECT_FALSE(changesWithBlink(*display));
    EXPECT_FALSE(nextChangeByItself(*display, 0.5));

    display->cursorVisible = true;
    EXPECT_EQ(cursorRow(*display), 9);
    EXPECT_EQ(cursorColumn(*display), 39);
    EXPECT_TRUE(changesWithBlink(*display));
    EXPECT_EQ(nextChangeByItself(*display, 0.5), nextBlinkChange(0.5));
    // Waiting after the last column, it is drawn under the last one.
    display->text.width = 40;
    display->cursor = {10, 41};
    EXPECT_EQ(cursorColumn(*display), 39);
    // Outside the text screen there is no cursor.
    display->mode = VideoMode::Graphics;
    EXPECT_EQ(cursorRow(*display), -1);
    EXPECT_FALSE(changesWithBlink(*display));
}

// Each change to a display, and whether the picture it shows changes with it.
TEST(DisplayTiming, TwoDisplaysShowTheSamePictureWhenWhatShowsIsEqual) {
    const struct {
        const char* what;
        VideoMode mode;
        std::function<void(Display&)> change;
        bool shows;
    } cases[] = {
        {"a cell's character", VideoMode::Text, [](Display& d) { d.text.at(3, 4).character = 'x'; },
         true},
        {"a cell's colour", VideoMode::Text, [](Display& d) { d.text.at(25, 80).background = 1; },
         true},
        {"the width", VideoMode::Text, [](Display& d) { d.text.width = 40; }, true},
        {"the border", VideoMode::Text, [](Display& d) { d.border = Cyan; }, true},
        {"the cursor coming", VideoMode::Text, [](Display& d) { d.cursorVisible = true; }, true},
        {"the mode", VideoMode::Text, [](Display& d) { d.mode = VideoMode::Graphics; }, true},
        {"a cell beyond 40 columns", VideoMode::Text,
         [](Display& d) {
             d.text.width = 40;
             d.text.at(5, 60).character = 'x';
         },
         true},
        {"the hidden cursor moving", VideoMode::Text,
         [](Display& d) {
             d.cursor = {5, 9};
         },
         false},
        {"the colours text is printed in", VideoMode::Text,
         [](Display& d) {
             d.foreground = Yellow;
             d.background = Blue;
         },
         false},
        {"the page while text shows", VideoMode::Text, [](Display& d) { d.page.pixels[9] = 3; },
         false},
        {"a pixel", VideoMode::Graphics, [](Display& d) { d.page.pixels[64000 - 1] = 2; }, true},
        {"the palette", VideoMode::Graphics, [](Display& d) { d.page.palette = 0; }, true},
        {"the background", VideoMode::Graphics, [](Display& d) { d.page.backgroundColor = Green; },
         true},
        {"a text cell's character", VideoMode::Graphics,
         [](Display& d) { d.page.intactText[41] = 'A'; }, true},
        {"the border value", VideoMode::Graphics, [](Display& d) { d.border = Cyan; }, false},
        {"a text screen cell", VideoMode::Graphics,
         [](Display& d) { d.text.at(1, 1).character = 'x'; }, false},
        {"the drawing cursor", VideoMode::Graphics, [](Display& d) { d.page.cursorX = 3; }, false},
        {"the text cursor", VideoMode::Graphics,
         [](Display& d) {
             d.cursorVisible = true;
             d.cursor = {4, 4};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = std::make_unique<Display>();
        before->mode = c.mode;
        auto after = std::make_unique<Display>(*before);
        EXPECT_TRUE(showsSame(*before, *after));
        c.change(*after);
        EXPECT_EQ(showsSame(*before, *after), !c.shows);
        EXPECT_EQ(showsSame(*after, *before), !c.shows);
        EXPECT_EQ(samePicture(*before, true, *after, true), !c.shows);
    }
    // The visible cursor moving within the last column's reach.
    auto before = std::make_unique<Display>();
    before->cursorVisible = true;
    before->cursor = {2, 80};
    auto after = std::make_unique<Display>(*before);
    after->cursor = {2, 81};
    EXPECT_TRUE(showsSame(*before, *after));
    after->cursor = {2, 79};
    EXPECT_FALSE(showsSame(*before, *after));
}

}  // namespace
}  // namespace brivantelo
