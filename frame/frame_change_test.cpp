/*
 * Runs a table of small changes through frameChange and renderChange. Each case builds a picture,
 * copies it, alters the copy and states the rows expected to be drawn again. The patched frame is
 * then compared with one drawn whole, so the list of rows and the pixels are checked separately.
 */
#include "frame/frame_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "console/pc_colors.h"
#include "frame/frame_renderer.h"

namespace brivantelo::frame {
namespace {

// A text screen with a little of everything: a letter, a blinking word on row 13, a blinking
// blank on row 20, and the cursor shown on row 10.
std::unique_ptr<Display> textScreen() {
    auto display = std::make_unique<Display>();
    // Positions given to at() and to the cursor count from 1, while the expected rows count from
    // 0: this letter is on row 1 of the change, the word on row 12 and the cursor on row 9.
    display->text.at(2, 5) = {'A', White, Blue};
    for (int column = 21; column <= 26; ++column) {
        display->text.at(13, column) = {'x', Yellow + Blink, Cyan};
    }
    // A space lights no glyph pixels, so it looks the same in both halves, and row 19 must stay
    // out of the list when the blink turns.
    display->text.at(20, 1) = {' ', Yellow + Blink, Red};
    display->cursorVisible = true;
    display->cursor = {10, 40};
    return display;
}

std::unique_ptr<Display> page() {
    auto display = std::make_unique<Display>();
    display->mode = VideoMode::Graphics;
    display->page.backgroundColor = LightGreen;
    display->page.palette = 0;
    // The pixel at x 7, y 5, so the page holds something besides its background.
    display->page.pixels[5 * GraphicsPage::width + 7] = 2;
    return display;
}

// Each change from a shown picture, the rows it redraws, and that drawing only those rows
// on the shown frame gives the frame that drawing everything would.
TEST(FrameChange, RedrawsTheRowsThatDifferAndNothingElse) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<Display>()> start;
        std::function<void(Display&)> change;
        bool blinkTurns;
        bool whole;
        std::vector<int> rows;
    } cases[] = {
        {"nothing", textScreen, [](Display&) {}, false, false, {}},
        {"a character",
         textScreen,
         [](Display& d) { d.text.at(2, 6).character = 'B'; },
         false,
         false,
         {1}},
        {"two rows apart",
         textScreen,
         [](Display& d) {
             d.text.at(1, 1).character = 'B';
             // The last cell of the last row, altered in its background alone: the comparison has
             // to reach column 80 and look at more than the character.
             d.text.at(25, 80).background = Green;
         },
         false,
         false,
         {0, 24}},
        // The blinking word and the cursor show in one half only; the blinking blank in both.
        {"the blink turning", textScreen, [](Display&) {}, true, false, {9, 12}},
        {"the cursor along its row",
         textScreen,
         [](Display& d) { d.cursor.column = 41; },
         false,
         false,
         {9}},
        {"the cursor to the next row",
         textScreen,
         [](Display& d) {
             // Row 9 loses the underline and row 10 gains it, so both are expected.
             d.cursor = {11, 1};
         },
         false,
         false,
         {9, 10}},
        {"the cursor going",
         textScreen,
         [](Display& d) { d.cursorVisible = false; },
         false,
         false,
         {9}},
        {"the hidden cursor moving",
         [] {
             auto d = textScreen();
             // Hidden before the copy is made, so neither picture shows a cursor. The blink turns
             // as well, and just the blinking word's row may appear, not the cursor's old or new
             // row.
             d->cursorVisible = false;
             return d;
         },
         [](Display& d) {
             d.cursor = {3, 3};
         },
         true,
         false,
         {12}},
        {"the colours to print in",
         textScreen,
         [](Display& d) { d.foreground = LightRed; },
         false,
         false,
         {}},
        {"the width", textScreen, [](Display& d) { d.text.width = 40; }, false, true, {}},
        {"to the page",
         textScreen,
         [](Display& d) { d.mode = VideoMode::Graphics; },
         false,
         true,
         {}},
        {"a pixel",
         page,
         [](Display& d) { d.page.pixels[150 * GraphicsPage::width + 319] = 3; },
         true,
         false,
         {150}},
        {"the page's palette", page, [](Display& d) { d.page.palette = 1; }, false, true, {}},
        {"the page's background",
         page,
         [](Display& d) { d.page.backgroundColor = Blue; },
         false,
         true,
         {}},
        {"the blink on the page", page, [](Display&) {}, true, false, {}},
    };
    // A frame takes 640 × 400 × 4 bytes, about a megabyte, so both live on the heap and serve for
    // the whole table; renderFrame overwrites them in each case.
    auto frame = std::make_unique<Frame>();
    auto whole = std::make_unique<Frame>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = c.start();
        auto next = std::make_unique<Display>(*shown);
        c.change(*next);
        // The shown picture is always in the visible half, so a turn of the blink means the next
        // one is in the hidden half.
        const bool blinkOn = !c.blinkTurns;
        const FrameChange change = frameChange(shown.get(), true, *next, blinkOn);
        EXPECT_EQ(change.whole, c.whole);
        // The exact list matters here, since a row drawn needlessly would still pass the pixel
        // comparison below.
        EXPECT_EQ(change.rows, c.rows);
        EXPECT_EQ(change.none(), !c.whole && c.rows.empty());

        // renderChange patches what is already there, so the frame first has to hold the shown
        // picture in its own blink half.
        renderFrame(*shown, true, *frame);
        const auto [first, last] = renderChange(*next, blinkOn, change, *frame);
        renderFrame(*next, blinkOn, *whole);
        // A row missing from the list would keep its old pixels and fail here.
        EXPECT_TRUE(frame->pixels == whole->pixels);
        if (!c.rows.empty()) {
            const int lines = next->mode == VideoMode::Graphics ? 2 : 16;
            // For the two rows apart, 0 and 24, the span is 0 to 400: the full height, though just
            // two rows are drawn.
            EXPECT_EQ(first, c.rows.front() * lines);
            EXPECT_EQ(last, (c.rows.back() + 1) * lines);
        } else if (c.whole) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(last, frameHeight);
        } else {
            EXPECT_EQ(first, last);
        }
    }
}

// With no shown picture there is nothing to compare, so the differing blink halves passed here
// have no effect.
TEST(FrameChange, DrawsTheFirstPictureWhole) {
    const auto next = textScreen();
    EXPECT_TRUE(frameChange(nullptr, true, *next, false).whole);
}

}  // namespace
}  // namespace brivantelo::frame
