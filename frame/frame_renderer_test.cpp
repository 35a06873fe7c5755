#include "frame/frame_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/glyphs.h"
#include "frame/presentation.h"
#include "testing/frame_checks.h"

namespace brivantelo::frame {

void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

using test::matchesModel;

// A screen made for the test: every colour pair, blinking and bright backgrounds, full and
// empty glyphs, at both widths, and the page in both palettes.
TEST(FrameRenderer, ShowsEveryColourAsThePcDoes) {
    auto display = std::make_unique<Display>();
    for (const int width : {80, 40}) {
        SCOPED_TRACE(width);
        display->mode = VideoMode::Text;
        display->text.width = width;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= width; ++column) {
                TextCell& cell = display->text.at(row, column);
                cell.character = static_cast<std::uint8_t>((row * 80 + column) % 256);
                cell.foreground = static_cast<std::uint8_t>((row + column) % 32);
                cell.background = static_cast<std::uint8_t>(column % 16);
            }
        }
        EXPECT_TRUE(matchesModel(*display, true));
        EXPECT_TRUE(matchesModel(*display, false));

        // A full block in blinking light red on background 12 (shown as 4, red).
        display->text.at(1, 1) = {219, 28, 12};
        auto frame = std::make_unique<Frame>();
        renderFrame(*display, true, *frame);
        const int cellWidth = 640 / width;
        EXPECT_EQ(frame->at(cellWidth - 1, 15), textColorRgb(12));
        renderFrame(*display, false, *frame);
        EXPECT_EQ(frame->at(cellWidth - 1, 15), textColorRgb(4));
        display->text.at(1, 1) = {' ', 7, 9};
        renderFrame(*display, true, *frame);
        EXPECT_EQ(frame->at(0, 0), textColorRgb(1));
    }

    display->mode = VideoMode::Graphics;
    for (int i = 0; i < GraphicsPage::width * GraphicsPage::height; ++i) {
        display->page.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 7) % 4);
    }
    for (const int palette : {0, 1}) {
        display->page.palette = palette;
        display->page.backgroundColor = 9;
        EXPECT_TRUE(matchesModel(*display, true));
    }
    auto frame = std::make_unique<Frame>();
    display->page.palette = 0;
    display->page.pixels[0] = 2;
    renderFrame(*display, true, *frame);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_EQ(frame->at(x, y), 0xAA0000U);  // palette 0's colour 2 is red
    }
}

// Drawing only the rows that changed gives the frame that drawing everything would.
TEST(FrameRenderer, RedrawnRowsMatchAWholeFrame) {
    auto display = std::make_unique<Display>();
    auto part = std::make_unique<Frame>();
    auto whole = std::make_unique<Frame>();
    display->text.at(3, 5) = {'A', 30, 1};
    renderFrame(*display, true, *part);
    display->text.at(7, 80) = {'Z', 12, 6};
    renderRows(*display, false, *part, 2, 3);  // the blink of row 3
    renderRows(*display, false, *part, 6, 7);
    renderFrame(*display, false, *whole);
    EXPECT_TRUE(part->pixels == whole->pixels);

    display->mode = VideoMode::Graphics;
    renderFrame(*display, true, *part);
    display->page.pixels[150 * GraphicsPage::width + 319] = 3;
    renderRows(*display, true, *part, 150, 151);
    renderFrame(*display, true, *whole);
    EXPECT_TRUE(part->pixels == whole->pixels);
}

TEST(FrameRenderer, DrawsTheBorderInTheTextBorderOrThePagesBackground) {
    Display display;
    display.border = 11;
    display.page.backgroundColor = 1;
    EXPECT_EQ(borderRgb(display), textColorRgb(11));
    display.mode = VideoMode::Graphics;
    EXPECT_EQ(borderRgb(display), textColorRgb(1));
}

// The frame sits at 4:3, as large as fits; kept to whole multiples of 400 lines, it takes the
// largest that fits.
TEST(Presentation, PlacesTheFrameAtFourToThree) {
    struct Case {
        int width, height;
        bool wholeMultiples;
        Rect expected;
    };
    const Case cases[] = {
        {1067, 800, false, {0, 0, 1067, 800}},    // the 2× window itself
        {1366, 768, false, {171, 0, 1024, 768}},  // a laptop's screen, filled top to bottom
        {900, 650, false, {16, 0, 867, 650}},     // a resized window grows the picture
        {1920, 1080, false, {240, 0, 1440, 1080}},
        {800, 1000, false, {0, 200, 800, 600}},  // narrow: as wide as the window
        {500, 300, false, {50, 0, 400, 300}},
        {300, 500, false, {0, 137, 300, 225}},
        {1067, 800, true, {0, 0, 1067, 800}},
        {1366, 768, true, {416, 184, 533, 400}},
        {1920, 1080, true, {426, 140, 1067, 800}},  // two lines per line, border around
        {3840, 2160, true, {586, 80, 2667, 2000}},
        {800, 1000, true, {133, 300, 533, 400}},
        {640, 480, true, {53, 40, 533, 400}},
        {500, 300, true, {50, 0, 400, 300}},  // too small for 400 lines: plain 4:3
        {300, 500, true, {0, 137, 300, 225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.wholeMultiples ? " whole" : ""));
        EXPECT_EQ(frameRect(c.width, c.height, c.wholeMultiples), c.expected);
    }
    EXPECT_EQ(startSize(1366, 768), (Rect{0, 0, 921, 691}));
    EXPECT_EQ(startSize(1920, 1080), (Rect{0, 0, 1296, 972}));
    EXPECT_EQ(startSize(1920, 1080, true), (Rect{0, 0, 1067, 800}));
    EXPECT_EQ(startSize(1280, 1024, true), (Rect{0, 0, 1067, 800}));
    EXPECT_EQ(startSize(1024, 768, true), (Rect{0, 0, 533, 400}));
}

// Scaled into a window: at every frame pixel's centre the window shows that pixel (at a whole
// factor with at most a tenth of a neighbour blended in, else mostly it), whole
// lines are repeated, and the border fills the rest.
TEST(Presentation, ScalesSharply) {
    auto frame = std::make_unique<Frame>();
    for (int i = 0; i < frameWidth * frameHeight; ++i) {
        frame->pixels[static_cast<std::size_t>(i)] = textColorRgb((i * 7 + i / frameWidth) % 16);
    }
    for (const auto& [width, height] :
         {std::pair{1067, 800}, {1200, 900}, {700, 500}, {1600, 1200}, {1366, 768}, {900, 650}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Scaler scaler(width, height);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 1);
        scaler.draw(*frame, 0x00AA00, 0, height, pixels.data(), width);
        const Rect& r = scaler.shown();
        // At least half of it on each axis where a factor is not whole.
        const bool whole = r.height % frameHeight == 0 && r.width % frameWidth == 0;
        const int tolerance = whole ? 26 : 192;
        int wrong = 0;
        for (int y = 0; y < frameHeight && r.width >= frameWidth; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                const int wx = r.x + static_cast<int>((x + 0.5) * r.width / frameWidth);
                const int wy = r.y + static_cast<int>((y + 0.5) * r.height / frameHeight);
                const std::uint32_t got = pixels[static_cast<std::size_t>(wy * width + wx)];
                for (const int shift : {0, 8, 16}) {
                    const int d = static_cast<int>((got >> shift) & 255) -
                                  static_cast<int>((frame->at(x, y) >> shift) & 255);
                    wrong += std::abs(d) > tolerance ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        if (r.x > 0 || r.y > 0) {
            EXPECT_EQ(pixels[0], 0x00AA00U);
            EXPECT_EQ(pixels.back(), 0x00AA00U);
        }
        if (r.height % frameHeight == 0) {
            const int k = r.height / frameHeight;
            for (int y = r.y; y < r.y + r.height; y += k) {
                for (int copy = 1; copy < k; ++copy) {
                    ASSERT_TRUE(std::equal(&pixels[static_cast<std::size_t>(y * width)],
                                           &pixels[static_cast<std::size_t>(y * width + width)],
                                           &pixels[static_cast<std::size_t>((y + copy) * width)]));
                }
            }
        }
        // Rows of the frame reach only their own lines of the window (and a blended one).
        const auto [top, bottom] = scaler.windowRows(10, 11);
        EXPECT_LE(top, r.y + 10 * r.height / frameHeight);
        EXPECT_GE(bottom, r.y + 11 * r.height / frameHeight);
        EXPECT_LE(bottom - top, r.height / frameHeight + 2);
    }
}

// Across any size a pixel edge of the frame is at most one window pixel soft: only the window
// column that an edge falls inside is blended. And no frame column is dropped: the window
// column at its centre is mostly its colour.
TEST(Presentation, EdgesAreAtMostOnePixelSoft) {
    auto frame = std::make_unique<Frame>();
    for (int i = 0; i < frameWidth * frameHeight; ++i) {
        frame->pixels[static_cast<std::size_t>(i)] = (i % frameWidth) % 2 == 0 ? 0xFFFFFFU : 0U;
    }
    for (const auto& [width, height] :
         {std::pair{1366, 768}, {900, 650}, {1067, 800}, {1920, 1080}, {1280, 800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Scaler scaler(width, height);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 1);
        scaler.draw(*frame, 0x00AA00, 0, height, pixels.data(), width);
        const Rect& r = scaler.shown();
        const std::uint32_t* row = &pixels[static_cast<std::size_t>((r.y + r.height / 2) * width)];
        for (int i = 0; i < r.width; ++i) {
            const std::uint32_t got = row[r.x + i];
            // An edge j lies inside window column i when i < j * width / 640 < i + 1.
            bool edgeInside = false;
            for (int j = 1; j < frameWidth && !edgeInside; ++j) {
                const long long at = 1LL * j * r.width;
                edgeInside = at > 1LL * i * frameWidth && at < (i + 1LL) * frameWidth;
            }
            if (!edgeInside) {
                ASSERT_TRUE(got == 0xFFFFFFU || got == 0U) << "column " << i;
            }
        }
        for (int x = 0; x < frameWidth; ++x) {
            const int i = static_cast<int>((2LL * x + 1) * r.width / (2LL * frameWidth));
            const bool white = (row[r.x + i] & 255U) >= 128;
            ASSERT_EQ(white, x % 2 == 0) << "frame column " << x;
        }
    }
}

}  // namespace
}  // namespace brivantelo::frame
