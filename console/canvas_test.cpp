#include "console/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/glyphs.h"

namespace brivantelo {
namespace {

struct Page : testing::Test {
    Machine machine;
    Console console{machine};
    Canvas canvas{machine};

    void SetUp() override { canvas.enterGraphics(); }
    int pixel(int x, int y) const { return machine.display.page.pixel(x, y); }
    int inkedPixels() const {
        int count = 0;
        for (const auto p : machine.display.page.pixels) {
            count += p != 0;
        }
        return count;
    }
};

// The two horse poses as they must come out: X a drawn pixel, O the reference point, which
// is drawn too; columns are x - 10 to x + 3.
constexpr const char* pose1[] = {
    "..........O...", "..........XXXX", ".XX..XXXX.XXXX", ".X.XXXX.XXX...",
    "...X....X.....", "..XX....X.....", "..X.....XX....", "..X......X....",
};
constexpr const char* pose2[] = {
    "..........O...", "XXX..XXXX.XXXX", "...XXXX.XXXXXX", "..X.....X.....",
    "..X.....X.....", ".X.......X....", ".XX....XXX....",
};

TEST_F(Page, DrawsBothHorsePosesPixelForPixel) {
    const struct {
        const char* shape;
        const char* const* picture;
        int rows;
    } poses[] = {
        {"dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld", pose1, 8},
        {"dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl", pose2, 7},
    };
    for (const auto& pose : poses) {
        console.clearScreen();
        const int x = 50;
        const int y = 40;
        canvas.setPixel(x, y, 1);
        canvas.drawShape(std::string("c2") + pose.shape);
        int expectedPixels = 0;
        for (int dy = 0; dy < 9; ++dy) {
            for (int dx = -10; dx <= 3; ++dx) {
                const char mark = dy < pose.rows ? pose.picture[dy][dx + 10] : '.';
                expectedPixels += mark != '.';
                EXPECT_EQ(pixel(x + dx, y + dy), mark == '.' ? 0 : 2)
                    << pose.shape << " at dx " << dx << ", dy " << dy;
            }
        }
        EXPECT_EQ(expectedPixels, 33);
        EXPECT_EQ(inkedPixels(), 33) << pose.shape;
    }
}

TEST_F(Page, ShapeCommandsTakeEitherCaseMissingCountsAndBlindMoves) {
    canvas.setPixel(10, 10, 3);
    canvas.drawShape("C1R2bD2l");  // a blind move, then one pixel left from (12, 12)
    EXPECT_EQ(pixel(10, 10), 1);
    EXPECT_EQ(pixel(12, 10), 1);
    EXPECT_EQ(pixel(12, 11), 0);
    EXPECT_EQ(pixel(12, 12), 1);
    EXPECT_EQ(pixel(11, 12), 1);
    EXPECT_EQ(inkedPixels(), 5);
    canvas.drawShape("u");  // a new string starts in colour 3
    EXPECT_EQ(pixel(11, 11), 3);
}

// A plain reading of the shape language, one move and one pixel at a time, with the cursor
// held within 2^30 of the origin as the canvas holds it.
void plainShape(GraphicsPage& page, std::string_view commands) {
    constexpr long bound = 1L << 30;
    int color = 3;
    bool blind = false;
    std::size_t i = 0;
    const auto count = [&]() -> std::optional<long> {
        while (i < commands.size() && commands[i] == ' ') {
            ++i;
        }
        if (i >= commands.size() || !std::isdigit(static_cast<unsigned char>(commands[i]))) {
            return std::nullopt;
        }
        long value = 0;
        while (i < commands.size() && std::isdigit(static_cast<unsigned char>(commands[i]))) {
            value = std::min(value * 10 + (commands[i++] - '0'), 1'000'000L);
        }
        return value;
    };
    while (i < commands.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(commands[i++])));
        const std::string_view moves = "udlrefgh";
        const int dxs[] = {0, 0, -1, 1, 1, 1, -1, -1};
        const int dys[] = {-1, 1, 0, 0, -1, 1, 1, -1};
        if (c == 'b') {
            blind = true;
            continue;
        }
        if (c == 'c') {
            color = static_cast<int>(count().value_or(color)) & 3;
            continue;
        }
        const std::size_t move = moves.find(c);
        if (move == std::string_view::npos) {
            continue;
        }
        const long n = count().value_or(1);
        for (long k = 0; !blind && k <= n; ++k) {
            const long x = page.cursorX + dxs[move] * k;
            const long y = page.cursorY + dys[move] * k;
            if (x >= 0 && x < GraphicsPage::width && y >= 0 && y < GraphicsPage::height) {
                page.plot(static_cast<int>(x), static_cast<int>(y), color);
            }
        }
        page.cursorX = static_cast<int>(std::clamp(page.cursorX + dxs[move] * n, -bound, bound));
        page.cursorY = static_cast<int>(std::clamp(page.cursorY + dys[move] * n, -bound, bound));
        blind = false;
    }
}

// The canvas draws what a plain reading of the shape language draws, for any string, from
// any cursor: sprites and odd strings, short shapes and long ones, parsed or drawn from text
// again and again through more strings than it keeps parsed.
TEST(ShapeParsing, DrawsWhatAPlainReadingOfTheStringDraws) {
    const std::vector<std::string> shapes = {
        std::string("c2") + "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld",
        std::string("c0") + "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl",
        "bc1u4r4",           // the blind move waits past a colour change
        "c",                 // a colour without a number keeps the colour
        "C6r3 d 3",          // colour 6 is 2; blanks before a count
        "e2f2g2h2",          // diagonals
        "x9r2;bb2l",         // unknown commands, a doubled B
        "r2c1l2c2r1c3u1l1",  // pixels painted again in other colours
        "c1r60d9l60",        // kept as pixels, but wider than a sprite
        "r999999l999999u3",
        "c1r3000d3000l2999",  // too long to be kept as pixels
        "b",
        "",
        "cr",
    };
    const std::pair<int, int> starts[] = {{20, 30},   {318, 198},         {-5, 100},
                                          {10, 25},   {160, -3000},       {(1 << 30) - 2, 5},
                                          {309, 192}, {3, -(1 << 30) + 1}};
    Machine byCanvas;
    Canvas canvas(byCanvas);
    canvas.enterGraphics();
    GraphicsPage plain = byCanvas.display.page;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [x, y] : starts) {
            for (const std::string& shape : shapes) {
                for (const bool parsedFirst : {false, true}) {
                    GraphicsPage& page = byCanvas.display.page;
                    // Text under the shapes, to be painted over or left intact.
                    for (int column = 1; column <= 6; ++column) {
                        page.printCharacter(4, column, 'H');
                        plain.printCharacter(4, column, 'H');
                    }
                    page.cursorX = plain.cursorX = x;
                    page.cursorY = plain.cursorY = y;
                    if (parsedFirst) {
                        canvas.drawShape(parseShape(shape));
                    } else {
                        canvas.drawShape(shape);
                    }
                    plainShape(plain, shape);
                    ASSERT_EQ(page.cursorX, plain.cursorX) << shape << " from " << x << "," << y;
                    ASSERT_EQ(page.cursorY, plain.cursorY) << shape << " from " << x << "," << y;
                    ASSERT_EQ(page.pixels, plain.pixels) << shape << " from " << x << "," << y;
                    ASSERT_EQ(page.intactText, plain.intactText) << shape;
                }
            }
        }
    }
}

// Bresenham's line walked pixel by pixel, every pixel through the page's own bounds check.
void plainLine(GraphicsPage& page, int x1, int y1, int x2, int y2, int color) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    int error = dx + dy;
    for (;;) {
        page.plot(x1, y1, color);
        if (x1 == x2 && y1 == y2) {
            return;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += x1 < x2 ? 1 : -1;
        }
        if (twice <= dx) {
            error += dx;
            y1 += y1 < y2 ? 1 : -1;
        }
    }
}

// The canvas paints what that walk paints, for lines level, upright and slanted, either way
// round, along the edges, partly or wholly off the page, over text that stays intact where
// a line leaves its pixels as they were.
TEST(Lines, PaintWhatBresenhamsWalkPaints) {
    const struct {
        int x1, y1, x2, y2, color;
    } lines[] = {
        {1, 24, 320, 24, 1},    {320, 30, 1, 30, 2},     {318, 1, 318, 176, 3},
        {5, 199, 5, -40, 1},    {-3, 10, -3, 50, 2},     {10, 200, 60, 200, 3},
        {319, -5, 319, 400, 2}, {-100, 0, 500, 0, 1},    {0, 0, 0, 199, 3},
        {7, 7, 7, 7, 3},        {-50, -50, 250, 250, 2}, {300, 10, 20, 150, 1},
        {0, 199, 319, 0, 3},    {400, 100, 400, 100, 2}, {12, 60, 12, 20, 0},
    };
    Machine machine;
    Canvas canvas(machine);
    canvas.enterGraphics();
    GraphicsPage& page = machine.display.page;
    for (int row = 1; row <= GraphicsPage::textRows; ++row) {
        for (int column = 1; column <= GraphicsPage::textColumns; ++column) {
            page.printCharacter(row, column, static_cast<std::uint8_t>('A' + (row + column) % 26));
        }
    }
    GraphicsPage plain = page;
    for (const auto& l : lines) {
        canvas.drawLine(static_cast<float>(l.x1), static_cast<float>(l.y1),
                        static_cast<float>(l.x2), static_cast<float>(l.y2), l.color);
        plainLine(plain, l.x1, l.y1, l.x2, l.y2, l.color);
        ASSERT_EQ(page.pixels, plain.pixels)
            << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
        ASSERT_EQ(page.intactText, plain.intactText) << l.x1 << "," << l.y1;
        ASSERT_EQ(page.cursorX, l.x2);
        ASSERT_EQ(page.cursorY, l.y2);
    }
}

TEST_F(Page, LinesIncludeBothEndsAndDropPixelsOffThePage) {
    canvas.drawLine(1, 24, 320, 24, 1);
    EXPECT_EQ(pixel(0, 24), 0);
    EXPECT_EQ(pixel(1, 24), 1);
    EXPECT_EQ(pixel(319, 24), 1);
    EXPECT_EQ(inkedPixels(), 319);
    canvas.drawLine(318, 1, 318, 176);
    EXPECT_EQ(pixel(318, 1), 3);
    EXPECT_EQ(pixel(318, 176), 3);
    EXPECT_EQ(pixel(318, 177), 0);
    canvas.drawLine(-50, -50, 250, 250, 2);
    canvas.setPixel(-1, 250, 2);
    EXPECT_EQ(pixel(0, 0), 2);
    EXPECT_EQ(pixel(199, 199), 2);
}

TEST_F(Page, RoundsRealCoordinatesHalvesToEven) {
    canvas.setPixel(2.5f, 0.5f, 1);
    canvas.setPixel(3.5f, 1.5f, 2);
    canvas.setPixel(27.49f, 9.51f, 3);
    EXPECT_EQ(pixel(2, 0), 1);
    EXPECT_EQ(pixel(4, 2), 2);
    EXPECT_EQ(pixel(27, 10), 3);
    EXPECT_EQ(inkedPixels(), 3);
}

TEST_F(Page, TextPaintsWholeCellsInColourThreeAndStaysIntactUntilPaintedOver) {
    canvas.setGraphicsColors(10, 0);
    canvas.drawLine(0, 3, 30, 3, 1);
    console.locate(1, 2);
    console.print({"A"});
    const auto& glyph = glyphs::font8x8()['A'];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(8 + x, y), (glyph[y] & (0x80 >> x)) ? 3 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(7, 3), 1);
    EXPECT_EQ(pixel(16, 3), 1);
    const GraphicsPage& page = machine.display.page;
    EXPECT_EQ(page.intactCharacter(1, 2), 'A');
    EXPECT_EQ(page.intactCharacter(1, 1), std::nullopt);
    canvas.setPixel(8, 0, 0);  // already colour 0: the picture is unchanged
    EXPECT_EQ(page.intactCharacter(1, 2), 'A');
    canvas.setPixel(9, 0, 2);
    EXPECT_EQ(page.intactCharacter(1, 2), std::nullopt);
    EXPECT_EQ(page.rgbOf(0), textColorRgb(10));
    EXPECT_EQ(page.rgbOf(2), 0xAA0000u);

    console.clearScreen();
    EXPECT_EQ(inkedPixels(), 0);
    EXPECT_EQ(machine.display.cursor.row, 1);
}

// A line end on row 24 moves rows 2 to 24 up by a cell row, pixels and intact text alike;
// row 24 comes in blank and row 25 stays.
TEST_F(Page, ALineEndOnRow24ScrollsThePixelsAndTheirTextUp) {
    console.locate(2, 3);
    console.print({"B"});
    console.locate(24, 1);
    console.print({"Z"});
    canvas.drawLine(0, 20, 319, 20, 2);  // across row 3
    canvas.setPixel(5, 196, 1);          // in row 25
    console.locate(25, 40);
    console.print({"Y"});
    console.locate(24, 5);
    console.println({});

    const GraphicsPage& page = machine.display.page;
    EXPECT_EQ(page.intactCharacter(1, 3), 'B');
    EXPECT_EQ(page.intactCharacter(2, 3), std::nullopt);
    EXPECT_EQ(page.intactCharacter(23, 1), 'Z');
    EXPECT_EQ(page.intactCharacter(24, 1), std::nullopt);
    EXPECT_EQ(page.intactCharacter(25, 40), 'Y');
    for (int x = 0; x < GraphicsPage::width; ++x) {
        EXPECT_EQ(pixel(x, 12), 2) << x;
        EXPECT_EQ(pixel(x, 20), 0) << x;
    }
    for (int y = 184; y < 192; ++y) {
        for (int x = 0; x < GraphicsPage::width; ++x) {
            ASSERT_EQ(pixel(x, y), 0) << x << ", " << y;
        }
    }
    EXPECT_EQ(pixel(5, 196), 1);
    EXPECT_EQ(machine.display.cursor.row, 24);
    EXPECT_EQ(machine.display.cursor.column, 1);
}

TEST_F(Page, TextOnThePageUsesFortyColumnsAndEnterTextGivesAClearedScreen) {
    console.locate(23, 34);
    console.println({900});
    EXPECT_EQ(machine.display.page.intactCharacter(23, 35), '9');
    EXPECT_EQ(machine.display.page.intactCharacter(23, 38), ' ');
    EXPECT_EQ(machine.display.cursor.row, 24);

    canvas.enterText();
    EXPECT_EQ(machine.display.mode, VideoMode::Text);
    EXPECT_EQ(machine.display.text.width, 40);
    EXPECT_EQ(machine.display.text.at(13, 20), TextCell{});
}

}  // namespace
}  // namespace brivantelo
