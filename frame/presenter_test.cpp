/*
 * Drives a Presenter with sizes and model times given by hand, so no window or clock is needed. A
 * text display with one blinking cell checks which rows are reported and when to wake. Moving race
 * drawings check that redrawing by rectangles leaves the same pixels as drawing everything.
 */
#include "frame/presenter.h"

#include <gtest/gtest.h>

#include "console/canvas.h"
#include "console/console.h"
#include "console/display_timing.h"
#include "console/machine.h"
#include "console/pc_colors.h"
#include "testing/race_page.h"

namespace brivantelo::frame {
namespace {

// Exactly 4:3, so the frame fills the window with no border: 1.25 window pixels to a frame column
// and 1.5 to a frame row.
constexpr int width = 800;
constexpr int height = 600;

// The one blinking cell is all that can change here by itself.
Display menuLike() {
    Display display;
    display.resetText(80);
    display.text.at(5, 25) = {'B', static_cast<std::uint8_t>(LightGreen + Blink), Red};
    return display;
}

// What each new picture makes the front end copy, one step after another on one presenter.
TEST(Presenter, GivesTheRowsToCopy) {
    // Each step builds on what the one before left in the presenter, so their order matters.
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
    // Text row 5 is window rows 96 to 120. The result must hold all of these and may be at most 26
    // rows high.
    EXPECT_LE(turned.top, 4 * 24);
    EXPECT_GE(turned.bottom, 5 * 24);
    EXPECT_LE(turned.bottom - turned.top, 24 + 2);
    EXPECT_FALSE(presenter.shownBlinkOn());
    // Still the same half of the blink and the same display, so only `redrawAll` can make this
    // redraw everything.
    EXPECT_EQ(presenter.update(display, half + 0.02, width, height, true), all)
        << "the screen lost its pixels";
    display.border = Blue;
    EXPECT_EQ(presenter.update(display, half + 0.03, width, height), all) << "a new border";
    EXPECT_EQ(presenter.update(display, half + 0.04, 700, 480), (ScreenRows{0, 480}))
        << "a new size";
    EXPECT_EQ(presenter.width(), 700);
    // At 700 × 480 the frame is 640 wide with 30 pixels of border on either side, so the first
    // pixel is border.
    EXPECT_EQ(presenter.pixels()[0], borderRgb(display));
    EXPECT_TRUE(presenter.update(display, half + 0.05, 0, 0).empty()) << "no screen yet";
}

TEST(Presenter, WakesForTheNextChangeByItself) {
    const Display blinking = menuLike();
    Display still;
    still.resetText(80);
    EXPECT_DOUBLE_EQ(Presenter::nextWake(blinking, 0.1, 5), blinkHalfPeriodSeconds);
    // The limit comes before the blink turns, so the limit wins; a display without blinking gives
    // the limit too.
    EXPECT_DOUBLE_EQ(Presenter::nextWake(blinking, 0.1, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(Presenter::nextWake(still, 0.1, 5), 5);
}

// A race step drawn by the rectangles it changed is, pixel for pixel, the picture drawn
// whole, at sizes with and without a border and with blended rows and columns; and it puts
// a small part of the screen.
TEST(Presenter, DrawsARaceStepByItsRectanglesAsAWholeRedrawWould) {
    // 1024 × 646 and 1920 × 1080 have borders at the sides, 800 × 600 has none. At 641 × 433 the
    // frame is 577 × 433, so columns shrink while rows grow, and at 333 × 250 both shrink.
    const struct {
        int width;
        int height;
    } sizes[] = {{1024, 646}, {800, 600}, {1920, 1080}, {641, 433}, {333, 250}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Machine machine;
        Console console(machine);
        Canvas canvas(machine);
        test::drawSampleCourse(console, canvas);
        float x[5] = {40, 61, 52, 80, 47};
        for (int lane = 0; lane < 5; ++lane) {
            test::drawSampleHorse(canvas, x[lane], lane, test::samplePoseOne);
        }
        Presenter presenter;
        // The first picture is drawn whole, which gives the steps below something to differ from.
        ASSERT_TRUE(presenter.change(machine.display, 0, size.width, size.height).whole);
        const double screenPixels = static_cast<double>(size.width) * size.height;
        for (int step = 0; step < 6; ++step) {
            const char* pose = step % 2 == 0 ? test::samplePoseTwo : test::samplePoseOne;
            for (int lane = 0; lane < 5; ++lane) {
                test::drawSampleHorse(canvas, x[lane], lane, pose, 0);
                // Moves by 1, 2 or 3, differing between neighbouring lanes, so the horses don't
                // keep in step.
                x[lane] += static_cast<float>(1 + (lane + step) % 3);
                test::drawSampleHorse(canvas, x[lane], lane, pose);
            }
            // The times stay within 0.05 seconds, before the blink first turns, so the drawing
            // alone causes the changes.
            const ScreenChange change =
                presenter.change(machine.display, 0.01 * step, size.width, size.height);
            ASSERT_FALSE(change.empty());
            EXPECT_FALSE(change.whole);
            double area = 0;
            for (const Rect& rect : change.rects) {
                area += static_cast<double>(rect.width) * rect.height;
            }
            // Overlapping rectangles count twice, so this limits the work done: at 800 × 600 to
            // 48,000 of 480,000 pixels.
            EXPECT_LE(area, 0.1 * screenPixels) << "step " << step;
            // A new presenter has nothing on its screen and must draw it all, which makes it the
            // reference. Comparing the full buffers also finds a changed pixel that no rectangle
            // covered.
            Presenter whole;
            whole.change(machine.display, 0.01 * step, size.width, size.height);
            ASSERT_TRUE(std::equal(presenter.pixels(),
                                   presenter.pixels() + static_cast<std::ptrdiff_t>(screenPixels),
                                   whole.pixels()))
                << "step " << step;
        }
    }
}

}  // namespace
}  // namespace brivantelo::frame
