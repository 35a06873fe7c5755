#include "terminal/private/terminal_front_end.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "console/canvas.h"
#include "console/console.h"
#include "console/pc_colors.h"
#include "testing/pty.h"
#include "testing/test_environment.h"

namespace brivantelo::terminal {
namespace {

using test::Pty;
using test::TestEnvironment;

// The front end on a pty, with a machine whose page the test draws.
struct Session {
    TestEnvironment environment = test::plainTerminal();
    Pty pty;
    TerminalSession terminal{pty.slave(), pty.slave()};
    TerminalFrontEnd frontEnd{terminal, TerminalOptions{TerminalOptions::Colors::TrueColor}};
    Machine machine;
    Console console{machine};
    Canvas canvas{machine};

    Session() { machine.attach(&frontEnd); }
    ~Session() { machine.attach(nullptr); }

    // The terminal answers the start-up queries (their last is the primary attributes'); the
    // program takes the answers in.
    std::string start(const std::string& answers) {
        std::string sent = pty.outputUntil("\x1b[c");
        pty.answer(answers);
        machine.wait(0.03);
        return sent + pty.output();
    }
    // What the program sends once each of `texts` has come, and whatever follows at once.
    std::string sentWith(std::initializer_list<std::string_view> texts) {
        const std::string sent = pty.outputUntil(texts, [this] { machine.wait(0.01); });
        return sent + pty.output();
    }
    // The course, sent with each of `texts`.
    std::string drawCourse(std::initializer_list<std::string_view> texts) {
        canvas.enterGraphics();
        canvas.setGraphicsColors(10, 0);
        console.clearScreen();
        canvas.drawLine(29, 1, 29, 176, 1);
        canvas.drawLine(1, 64, 320, 64, 1);
        return sentWith(texts);
    }
};

TEST(ColorModes, FollowTheOptionThenColortermThenTerm) {
    using Colors = TerminalOptions::Colors;
    const struct {
        Colors option;
        const char* colorTerm;
        const char* term;
        ColorMode expected;
    } cases[] = {
        {Colors::Auto, "truecolor", "xterm", ColorMode::TrueColor},
        {Colors::Auto, "24bit", nullptr, ColorMode::TrueColor},
        {Colors::Auto, nullptr, "xterm-256color", ColorMode::Palette256},
        {Colors::Auto, "", "screen-256color", ColorMode::Palette256},
        {Colors::Auto, nullptr, "linux", ColorMode::Palette16},
        {Colors::Auto, nullptr, nullptr, ColorMode::Palette16},
        // Terminals that have had 256 colours for years, whatever TERM says.
        {Colors::Auto, nullptr, "xterm", ColorMode::Palette256},
        {Colors::Auto, nullptr, "xterm-color", ColorMode::Palette256},
        {Colors::Auto, nullptr, "screen", ColorMode::Palette256},
        {Colors::Auto, nullptr, "tmux", ColorMode::Palette256},
        {Colors::Auto, nullptr, "putty", ColorMode::Palette256},
        {Colors::Auto, nullptr, "rxvt-unicode", ColorMode::Palette256},
        {Colors::Auto, nullptr, "vt100", ColorMode::Palette16},
        {Colors::Auto, nullptr, "dumb", ColorMode::Palette16},
        {Colors::Palette16, "truecolor", "xterm-256color", ColorMode::Palette16},
        {Colors::TrueColor, nullptr, "linux", ColorMode::TrueColor},
        {Colors::Palette256, "truecolor", nullptr, ColorMode::Palette256},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseColorMode(c.option, c.colorTerm, c.term), c.expected)
            << (c.colorTerm ? c.colorTerm : "-") << " " << (c.term ? c.term : "-");
    }
}

TEST(ImagePlacement, TakesTheLargestWholeScaleAndKeepsTheLastRowFree) {
    const struct {
        int columns, rows, cellWidth, cellHeight;
        int scale, row, column, imageRows, imageColumns;
    } cases[] = {
        {80, 25, 8, 16, 1, 6, 20, 13, 40},
        {80, 26, 8, 16, 2, 0, 0, 25, 80},
        {200, 60, 10, 20, 5, 5, 20, 50, 160},
        {80, 25, 7, 15, 1, 5, 17, 14, 46},
        // A terminal of 24 rows holds the page in 23 of them.
        {80, 24, 8, 16, 1, 5, 20, 13, 40},
        {80, 24, 10, 20, 2, 2, 8, 20, 64},
    };
    for (const auto& c : cases) {
        const auto placement = placeImage(c.columns, c.rows, c.cellWidth, c.cellHeight);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->scale, c.scale);
        EXPECT_EQ(placement->box.row, c.row);
        EXPECT_EQ(placement->box.column, c.column);
        EXPECT_EQ(placement->box.rows, c.imageRows);
        EXPECT_EQ(placement->box.columns, c.imageColumns);
        EXPECT_LE(placement->box.row + placement->box.rows, c.rows - 1);
    }
    EXPECT_FALSE(placeImage(80, 25, 0, 0)) << "no cell size known";
    EXPECT_FALSE(placeImage(80, 25, 2, 4)) << "too few pixels";
}

// However large the terminal says it is, the game draws in no more than a bounded part.
TEST(DrawnArea, IsTheTerminalUpToABound) {
    const struct {
        int columns, rows;
        DrawnArea area;
    } cases[] = {
        {80, 25, {80, 25}},
        {300, 100, {300, 100}},
        {maxDrawnColumns, maxDrawnRows, {maxDrawnColumns, maxDrawnRows}},
        {5000, 5000, {maxDrawnColumns, maxDrawnRows}},
        {65535, 65535, {maxDrawnColumns, maxDrawnRows}},
        {65535, 30, {maxDrawnColumns, 30}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawnArea(c.columns, c.rows), c.area) << c.columns << "x" << c.rows;
    }
}

// Sizes a hostile or broken terminal reports: never a hang, an overflow or a huge image.
TEST(ImagePlacement, BelievesOnlyPlausibleCellSizesAndBoundsTheImage) {
    const struct {
        int columns, rows, cellWidth, cellHeight;
        bool placed;
        int scale;
    } cases[] = {
        {80, 25, 1000, 2000, false, 0},
        {80, 25, 1'000'000, 1'000'000, false, 0},
        {65535, 65535, 64, 128, true, maxImageScale},
        {2'000'000'000, 2'000'000'000, 64, 128, true, maxImageScale},
        {80, 25, 3, 16, false, 0},
        {80, 25, 8, 7, false, 0},
        {80, 25, 65, 16, false, 0},
        {80, 25, 8, 129, false, 0},
    };
    for (const auto& c : cases) {
        const auto placement = placeImage(c.columns, c.rows, c.cellWidth, c.cellHeight);
        ASSERT_EQ(placement.has_value(), c.placed)
            << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
        if (placement) {
            EXPECT_EQ(placement->scale, c.scale);
            EXPECT_LE(std::int64_t{placement->box.columns} * c.cellWidth,
                      std::int64_t{GraphicsPage::width} * maxImageScale + c.cellWidth);
        }
    }
}

// Whether the terminal draws, and how, from the picture it shows and the one to show next:
// shown is a text screen with a blinking letter, drawn in the visible half of the blink.
TEST(TerminalFrontEnd, DrawsWhenThePictureOrItsPlaceChanges) {
    const ImagePlacement here{1, {6, 20, 13, 40}};
    const ImagePlacement there{2, {0, 0, 25, 80}};
    const auto toPage = [&](ShownPicture& s, Display& next) {
        s.display->mode = next.mode = VideoMode::Graphics;
        s.placement = here;
    };
    const struct {
        const char* what;
        std::function<void(ShownPicture&, Display&)> change;
        bool blinkShown;
        std::optional<ImagePlacement> placement;
        PresentPlan expected;
        // The replay's status line for the next picture.
        std::u32string status{};
    } cases[] = {
        {"the same picture", [](ShownPicture&, Display&) {}, true, {}, {}},
        {"the first picture",
         [](ShownPicture& s, Display&) {
             s.display.reset();
             s.repaint = true;
         },
         true,
         {},
         {true, true, false}},
        {"a cell",
         [](ShownPicture&, Display& n) { n.text.at(1, 1).character = 'a'; },
         true,
         {},
         {true, false, false}},
        {"the blink over a blinking letter",
         [](ShownPicture&, Display&) {},
         false,
         {},
         {true, false, false}},
        {"the blink over a blinking blank",
         [](ShownPicture& s, Display& n) {
             s.display->text.at(5, 5).character = n.text.at(5, 5).character = ' ';
         },
         false,
         {},
         {}},
        {"the cursor coming",
         [](ShownPicture&, Display& n) { n.cursorVisible = true; },
         true,
         {},
         {true, false, false}},
        {"the blink over the cursor",
         [](ShownPicture& s, Display& n) {
             s.display->text.at(5, 5).character = n.text.at(5, 5).character = ' ';
             s.display->cursorVisible = n.cursorVisible = true;
         },
         false,
         {},
         {true, false, false}},
        {"the terminal's screen unknown",
         [](ShownPicture& s, Display&) { s.repaint = true; },
         true,
         {},
         {true, true, false}},
        {"the page as an image first",
         [](ShownPicture& s, Display& n) { s.display->mode = n.mode = VideoMode::Graphics; },
         true,
         here,
         {true, true, true}},
        {"the same image", toPage, false, here, {}},
        {"a pixel of the image",
         [&](ShownPicture& s, Display& n) {
             toPage(s, n);
             n.page.pixels[100] = 3;
         },
         true,
         here,
         {true, false, false}},
        {"the image moving", toPage, true, there, {true, true, true}},
        {"the image going",
         [&](ShownPicture& s, Display& n) {
             toPage(s, n);
             n.mode = VideoMode::Text;
         },
         true,
         {},
         {true, true, true}},
        {"the terminal's screen unknown under an image",
         [&](ShownPicture& s, Display& n) {
             toPage(s, n);
             s.repaint = true;
         },
         true,
         here,
         {true, true, true}},
        {"a replay's status coming",
         [](ShownPicture&, Display&) {},
         true,
         {},
         {true, false, false},
         U"Replica 1×"},
        {"the same status",
         [](ShownPicture& s, Display&) { s.status = U"Replica 1×"; },
         true,
         {},
         {},
         U"Replica 1×"},
        {"the status changing",
         [](ShownPicture& s, Display&) { s.status = U"Replica 1×"; },
         true,
         {},
         {true, false, false},
         U"Replica 2×"},
        // Cells around the image change, not the image.
        {"the status going under an image",
         [&](ShownPicture& s, Display& n) {
             toPage(s, n);
             s.status = U"Replica 1×";
         },
         true,
         here,
         {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownPicture shown;
        shown.display.emplace();
        shown.display->text.at(5, 5) = {'x', Yellow + Blink, Blue};
        shown.blinkShown = true;
        shown.repaint = false;
        auto next = std::make_unique<Display>(*shown.display);
        c.change(shown, *next);
        const PresentPlan plan = planPresent(shown, *next, c.blinkShown, c.placement, c.status);
        EXPECT_EQ(plan.draw, c.expected.draw);
        EXPECT_EQ(plan.wholeImage, c.expected.wholeImage);
        EXPECT_EQ(plan.clearImages, c.expected.clearImages);
    }
}

// The start-up queries go out whole to a terminal emulator of its own; inside tmux or GNU
// screen (known by TMUX, STY or TERM) the kitty image query is left out, as they take an APC
// string for the title; the Linux console, which prints APC and DCS strings as text, is
// asked neither about images nor about colours, its capabilities or its name.
TEST(TerminalFrontEnd, TakesTheTerminalAndGivesItBack) {
    const std::string everyQuery =
        "\x1b[?u\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[?2026$p"
        "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1bP+q524742;5463\x1b\\\x1b[>0q\x1b[c";
    const std::string imageQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    const std::string colourQuery = "\x1bP$qm\x1b\\";
    const std::string capabilityQuery = "\x1bP+q524742;5463\x1b\\";
    const std::string nameQuery = "\x1b[>0q";
    const struct {
        const char* what;
        const char* term;
        const char* tmux;
        const char* sty;
        std::vector<std::string> leftOut;
        // The Linux console's sixteen colours are set to the PC's: its own come back.
        const char* paletteBack;
    } cases[] = {
        {"a terminal emulator", "xterm-256color", nullptr, nullptr, {}, ""},
        {"tmux", "tmux-256color", "/tmp/tmux-1000/default,1,0", nullptr, {imageQuery}, ""},
        {"tmux with the outer TERM",
         "xterm-256color",
         "/tmp/tmux-1000/default,1,0",
         nullptr,
         {imageQuery},
         ""},
        {"GNU screen", "screen", nullptr, "1234.pts-0.host", {imageQuery}, ""},
        {"GNU screen by TERM alone", "screen-256color", nullptr, nullptr, {imageQuery}, ""},
        {"the Linux console",
         "linux",
         nullptr,
         nullptr,
         {imageQuery, colourQuery, capabilityQuery, nameQuery},
         "\x1b]R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TestEnvironment plain = test::plainTerminal(c.term);
        const TestEnvironment multiplexer{{"TMUX", c.tmux}, {"STY", c.sty}};
        std::string queries = everyQuery;
        for (const std::string& query : c.leftOut) {
            queries.erase(queries.find(query), query.size());
        }
        Pty pty;
        std::string sent;
        {
            TerminalSession terminal(pty.slave(), pty.slave());
            ASSERT_TRUE(terminal.ok());
            TerminalFrontEnd frontEnd(terminal, TerminalOptions{});
            Machine machine;
            machine.attach(&frontEnd);
            pty.answer("\x1b[?1u\x1b[?62;22c");
            // The kitty keyboard protocol is pushed once the terminal says it has it.
            sent = pty.outputUntil({queries, "\x1b[>1u"}, [&] { machine.wait(0.01); });
            machine.attach(nullptr);
        }
        EXPECT_EQ(sent.rfind("\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h", 0), 0u);
        EXPECT_NE(sent.find(queries), std::string::npos) << testing::PrintToString(sent);
        for (const std::string& query : c.leftOut) {
            EXPECT_EQ(sent.find(query), std::string::npos) << testing::PrintToString(query);
        }
        // ... and popped on the way out.
        const std::string restore = std::string("\x1b[<u") + c.paletteBack +
                                    "\x1b[?2026l\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[0m\x1b[?1049l";
        const std::string restored = pty.outputUntil(restore);
        EXPECT_EQ(restored.find("\x1b[?1049l"), restored.size() - 8)
            << testing::PrintToString(restored);
    }
}

// In sixteen colours the terminal's palette is set to the PC's colours, and the way out
// gives the terminal its own back.
TEST(TerminalFrontEnd, SetsSixteenColoursToThePcsAndGivesThemBack) {
    const TestEnvironment environment = test::plainTerminal();
    Pty pty;
    std::string sent;
    {
        TerminalSession terminal(pty.slave(), pty.slave());
        ASSERT_TRUE(terminal.ok());
        TerminalOptions options;
        options.colors = TerminalOptions::Colors::Palette16;
        TerminalFrontEnd frontEnd(terminal, options);
        Machine machine;
        machine.attach(&frontEnd);
        pty.answer("\x1b[?62;22c");
        sent = pty.outputUntil(paletteSequence(false), [&] { machine.wait(0.01); });
        machine.attach(nullptr);
    }
    EXPECT_NE(sent.find(paletteSequence(false)), std::string::npos);
    // The restore reaches the terminal in its own time.
    EXPECT_NE(pty.outputUntil("\x1b]104\x1b\\").find("\x1b]104\x1b\\"), std::string::npos);
}

// A terminal that keeps a 24-bit colour (its DECRQSS answer) is drawn in 24-bit colour, even
// where TERM alone would have given 256.
TEST(TerminalFrontEnd, TakesDirectColourWhereTheTerminalKeepsIt) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "keeps it" : "does not");
        const TestEnvironment environment = test::plainTerminal("xterm");
        Pty pty;
        TerminalSession terminal(pty.slave(), pty.slave());
        ASSERT_TRUE(terminal.ok());
        TerminalFrontEnd frontEnd(terminal, TerminalOptions{});
        Machine machine;
        Console console(machine);
        machine.attach(&frontEnd);
        pty.answer(keeps ? "\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[?62;22c"
                         : "\x1bP0$r\x1b\\\x1b[?62;22c");
        machine.wait(0.03);
        console.setColor(Brown, Blue);
        console.clearScreen();
        console.print({"brown"});
        const std::string out = pty.outputUntil({"brown", keeps ? "38;2;170;85;0" : "38;5;"}, [&] {
            machine.wait(0.01);
        }) + pty.output();
        EXPECT_EQ(out.find("38;2;170;85;0") != std::string::npos, keeps) << out;
        EXPECT_EQ(out.find("38;5;") != std::string::npos, !keeps) << out;
        machine.attach(nullptr);
    }
}

// The too-small notice is no trap: q or Esc there leave the program (the terminal given back
// by the way out), Ctrl+C and other keys do not.
TEST(TerminalFrontEnd, QOrEscLeaveTheTooSmallNotice) {
    for (const std::string key : {"q", "Q", "\x1b"}) {
        SCOPED_TRACE(key == "\x1b" ? "Esc" : key);
        const TestEnvironment environment = test::plainTerminal();
        Pty pty;
        winsize small{};
        small.ws_col = 70;
        small.ws_row = 20;
        ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &small), 0);
        TerminalSession terminal(pty.slave(), pty.slave());
        ASSERT_TRUE(terminal.ok());
        TerminalFrontEnd frontEnd(terminal, TerminalOptions{});
        Machine machine;
        machine.attach(&frontEnd);
        // Typed once the notice shows.
        std::thread typist([&] {
            pty.outputUntil("q o Esc: esci");
            pty.answer("\x03x" + key, true);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(machine.wait(60), ProgramClosed);
        typist.join();
        // The key ended the wait, not its time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
        EXPECT_TRUE(machine.keyboard.empty());
        machine.attach(nullptr);
    }
}

// A hangup or SIGTERM that comes while the program sleeps ends it at once, at its next step,
// saying how (for its recording and its exit status): at every step from then on, and with
// the terminal still the game's until the way out gives it back.
TEST(TerminalFrontEnd, AHangupOrSigtermEndsTheProgramAtItsNextStep) {
    for (const auto& [number, why] :
         {std::pair{SIGHUP, Stop::HungUp}, {SIGTERM, Stop::Terminated}}) {
        SCOPED_TRACE(number);
        const TestEnvironment environment = test::plainTerminal();
        Pty pty;
        {
            TerminalSession terminal(pty.slave(), pty.slave());
            ASSERT_TRUE(terminal.ok());
            TerminalFrontEnd frontEnd(terminal, TerminalOptions{});
            Machine machine;
            machine.attach(&frontEnd);
            pty.answer("\x1b[?62c");
            machine.wait(0.03);
            std::thread sender([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(getpid(), number);
            });
            const auto start = std::chrono::steady_clock::now();
            try {
                machine.wait(60);
                ADD_FAILURE() << "the wait ended by itself";
            } catch (const ProgramClosed& closed) {
                EXPECT_EQ(closed.why, why);
            }
            sender.join();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_EQ(frontEnd.stoppedBy(), why);
            // A program that goes on after all is stopped at each step.
            EXPECT_THROW(machine.pump(), ProgramClosed);
            EXPECT_EQ(pty.output().find("\x1b[?1049l"), std::string::npos)
                << "the terminal was given back before the way out";
            machine.attach(nullptr);
        }
        // The way out gives it back.
        pty.outputUntil("\x1b[?25h\x1b[0m\x1b[?1049l");
    }
}

// With the sound off nothing is heard, not even the bell.
TEST(TerminalFrontEnd, RingsNoBellWithTheSoundOff) {
    const TestEnvironment environment = test::plainTerminal();
    Pty pty;
    TerminalSession terminal(pty.slave(), pty.slave());
    ASSERT_TRUE(terminal.ok());
    TerminalOptions options;
    options.sound = SoundOutput::Off;
    TerminalFrontEnd frontEnd(terminal, options);
    Machine machine;
    machine.attach(&frontEnd);
    machine.sound.addBeep(0);
    machine.wait(0.03);
    const std::string out = pty.output();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 0);
    machine.attach(nullptr);
}

// Around the page's image the cells are its border (light green here) from the top left
// corner on, as around the text screen: the first cell after the clear is one.
constexpr const char* borderFromTheCorner = "\x1b[2J\x1b[38;2;85;255;85;48;2;85;255;85m ";

TEST(TerminalFrontEnd, ShowsThePageAsSixelsWhenTheTerminalAnswersWithThem) {
    Session session;
    session.start("\x1b[6;16;8t\x1b[?62;4;22c");
    const std::string course =
        session.drawCourse({"\x1b[7;21H\x1bP0;1;0q\"1;1;320;200", borderFromTheCorner});
    // 80 × 8 by 24 × 16 pixels hold the page once; 40 × 13 cells in the middle.
    EXPECT_NE(course.find("\x1b[7;21H\x1bP0;1;0q\"1;1;320;200"), std::string::npos);
    EXPECT_NE(course.find(borderFromTheCorner), std::string::npos) << course.substr(0, 200);
    // A step that changes the top cell row sends the band of its changed cells only: x 100 to
    // 110 are cells 12 and 13 of the image, y 2 the first six-pixel band.
    session.canvas.drawLine(100, 2, 110, 2, 2);
    const std::string step = session.sentWith({"\x1b[7;33H\x1bP0;1;0q\"1;1;16;6#"});
    EXPECT_NE(step.find("\x1b[7;33H\x1bP0;1;0q\"1;1;16;6#"), std::string::npos) << step;
    EXPECT_EQ(step.find("\x1bP", step.find("\x1bP") + 1), std::string::npos);
    EXPECT_LT(step.size(), 2000u);
}

// A terminal that reports cells of absurd sizes is not believed: the page goes out at the
// size the window's pixels give (8 × 16 cells here), never as an image of millions of pixels.
TEST(TerminalFrontEnd, BelievesNoAbsurdCellSize) {
    const struct {
        const char* answers;
        const char* image;
    } cases[] = {
        {"\x1b[6;2000;1000t\x1b[?62;4;22c", "\x1b[7;21H\x1bP0;1;0q\"1;1;320;200"},
        {"\x1b[6;1000000;1000000t\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "s=320,v=200,i=7100,"},
    };
    for (const auto& c : cases) {
        Session session;
        session.start(c.answers);
        const std::string course = session.drawCourse({c.image});
        EXPECT_NE(course.find(c.image), std::string::npos) << c.answers;
        EXPECT_LT(course.size(), 200'000u) << c.answers;
    }
}

TEST(TerminalFrontEnd, PrefersKittyImagesWhereTheTerminalHasThem) {
    Session session;
    session.start("\x1b[?1u\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?2026;2$y\x1b[?62;4c");
    const std::string course = session.drawCourse(
        {"\x1b[7;21H\x1b_Ga=d,d=I,q=2,i=7100\x1b\\", borderFromTheCorner, "\x1b[?2026l"});
    // The page goes whole, compressed, at the image's corner.
    EXPECT_NE(course.find("\x1b[7;21H\x1b_Ga=d,d=I,q=2,i=7100\x1b\\"
                          "\x1b_Ga=T,f=24,o=z,q=2,C=1,s=320,v=200,i=7100,"),
              std::string::npos);
    EXPECT_EQ(course.find("\x1bP"), std::string::npos);
    EXPECT_NE(course.find(borderFromTheCorner), std::string::npos) << course.substr(0, 200);
    // Synchronized output wraps the frame.
    EXPECT_EQ(course.rfind("\x1b[?2026h", 0), 0u) << course.substr(0, 40);
    // A step sends the tiles it touched over it: x 100 to 110 are in the tile of cells 12
    // and 13, the seventh of the top row.
    session.canvas.drawLine(100, 2, 110, 2, 2);
    const std::string step =
        session.sentWith({"\x1b[7;33H\x1b_Ga=d,d=I,q=2,i=7107\x1b\\", "\x1b[?2026l"});
    EXPECT_NE(step.find("\x1b[7;33H\x1b_Ga=d,d=I,q=2,i=7107\x1b\\"
                        "\x1b_Ga=T,f=24,o=z,q=2,C=1,s=16,v=16,i=7107,z=1,"),
              std::string::npos)
        << step;
    EXPECT_EQ(step.find("a=T", step.find("a=T") + 1), std::string::npos);
    // Nothing changed, nothing sent.
    session.machine.wait(0.03);
    EXPECT_EQ(session.pty.output(), "");
}

// The 40-column screens go out in DEC double-width lines where the terminal's name (its
// XTVERSION answer) says it shows them, and letter-spaced elsewhere.
TEST(TerminalFrontEnd, DrawsFortyColumnsInDoubleWidthLinesWhereTheTerminalShowsThem) {
    const struct {
        const char* answers;
        bool doubleWidth;
    } cases[] = {
        {"\x1bP>|XTerm(379)\x1b\\\x1b[?64;4c", true},
        {"\x1bP>|tmux 3.3a\x1b\\\x1b[?62;22c", false},
        {"\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c", false},
        {"\x1b[?62;22c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers + 1);
        Session session;
        const std::string start = session.start(c.answers);
        EXPECT_NE(start.find("\x1b[>0q\x1b[c"), std::string::npos);
        session.console.setWidth(40);
        session.console.locate(13, 11);
        session.console.print({"Ha vinto"});
        const std::string out = session.sentWith({c.doubleWidth ? "Ha vinto" : "H a   v i n t o"});
        EXPECT_EQ(out.find("\x1b[1H\x1b#6") != std::string::npos, c.doubleWidth) << out;
        EXPECT_EQ(out.find("Ha vinto") != std::string::npos, c.doubleWidth) << out;
        EXPECT_EQ(out.find("H a   v i n t o") != std::string::npos, !c.doubleWidth) << out;
        // Back to 80 columns, the lines are single again.
        session.console.setWidth(80);
        if (c.doubleWidth) {
            EXPECT_NE(session.sentWith({"\x1b[1H\x1b#5"}).find("\x1b[1H\x1b#5"), std::string::npos);
        } else {
            session.machine.wait(0.03);
            EXPECT_EQ(session.pty.output().find("\x1b[1H\x1b#5"), std::string::npos);
        }
    }
}

TEST(TerminalFrontEnd, DrawsThePageInCellsWithoutImages) {
    Session session;
    session.start("\x1b[?62;22c");
    const std::string course = session.drawCourse({"┼"});
    EXPECT_EQ(course.find("\x1bP"), std::string::npos);
    EXPECT_EQ(course.find("\x1b_G"), std::string::npos);
    EXPECT_NE(course.find("┼"), std::string::npos);
}

TEST(TerminalFrontEnd, FeedsKeysInAndRingsTheBellForEveryBeep) {
    Session session;
    session.start("\x1b[?62c");
    session.machine.trapBreak();
    session.pty.answer("\x1bOPè\x03");
    session.machine.wait(0.03);
    EXPECT_EQ(session.machine.keyboard.take(), std::string("\0;", 2));
    EXPECT_EQ(session.machine.keyboard.take(), "\x8a");
    EXPECT_EQ(session.machine.sound.beeps().size(), 1u);
    const std::string out = session.sentWith({"\a"});
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1) << out;
}

// The worst moment for a key: it is already in the terminal's input when the program, which
// found no key a moment ago, goes to sleep waiting for one. The front end reads it on the
// way in and must hand it over then rather than after the sleep.
TEST(TerminalFrontEnd, AKeyReadJustBeforeTheSleepEndsTheWaitAtOnce) {
    Session session;
    session.start("\x1b[?62c");
    ASSERT_TRUE(session.machine.keyboard.empty());
    session.pty.answer("x");
    pollfd ready{session.pty.slave(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    const double before = session.machine.clock.elapsedSeconds();
    session.machine.idle(30);
    EXPECT_EQ(session.machine.keyboard.take(), "x");
    // Far less than the 30 s asked for: the wait ended with the key, not with its time.
    EXPECT_LT(session.machine.clock.elapsedSeconds() - before, 10);
}

// A program that only polls, over a blinking letter: the front end sleeps through its polls,
// shows every half of the blink meanwhile, and the program still polls at every tick of the
// time slept through, until the key comes.
TEST(TerminalFrontEnd, WhileTheProgramOnlyPollsTheBlinkGoesOnUntilAKey) {
    Session session;
    session.start("\x1b[?62c");
    session.console.setColor(Yellow + Blink, Blue);
    session.console.locate(5, 5);
    session.console.print({"x"});
    session.machine.wait(0.03);
    session.pty.output();

    std::atomic<int> halvesShown = 0;
    std::thread terminal([&] {
        // Each half of the blink puts the letter's cell anew; after four the key comes.
        std::string shown;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (halvesShown < 4 && std::chrono::steady_clock::now() < limit) {
            shown += session.pty.output();
            int halves = 0;
            for (auto at = shown.find("\x1b[5;5H"); at != std::string::npos;
                 at = shown.find("\x1b[5;5H", at + 1)) {
                ++halves;
            }
            halvesShown = halves;
        }
        session.pty.answer("y", true);
    });
    const double start = session.machine.clock.elapsedSeconds();
    int polls = 0;
    while (session.machine.keyboard.empty()) {
        session.machine.idle();
        ++polls;
    }
    terminal.join();
    EXPECT_GE(halvesShown, 4);
    EXPECT_EQ(session.machine.keyboard.take(), "y");
    const double ticks = (session.machine.clock.elapsedSeconds() - start) * ticksPerSecond;
    EXPECT_NEAR(polls, ticks, 2);
}

}  // namespace
}  // namespace brivantelo::terminal

namespace brivantelo::terminal {
namespace {

// The mark of frame `number` on its first row: ten times one letter.
std::string frameMark(int number) {
    return std::string(10, static_cast<char>('a' + number));
}

// Frame `number`: its mark on the first row, and every other cell in colours that change
// from frame to frame, so that each frame is far larger than a terminal's buffer.
void drawLargeFrame(Console& console, int number) {
    console.setColor(White, Black);
    console.locate(1, 1);
    console.print({frameMark(number)});
    for (int row = 2; row <= 24; ++row) {
        console.locate(row, 1);
        for (int column = 1; column <= 80; ++column) {
            console.setColor(static_cast<PcColor>((row + column + number) % 15 + 1),
                             static_cast<PcColor>((row * column + number) % 8));
            console.print({std::string(1, static_cast<char>('A' + (column + number) % 26))});
        }
    }
}

// A terminal that takes nothing for a while (a slow or stuck link): the game keeps its time
// rather than waiting on writes, and once the terminal reads again it is sent the newest
// frame, not every frame it missed.
TEST(TerminalFrontEnd, ASlowTerminalNeverHoldsTheGameUpAndGetsTheNewestFrame) {
    Session session;
    session.start("\x1b[?62c");
    session.pty.stall(true);
    constexpr int frames = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int number = 1; number <= frames; ++number) {
        drawLargeFrame(session.console, number);
        session.machine.wait(0.05);
    }
    const double taken =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A game held up by the terminal would not get through the loop while it stalls; the
    // bound leaves room for a busy machine.
    EXPECT_LT(taken, frames * 0.05 + 10.0) << "the game waited for the terminal";

    std::string frameSent;
    {
        Machine machine;
        Console console{machine};
        drawLargeFrame(console, 1);
        FrameWriter writer;
        frameSent = writer.update(renderDisplay(machine.display, RenderSettings{}));
    }
    session.pty.stall(false);
    session.machine.wait(0.5);
    const std::string out = session.sentWith({frameMark(frames)});
    EXPECT_LT(out.size(), 4 * frameSent.size()) << "frames the terminal missed were sent";
    EXPECT_NE(out.find(frameMark(frames)), std::string::npos) << "the newest frame was not sent";
    EXPECT_EQ(out.find(frameMark(frames - 1)), std::string::npos);
}

}  // namespace
}  // namespace brivantelo::terminal
