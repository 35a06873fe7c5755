#include "terminal/private/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/canvas.h"
#include "console/console.h"
#include "console/cp437.h"
#include "terminal/private/frame_writer.h"
#include "testing/race_page.h"

namespace brivantelo::terminal {
namespace {

// The two poses of a horse sprite, as shape strings.
constexpr const char* poseOne = test::samplePoseOne;
constexpr const char* poseTwo = test::samplePoseTwo;

std::string rowText(const Frame& frame, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c < frame.columns; ++c) {
        cp437::appendUtf8(text, frame.at(row, c).glyph);
    }
    return text;
}

std::string dump(const Frame& frame) {
    std::string text;
    for (int row = 0; row < frame.rows; ++row) {
        text += rowText(frame, row, 0, frame.columns) + "\n";
    }
    return text;
}

// A machine with a program-free console and canvas, for drawing screens by hand.
struct Screen {
    Machine machine;
    Console console{machine};
    Canvas canvas{machine};

    Frame render(int columns = 80, int rows = 25, bool blinkShown = true) const {
        RenderSettings settings;
        settings.columns = columns;
        settings.rows = rows;
        settings.blinkShown = blinkShown;
        return renderDisplay(machine.display, settings);
    }
};

TEST(TextScreen, ShowsEveryCellWithItsPcColoursAndBlinksByTheTimer) {
    Screen screen;
    screen.console.setColor(Yellow, LightRed, Cyan);
    screen.console.clearScreen();
    screen.console.locate(5, 25);
    screen.console.print({cp437::fromUtf8("\x13 $ BRIVANTELO ☺⌂")});
    screen.console.setColor(LightGreen + Blink, Red);
    screen.console.locate(23, 1);
    screen.console.print({"Suono"});

    const Frame shown = screen.render();
    EXPECT_EQ(rowText(shown, 4, 24, 17), "‼ $ BRIVANTELO ☺⌂");
    EXPECT_EQ(shown.at(4, 24).foreground, 14);
    // Background 12 shows as 4, as the PC shows it.
    EXPECT_EQ(shown.at(4, 24).background, 4);
    EXPECT_EQ(shown.at(0, 0).background, 4);
    // Row 25 keeps the black it had: clearScreen leaves it alone.
    EXPECT_EQ(shown.at(24, 0).background, 0);
    EXPECT_EQ(rowText(shown, 22, 0, 5), "Suono");
    EXPECT_EQ(shown.at(22, 0).foreground, 10);

    const Frame hidden = screen.render(80, 25, false);
    EXPECT_EQ(rowText(hidden, 22, 0, 5), "     ");
    EXPECT_EQ(hidden.at(22, 0).background, 4);
    EXPECT_EQ(rowText(hidden, 4, 24, 5), "‼ $ B") << "only blinking text blinks";
}

TEST(TextScreen, FortyColumnsSpreadOverTheWholeWidthWithLinesJoined) {
    Screen screen;
    screen.console.setWidth(40);
    screen.console.locate(3, 1);
    screen.console.print({cp437::fromUtf8("Vince ┌─┐█▌║é")});
    const Frame frame = screen.render();
    EXPECT_EQ(rowText(frame, 2, 0, 26), "V i n c e   ┌───┐ ███ ║ é ");
    EXPECT_EQ(frame.at(2, 79).glyph, U' ');
}

// Where the terminal shows DEC double-width lines, the 40-column screen is drawn in them: each
// character in an even column, as it is, and the terminal draws it over two.
TEST(TextScreen, FortyColumnsInDoubleWidthLinesWhereTheTerminalShowsThem) {
    Screen screen;
    screen.console.setColor(LightGray, Blue, Green);
    screen.console.setWidth(40);
    screen.console.locate(3, 1);
    screen.console.print({cp437::fromUtf8("Vince ┌─┐█▌")});
    for (const auto& [columns, rows, column0] : {std::tuple{80, 25, 0}, {91, 29, 4}}) {
        SCOPED_TRACE(columns);
        RenderSettings settings;
        settings.columns = columns;
        settings.rows = rows;
        settings.doubleWidthLines = true;
        const Frame frame = renderDisplay(screen.machine.display, settings);
        const int row0 = (rows - 25) / 2;
        std::string shown;
        for (int column = column0; column < column0 + 22; column += 2) {
            cp437::appendUtf8(shown, frame.at(row0 + 2, column).glyph);
        }
        EXPECT_EQ(shown, "Vince ┌─┐█▌");
        for (int row = 0; row < rows; ++row) {
            EXPECT_EQ(frame.wideRow(row), row >= row0 && row < row0 + 25) << row;
        }
        // The border's columns pair up as well.
        if (column0 > 0) {
            EXPECT_EQ(frame.at(row0, column0 - 2).background, 2);
            EXPECT_EQ(frame.at(row0, column0).background, 0);
        }
    }
    // The 80-column screen has none.
    screen.console.setWidth(80);
    RenderSettings settings;
    settings.doubleWidthLines = true;
    const Frame frame = renderDisplay(screen.machine.display, settings);
    EXPECT_EQ(std::count(frame.doubleWidth.begin(), frame.doubleWidth.end(), 1), 0);
}

TEST(TextScreen, TheBorderFramesTheScreenInALargerTerminal) {
    Screen screen;
    screen.console.setColor(LightGray, Blue, LightGreen);
    screen.console.clearScreen();
    screen.console.print({"X"});
    const Frame frame = screen.render(90, 29);
    // The screen stands in the middle: rows 2-26, columns 5-84.
    EXPECT_EQ(frame.at(2, 5).glyph, U'X');
    EXPECT_EQ(frame.at(2, 5).background, 1);
    for (const auto& [row, column] : {std::pair{1, 3}, {1, 86}, {27, 3}, {27, 86}, {14, 4}}) {
        EXPECT_EQ(frame.at(row, column).background, 10) << row << "," << column;
    }
    // Outside the frame the terminal keeps its own colours.
    EXPECT_EQ(frame.at(0, 0).background, defaultColor);
    EXPECT_EQ(frame.at(14, 2).background, defaultColor);
}

// A terminal of 24 rows shows rows 1 to 24, and rows 2 to 25 while row 25 shows anything:
// a character that is not a blank, a background that is not black. The same for the
// page's last row of cells.
TEST(TwentyFourRows, ShowTheLastRowWhileItShowsAnything) {
    const struct {
        const char* what;
        std::function<void(Screen&)> draw;
        bool lastRowShown;
    } cases[] = {
        {"nothing on row 25", [](Screen&) {}, false},
        {"a character on row 25",
         [](Screen& s) {
             s.console.locate(25, 70);
             s.console.print({"x"});
         },
         true},
        {"a blank on blue",
         [](Screen& s) {
             s.console.setColor(LightGray, Blue);
             s.console.locate(25, 1);
             s.console.print({" "});
         },
         true},
        {"a code shown as a blank, on black",
         [](Screen& s) {
             s.console.locate(25, 1);
             s.console.print({std::string(1, '\xff')});
         },
         false},
        {"on 40 columns",
         [](Screen& s) {
             s.console.setWidth(40);
             s.console.locate(25, 40);
             s.console.print({"x"});
         },
         true},
        {"the page with nothing on its last row",
         [](Screen& s) {
             s.canvas.enterGraphics();
             s.canvas.setGraphicsColors(10, 0);
             s.canvas.drawLine(0, 191, 319, 191, 1);
         },
         false},
        {"the page with a pixel on its last row",
         [](Screen& s) {
             s.canvas.enterGraphics();
             s.canvas.setPixel(160, 199, 2);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        screen.console.locate(1, 1);
        screen.console.print({"top"});
        screen.console.locate(24, 1);
        screen.console.print({"bottom"});
        c.draw(screen);
        const Frame tall = screen.render(80, 25);
        const Frame frame = screen.render(80, 24);
        ASSERT_EQ(frame.rows, 24);
        const int first = c.lastRowShown ? 1 : 0;
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 80; ++column) {
                ASSERT_EQ(frame.at(row, column), tall.at(row + first, column))
                    << "row " << row << ", column " << column << "\n"
                    << dump(frame);
            }
        }
    }
}

TEST(TwentyFourRows, TheCursorMovesWithTheView) {
    Screen screen;
    screen.console.locate(25, 5);
    screen.console.print({"x"});
    RenderSettings settings;
    settings.rows = 24;
    settings.cursor = true;
    screen.machine.display.cursor = {24, 3};
    Frame frame = renderDisplay(screen.machine.display, settings);
    EXPECT_TRUE(frame.cursorVisible);
    EXPECT_EQ(frame.cursorRow, 22);
    EXPECT_EQ(frame.cursorColumn, 2);
    // On row 1, which is off the top, it does not show.
    screen.machine.display.cursor = {1, 3};
    frame = renderDisplay(screen.machine.display, settings);
    EXPECT_FALSE(frame.cursorVisible);
}

// Pictures drawn one after another, each from the last, are the pictures drawn whole: through
// text and blinks, a row 25 that moves the view, a change of width, of border and of mode,
// the cursor, double-width lines and another terminal size.
TEST(ScreenRendererTest, EachPictureIsThePictureDrawnWhole) {
    Screen screen;
    Console& console = screen.console;
    RenderSettings settings;
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a title", [&] { console.print({"BRIVANTELO"}); }},
        {"a blinking line",
         [&] {
             console.setColor(LightGreen + Blink, Blue);
             console.locate(12, 30);
             console.print({"Premi: F1 F2"});
         }},
        {"the blink's other half", [&] { settings.blinkShown = false; }},
        {"a row changed in the hidden half",
         [&] {
             console.setColor(Yellow, Black);
             console.locate(3, 1);
             console.print({"Suono: si"});
         }},
        {"the blink back", [&] { settings.blinkShown = true; }},
        {"24 rows", [&] { settings.rows = 24; }},
        {"row 25 shows something",
         [&] {
             console.locate(25, 10);
             console.print({"x"});
         }},
        {"a blink with the view moved", [&] { settings.blinkShown = false; }},
        {"row 25 blank again",
         [&] {
             console.setColor(LightGray, Black);
             console.locate(25, 10);
             console.print({" "});
         }},
        {"the cursor",
         [&] {
             settings.cursor = true;
             screen.machine.display.cursor = {5, 7};
         }},
        {"the cursor moves",
         [&] {
             screen.machine.display.cursor = {6, 1};
         }},
        {"the cursor goes", [&] { settings.cursor = false; }},
        {"a border", [&] { screen.machine.display.border = Red; }},
        {"a larger terminal",
         [&] {
             settings.columns = 100;
             settings.rows = 30;
         }},
        {"a replay's status", [&] { settings.replayStatus = U"Replica 1×"; }},
        {"text under the status",
         [&] {
             console.locate(25, 1);
             console.print({"fondo"});
         }},
        {"the status changes", [&] { settings.replayStatus = U"Replica 2× · in pausa"; }},
        {"the status goes", [&] { settings.replayStatus.clear(); }},
        {"40 columns",
         [&] {
             console.setWidth(40);
             console.setColor(White + Blink, Magenta);
             console.print({"Ha vinto"});
         }},
        {"double-width lines", [&] { settings.doubleWidthLines = true; }},
        {"a blink in double-width lines", [&] { settings.blinkShown = true; }},
        {"the page",
         [&] {
             screen.canvas.enterGraphics();
             screen.canvas.drawLine(0, 0, 319, 199, 3);
         }},
        {"the page changes", [&] { screen.canvas.drawLine(0, 199, 319, 0, 2); }},
        {"text again",
         [&] {
             screen.canvas.enterText();
             console.print({"di nuovo"});
         }},
        {"a blink after the page", [&] { settings.blinkShown = !settings.blinkShown; }},
    };
    ScreenRenderer renderer;
    // The rows the renderer says are unchanged need no look from the writer: it sends the
    // same bytes as one that compares every row.
    FrameWriter toldWriter;
    FrameWriter comparingWriter;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const Frame& drawn = renderer.render(screen.machine.display, settings);
        const Frame whole = renderDisplay(screen.machine.display, settings);
        ASSERT_EQ(drawn, whole) << dump(drawn) << "\n" << dump(whole);
        EXPECT_EQ(toldWriter.update(drawn, {}, renderer.changedRows()),
                  comparingWriter.update(whole));
    }
}

// A race course drawn for the test: markers, finish lines, separators, labels, horses.
void drawCourse(Screen& screen, int horseX, const char* pose) {
    test::drawSampleCourse(screen.console, screen.canvas);
    for (int lane = 0; lane < 2; ++lane) {
        test::drawSampleHorse(screen.canvas, static_cast<float>(horseX), lane, pose);
    }
}

TEST(PageCells, AtEightyByTwentyFiveTextReadsAsTextAndLinesStayLines) {
    Screen screen;
    drawCourse(screen, 100, poseOne);
    const Frame frame = screen.render();
    const std::string picture = dump(frame);
    EXPECT_EQ(rowText(frame, 0, 28, 20), "P r o n t i   . . . ") << picture;
    EXPECT_EQ(rowText(frame, 22, 2, 10), "  1 0 0   ") << picture;
    // Text shows in colour 3 (brown) on the page background (light green).
    EXPECT_EQ(frame.at(0, 28).foreground, 6);
    EXPECT_EQ(frame.at(0, 28).background, 10);
    // Markers (x 29 is column 7) are vertical lines in green, down to row 22, but where the
    // lane separators (y 24, 64, 104 and 144) cross them.
    for (int row = 1; row < 22; ++row) {
        if (row % 5 == 3) {
            continue;
        }
        EXPECT_EQ(frame.at(row, 7).glyph, U'│') << "row " << row << "\n" << picture;
        EXPECT_EQ(frame.at(row, 7).foreground, 2);
    }
    // The two finish lines stay apart, in brown.
    EXPECT_EQ(rowText(frame, 10, 78, 2), "││");
    EXPECT_EQ(frame.at(10, 79).foreground, 6);
    // The separator at y 64 (row 9 of cells, top line) crosses the markers.
    EXPECT_EQ(frame.at(8, 20).glyph, U'─') << picture;
    EXPECT_EQ(frame.at(8, 7).glyph, U'┼') << picture;
}

TEST(PageCells, HorsesShowInBothPosesAndMoveEveryStep) {
    auto horseCells = [](int x, const char* pose) {
        Screen screen;
        drawCourse(screen, x, pose);
        const Frame frame = screen.render();
        std::string cells;
        int red = 0;
        for (int column = 0; column < 80; ++column) {
            const TermCell& cell = frame.at(5, column);
            if (cell.foreground == 4 && cell.glyph != U' ') {
                ++red;
                cp437::appendUtf8(cells, cell.glyph);
            } else {
                cells += '.';
            }
        }
        EXPECT_GE(red, 3) << cells;
        return cells;
    };
    const std::string standing = horseCells(100, poseOne);
    const std::string galloping = horseCells(100, poseTwo);
    const std::string moved = horseCells(104, poseTwo);
    EXPECT_NE(standing, galloping);
    EXPECT_NE(galloping, moved);
}

TEST(PageCells, TheFinerGrainsKeepOnePixelLines) {
    Screen screen;
    drawCourse(screen, 100, poseOne);
    for (const auto& [columns, rows, wide] : {std::tuple{160, 100, 2}, {320, 100, 1}}) {
        const PageGrain grain = choosePageGrain(columns, rows);
        ASSERT_EQ(grain.pixelsWide, wide);
        const Frame frame = screen.render(columns, rows);
        const std::string picture = dump(frame);
        // The marker at x 29 shows in every cell row it crosses, in green.
        for (int row = 10; row < 88; ++row) {
            const TermCell& cell = frame.at(row, 29 / wide);
            const bool green = cell.glyph == U' ' ? cell.background == 2 : cell.foreground == 2;
            EXPECT_TRUE(green) << "row " << row << "\n" << picture;
        }
        // The separator at y 64 is the upper half of cell row 32, from x 1 on.
        for (int column = 2; column < grain.columns - 4; ++column) {
            const TermCell& cell = frame.at(32, column);
            const std::u32string topFilled = U"▀█▘▝▜▛▙▟▚▞";
            const bool topGreen = topFilled.find(cell.glyph) != std::u32string::npos
                                      ? cell.foreground == 2
                                      : cell.background == 2;
            EXPECT_TRUE(topGreen) << "column " << column;
        }
    }
}

TEST(PageCells, ALineCutBySpritesShowsItsPieces) {
    Screen screen;
    screen.canvas.enterGraphics();
    screen.canvas.drawLine(29, 1, 29, 40, 1);
    screen.canvas.drawLine(8, 61, 15, 61, 1);
    // Erased where sprites stood: a gap in the middle, then all but the top of a block.
    screen.canvas.setPixel(29, 4, 0);
    screen.canvas.drawLine(29, 12, 29, 15, 0);
    screen.canvas.setPixel(9, 61, 0);
    screen.canvas.setPixel(10, 61, 0);
    const Frame frame = screen.render();
    EXPECT_EQ(frame.at(0, 7).glyph, U'╎') << dump(frame);
    EXPECT_EQ(frame.at(1, 7).glyph, U'╵') << dump(frame);
    EXPECT_EQ(frame.at(2, 7).glyph, U'│') << dump(frame);
    EXPECT_EQ(frame.at(7, 2).glyph, U'╌') << dump(frame);
    EXPECT_EQ(frame.at(7, 3).glyph, U'─') << dump(frame);
}

TEST(TooSmall, SaysWhatSizeIsNeeded) {
    const Frame frame = renderTooSmall(60, 20);
    const std::string picture = dump(frame);
    EXPECT_NE(picture.find("Terminale troppo piccolo"), std::string::npos) << picture;
    EXPECT_NE(picture.find("servono 80 x 24, ora 60 x 20"), std::string::npos) << picture;
    EXPECT_NE(picture.find("q o Esc: esci (q or Esc: quit)"), std::string::npos) << picture;
    // One sign for a size, everywhere.
    EXPECT_EQ(picture.find("×"), std::string::npos) << picture;
}

// Where the page is an image, the cells around it are the page's border as far as the text
// screen reaches, as they are around the text screen.
TEST(PageImage, TheCellsAroundItAreTheBorderAsFarAsTheTextScreen) {
    Screen screen;
    drawCourse(screen, 100, poseOne);
    const struct {
        int columns, rows;
        ImageBox image;
        // The framed area: first and last row and column.
        int top, bottom, left, right;
    } cases[] = {
        {80, 25, {6, 20, 12, 40}, 0, 24, 0, 79},
        {80, 24, {5, 20, 12, 40}, 0, 23, 0, 79},
        {90, 29, {8, 25, 12, 40}, 1, 27, 3, 86},
        // An image larger than the text screen has a frame of its own.
        {200, 60, {5, 20, 50, 160}, 4, 55, 18, 181},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        RenderSettings settings;
        settings.columns = c.columns;
        settings.rows = c.rows;
        settings.image = c.image;
        const Frame frame = renderDisplay(screen.machine.display, settings);
        for (int row = 0; row < c.rows; ++row) {
            for (int column = 0; column < c.columns; ++column) {
                const TermCell& cell = frame.at(row, column);
                const bool inImage = row >= c.image.row && row < c.image.row + c.image.rows &&
                                     column >= c.image.column &&
                                     column < c.image.column + c.image.columns;
                const bool framed =
                    row >= c.top && row <= c.bottom && column >= c.left && column <= c.right;
                ASSERT_EQ(cell.image, inImage) << row << "," << column;
                if (!inImage) {
                    // The page's background, light green, is the border.
                    ASSERT_EQ(cell.background, framed ? 10 : defaultColor) << row << "," << column;
                }
            }
        }
    }
}

// A replay's status stands on the row below the screen's border, or on the border's bottom
// row where there is only that; never over the screen, the page or its image.
TEST(ReplayStatus, StandsBelowTheScreenWhereThereIsRoom) {
    enum class Shown { Text, PageCells, PageImage };
    const struct {
        Shown shown;
        int columns, rows;
        ImageBox image;
        int statusRow;
    } cases[] = {
        {Shown::Text, 80, 24, {}, -1},
        {Shown::Text, 80, 25, {}, -1},
        {Shown::Text, 80, 26, {}, 25},
        {Shown::Text, 80, 27, {}, 26},
        {Shown::Text, 80, 30, {}, 28},
        {Shown::Text, 90, 29, {}, 28},
        {Shown::PageCells, 80, 25, {}, -1},
        {Shown::PageCells, 80, 30, {}, 28},
        // Half blocks take 100 rows.
        {Shown::PageCells, 320, 100, {}, -1},
        {Shown::PageCells, 320, 103, {}, 102},
        {Shown::PageImage, 80, 25, {6, 20, 12, 40}, -1},
        {Shown::PageImage, 90, 29, {8, 25, 12, 40}, 28},
        {Shown::PageImage, 200, 60, {5, 20, 50, 160}, 56},
    };
    const std::u32string status = U"Replica 4× · in pausa · Esc: esci";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.shown)) + " " + std::to_string(c.columns) +
                     "x" + std::to_string(c.rows));
        Screen screen;
        screen.console.setColor(LightGray, Blue, Red);
        screen.console.clearScreen();
        screen.console.locate(25, 1);
        screen.console.print({"ultima riga"});
        if (c.shown != Shown::Text) {
            drawCourse(screen, 100, poseOne);
        }
        RenderSettings settings;
        settings.columns = c.columns;
        settings.rows = c.rows;
        if (c.shown == Shown::PageImage) {
            settings.image = c.image;
        }
        const Frame without = renderDisplay(screen.machine.display, settings);
        settings.replayStatus = status;
        EXPECT_EQ(replayStatusRow(screen.machine.display, settings), c.statusRow);
        const Frame with = renderDisplay(screen.machine.display, settings);
        for (int row = 0; row < c.rows; ++row) {
            if (row != c.statusRow) {
                for (int column = 0; column < c.columns; ++column) {
                    ASSERT_EQ(with.at(row, column), without.at(row, column))
                        << row << "," << column << "\n"
                        << dump(with);
                }
            }
        }
        if (c.statusRow < 0) {
            continue;
        }
        const int start = (c.columns - static_cast<int>(status.size())) / 2;
        EXPECT_EQ(rowText(with, c.statusRow, start, static_cast<int>(status.size())),
                  "Replica 4× · in pausa · Esc: esci");
        for (int column = start; column < start + static_cast<int>(status.size()); ++column) {
            EXPECT_EQ(with.at(c.statusRow, column).foreground, DarkGray);
            EXPECT_EQ(with.at(c.statusRow, column).background, Black);
        }
    }
}

// A status too wide for the terminal loses its last parts whole, or is cut where not even
// its first fits.
TEST(ReplayStatus, IsCutToTheWidthAfterItsLastWholePart) {
    const std::u32string status = U"Replica 2× · in pausa · Spazio: pausa · Esc: esci";
    const struct {
        int columns;
        std::u32string fitted;
    } cases[] = {
        {200, status},
        {static_cast<int>(status.size()), status},
        {static_cast<int>(status.size()) - 1, U"Replica 2× · in pausa · Spazio: pausa"},
        {37, U"Replica 2× · in pausa · Spazio: pausa"},
        {36, U"Replica 2× · in pausa"},
        {23, U"Replica 2× · in pausa"},
        {21, U"Replica 2× · in pausa"},
        {20, U"Replica 2×"},
        {8, U"Replica "},
        {0, U""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitStatus(status, c.columns), c.fitted) << c.columns;
    }
}

}  // namespace
}  // namespace brivantelo::terminal
