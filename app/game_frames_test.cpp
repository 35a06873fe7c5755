// The window's picture of the real game's screens, reached as a player would.
#include <gtest/gtest.h>

#include <memory>

#include "frame/frame_renderer.h"
#include "testing/frame_checks.h"
#include "testing/game_driver.h"
#include "testing/whole_program.h"

namespace brivantelo::frame {
namespace {

using test::matchesModel;
using test::pixelsOf;

// The screens of the real game, reached as a player would, each drawn in both halves of
// the blink and compared pixel for pixel.
TEST(FrameRenderer, DrawsTheGamesScreensPixelForPixel) {
    GameDriver driver(test::wholeProgram);
    auto check = [&](const char* screen) {
        SCOPED_TRACE(screen);
        const Display& display = driver.machine().display;
        EXPECT_TRUE(matchesModel(display, true)) << driver.screenDump();
        EXPECT_TRUE(matchesModel(display, false)) << driver.screenDump();
    };
    ASSERT_TRUE(driver.runUntilTextAt(23, 27, "Premi un tasto per iniziare."));
    ASSERT_TRUE(driver.runUntilKeyWait());
    check("title");
    driver.type(" ");
    ASSERT_TRUE(driver.runUntilTextAt(23, 7, "Suono"));
    ASSERT_TRUE(driver.runUntilKeyWait());
    check("menu");

    for (int step = 0; step < 100; ++step) {
        driver.machine().random.scriptOne(0.99f);
        for (int horse = 2; horse <= 5; ++horse) {
            driver.machine().random.scriptOne(0);
        }
    }
    ASSERT_TRUE(test::registerPlayers(driver, {"Ugo"}));
    for (const char* typed : {"1\n", "100\n"}) {
        ASSERT_TRUE(driver.runUntilKeyWait());
        driver.type(typed);
    }
    ASSERT_TRUE(driver.runUntilKeyWait());
    check("the start message on the betting screen");
    driver.type(" ");
    // The winning tune plays over the finished race.
    ASSERT_TRUE(driver.runUntil([](const Machine& m) {
        return m.display.mode == VideoMode::Graphics && !m.sound.tones().empty() &&
               m.sound.tones().back().frequencyHz == 1568 &&
               m.sound.tones().back().durationSeconds == 1.75;
    }));
    check("the finished course");
    EXPECT_GT(pixelsOf(driver.machine().display, true, driver.machine().display.page.rgbOf(3)),
              1000);

    ASSERT_TRUE(driver.runUntilTextAt(13, 12, "Ha vinto Furia d' oro"));
    const Display& result = driver.machine().display;
    ASSERT_EQ(result.text.width, 40);
    ASSERT_TRUE(changesWithBlink(result));
    check("the result on 40 columns, with the blinking winner");
    // The blinking name is there in one half and gone in the other.
    const std::uint32_t yellow = textColorRgb(14);
    EXPECT_GT(pixelsOf(result, true, yellow), pixelsOf(result, false, yellow) + 100);
}

// While a line is typed the cursor blinks under the next character, and only then.
TEST(FrameRenderer, ShowsTheCursorWhileALineIsTyped) {
    GameDriver driver(test::wholeProgram);
    ASSERT_TRUE(test::reachMenu(driver));
    const Display& display = driver.machine().display;
    EXPECT_FALSE(display.cursorVisible);
    EXPECT_EQ(cursorRow(display), -1);
    driver.press(Key::F2);
    ASSERT_TRUE(driver.runUntilTextAt(10, 14, "Quanti giocatori (1-4)? "));
    driver.type("12");
    ASSERT_TRUE(driver.runUntilKeyWait());
    ASSERT_TRUE(display.cursorVisible);
    EXPECT_TRUE(changesWithBlink(display));
    EXPECT_TRUE(matchesModel(display, true));
    EXPECT_TRUE(matchesModel(display, false));
    // The underline stands at column 40, after "12" typed from column 38, in light green.
    auto frame = std::make_unique<Frame>();
    for (const bool blinkOn : {true, false}) {
        renderFrame(display, blinkOn, *frame);
        for (int x = 39 * 8; x < 40 * 8; ++x) {
            EXPECT_EQ(frame->at(x, 9 * 16 + 15), blinkOn ? textColorRgb(10) : textColorRgb(6));
        }
    }
    driver.type("\b\b1\n");
    ASSERT_TRUE(driver.runUntilTextAt(12, 10, "COME TI CHIAMI GIOC."));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(cursorRow(display), 11);
}

}  // namespace
}  // namespace brivantelo::frame
