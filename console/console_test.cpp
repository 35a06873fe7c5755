/*
 * Checks the text console by its effects on a machine without a front end: the display's cells,
 * colours and cursor, the keys still to be read and the beeps sounded. Printing, colour and key
 * reading calls return at once, so those tests call a Console directly. Code that waits for a
 * player runs as a program under a GameDriver: the test types keys, lets the program run to its
 * next wait or its end, then inspects the screen and the collected answers. Text on screen is
 * compared as UTF-8, while answers and key texts stay code page 437 codes.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/canvas.h"
#include "console/cp437.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"

namespace brivantelo {
namespace {

// A machine with no front end: waits pass at once, nothing is shown.
struct Screen : testing::Test {
    // Must stay declared before console, whose initialiser uses it; members are initialised in
    // declaration order.
    Machine machine;
    Console console{machine};

    // Reads from column 1 to the current width, so after setWidth(40) the row has 40 characters. A
    // cell whose glyph is not ASCII adds two or three bytes to the result.
    std::string row(int r) const {
        std::string codes;
        for (int c = 1; c <= machine.display.text.width; ++c) {
            codes += static_cast<char>(machine.display.text.at(r, c).character);
        }
        return cp437::toUtf8(codes);
    }
    // Cuts by bytes: c - 1 is the right offset only while the cells before column c show ASCII
    // glyphs, and length counts columns only under the same condition.
    std::string text(int r, int c, int length) const { return row(r).substr(c - 1, length); }
    const TextCell& cell(int r, int c) const { return machine.display.text.at(r, c); }
    Cursor cursor() const { return machine.display.cursor; }
};

TEST_F(Screen, PrintsAtTheCursorInTheCurrentColours) {
    console.setColor(Yellow, Blue, Cyan);
    console.locate(7, 22);
    // A number prints with a blank before it for the sign and one after it: 5 letters, 2 blanks, "
    // 5 " and "x" make 11 columns, which takes the cursor from 22 to 33.
    console.print({"LISTA", Spc{2}, 5, "x"});
    EXPECT_EQ(text(7, 22, 11), "LISTA   5 x");
    EXPECT_EQ(cell(7, 22).foreground, 14);
    EXPECT_EQ(cell(7, 22).background, 1);
    EXPECT_EQ(machine.display.border, 3);
    EXPECT_EQ(cursor().row, 7);
    EXPECT_EQ(cursor().column, 33);

    // Omitted arguments stay as they are.
    console.setColor(std::nullopt, LightBlue);
    console.locate(std::nullopt, 3);
    EXPECT_EQ(machine.display.foreground, 14);
    EXPECT_EQ(machine.display.background, 9);
    EXPECT_EQ(cursor().row, 7);
    EXPECT_EQ(cursor().column, 3);
}

TEST_F(Screen, ShowsBlinkingForegroundsAndDarkBackgrounds) {
    // Yellow + Blink is 14 + 16 = 30 and LightRed is 12. The cell keeps both, and shownColors
    // masks them to 30 & 15 = 14 and 12 & 7 = 4.
    console.setColor(Yellow + Blink, LightRed);
    console.print({"!"});
    const ShownColors shown = shownColors(cell(1, 1));
    EXPECT_EQ(shown.foreground, 14);
    EXPECT_EQ(shown.background, 4);
    EXPECT_TRUE(shown.blinking);
    EXPECT_EQ(cell(1, 1).foreground, 30);  // kept as set
}

TEST_F(Screen, TextThatDoesNotFitStartsOnTheNextRowUnlessInColumnOne) {
    // Columns 75 to 80 have room for six characters and the text has eight, so it moves to row 4
    // whole instead of being split.
    console.locate(3, 75);
    console.print({"abcdefgh"});
    EXPECT_EQ(text(3, 75, 6), "      ");
    EXPECT_EQ(text(4, 1, 8), "abcdefgh");

    // From column 1 a longer text wraps at the right edge.
    console.locate(10, 1);
    // These 88 characters fill the 80 columns of row 10 and eight of row 11; the line end then
    // leaves the cursor on row 12.
    console.println({std::string(85, 'x') + "END"});
    EXPECT_EQ(row(10), std::string(80, 'x'));
    EXPECT_EQ(text(11, 1, 8), "xxxxxEND");
    EXPECT_EQ(cursor().row, 12);
}

TEST_F(Screen, AFullRowWithItsLineEndLeavesNoEmptyRow) {
    console.setWidth(40);
    console.locate(5, 1);
    // The fortieth character leaves the cursor waiting at column 41. The line end uses up that
    // wait and goes to row 6; moving on at the last column and again for the line end would give
    // row 7.
    console.println({std::string(40, '=')});
    EXPECT_EQ(cursor().row, 6);
    EXPECT_EQ(cursor().column, 1);

    console.locate(8, 39);
    console.print({"ab"});
    EXPECT_EQ(cursor().column, 41);  // waiting after the last column
    console.print({"c"});
    EXPECT_EQ(text(9, 1, 1), "c");
}

TEST_F(Screen, ALineEndOnRow24ScrollsRowsOneTo24AndNeverRow25) {
    console.setColor(LightGray, Black);
    console.locate(25, 1);
    console.print({"bottom"});
    console.locate(1, 1);
    console.print({"top"});
    console.locate(2, 1);
    console.print({"second"});
    console.setColor(Yellow, Blue);
    console.locate(24, 1);
    // The line end scrolls rows 1 to 24 up by one: "top" is lost, "second" reaches row 1 and
    // "last" row 23. Row 25 was printed first and must come through untouched.
    console.println({"last"});
    EXPECT_EQ(text(1, 1, 6), "second");
    EXPECT_EQ(text(23, 1, 4), "last");
    EXPECT_EQ(text(24, 1, 4), "    ");
    EXPECT_EQ(cell(24, 80).background, 1);  // the new row is in the current background
    EXPECT_EQ(text(25, 1, 6), "bottom");
    EXPECT_EQ(cursor().row, 24);
}

TEST_F(Screen, ClearScreenKeepsRow25AndSetWidthClearsAll) {
    console.locate(25, 1);
    console.print({"row25"});
    console.setColor(LightGreen, Brown);
    // Rows 1 to 24 take the current background, 6. Row 25 keeps its text and the black it was
    // printed on, before the colours were changed.
    console.clearScreen();
    EXPECT_EQ(cell(1, 1).background, 6);
    EXPECT_EQ(cell(24, 80).background, 6);
    EXPECT_EQ(text(25, 1, 5), "row25");
    EXPECT_EQ(cell(25, 1).background, 0);
    EXPECT_EQ(cursor().row, 1);
    EXPECT_EQ(cursor().column, 1);

    // A width change, unlike clearScreen, blanks row 25 too, and leaves cells on black although
    // Brown was the background set last.
    console.setWidth(40);
    EXPECT_EQ(machine.display.text.width, 40);
    EXPECT_EQ(text(25, 1, 5), "     ");
    EXPECT_EQ(cell(12, 40).background, 0);
}

TEST_F(Screen, TabMovesToItsColumnOrOnTheNextRow) {
    console.locate(2, 1);
    // Tab{1} at column 1 moves nothing. "Anna $" and " 500 " end at column 11, so Tab{22} is still
    // ahead on the same row.
    console.print({Tab{1}, "Anna $", 500, Tab{22}, "Bruno"});
    EXPECT_EQ(text(2, 1, 11), "Anna $ 500 ");
    EXPECT_EQ(text(2, 22, 5), "Bruno");
    // After "Bruno" the cursor is at column 27, already past column 5, so the tab goes to column 5
    // of row 3 and leaves the columns before it blank.
    console.print({Tab{5}, "x"});
    EXPECT_EQ(text(3, 5, 1), "x");
    EXPECT_EQ(text(3, 1, 4), "    ");
}

// A position or a colour out of its range is the caller's fault: debug builds stop on it,
// release builds hold it to its range so the screen stays whole.
TEST(ScreenDeathTest, APositionOrColourOutOfItsRangeIsAFault) {
    struct Case {
        const char* what;
        void (*call)(Console&);
        Cursor cursor;
        int foreground;
        int background;
        int border;
    };
    // The expected values are the nearest ones in range, beside the defaults of a new machine for
    // whatever the call does not touch. Column 81 becomes 80: locate cannot place the cursor in
    // the waiting position after the last column, which only printing reaches.
    const Case cases[] = {
        {"row 0", [](Console& c) { c.locate(0, 5); }, {1, 5}, 7, 0, 0},
        {"row 26", [](Console& c) { c.locate(26, 5); }, {25, 5}, 7, 0, 0},
        {"column 0", [](Console& c) { c.locate(3, 0); }, {3, 1}, 7, 0, 0},
        {"column 81", [](Console& c) { c.locate(3, 81); }, {3, 80}, 7, 0, 0},
        {"foreground 32",
         [](Console& c) { c.setColor(static_cast<PcColor>(32)); },
         {1, 1},
         31,
         0,
         0},
        {"background -1",
         [](Console& c) { c.setColor({}, static_cast<PcColor>(-1)); },
         {1, 1},
         7,
         0,
         0},
        {"border 16",
         [](Console& c) { c.setColor({}, {}, static_cast<PcColor>(16)); },
         {1, 1},
         7,
         0,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        Console console(machine);
        // In a debug build the call runs in a child process that has to die, so this process's
        // machine never changes. In a release build it runs here, which is why the state is
        // compared only under NDEBUG.
        EXPECT_DEBUG_DEATH(c.call(console), "");
#ifdef NDEBUG
        EXPECT_EQ(machine.display.cursor.row, c.cursor.row);
        EXPECT_EQ(machine.display.cursor.column, c.cursor.column);
        EXPECT_EQ(machine.display.foreground, c.foreground);
        EXPECT_EQ(machine.display.background, c.background);
        EXPECT_EQ(machine.display.border, c.border);
#endif
    }
}

// A program on the headless machine that reads one line and keeps the answer.
struct LineInput : testing::Test {
    std::vector<std::string> answers;
    // The program reads startRow and lines when it runs, not when the driver is built, so a test
    // sets them before its first run call. It stores its answers through this; answers is declared
    // first and therefore outlives the driver.
    GameDriver driver{test::consoleProgram([this](Console& console, Canvas&) {
        console.setColor(Yellow, LightMagenta);
        console.clearScreen();
        console.locate(startRow, 5);
        for (int i = 0; i < lines; ++i) {
            answers.push_back(console.inputLine("Nome"));
        }
    })};
    int startRow = 10;
    int lines = 1;

    int beeps() const { return static_cast<int>(driver.machine().sound.beeps().size()); }
};

TEST_F(LineInput, EchoesEditsAndTrimsTheAnswer) {
    ASSERT_TRUE(driver.runUntilTextAt(10, 5, "Nome? "));
    // The prompt takes columns 5 to 10, so typing starts at column 11. Two backspaces turn "  Mar"
    // into "  M", and "rio  " makes it "  Mrio  "; the screen keeps the outer blanks, the answer
    // loses them.
    driver.type("  Mar");
    driver.type("\b\b");
    driver.type("rio  ");
    ASSERT_TRUE(driver.runUntilTextAt(10, 11, "  Mrio  "));
    EXPECT_EQ(driver.textAt(10, 19, 2), "  ");
    EXPECT_TRUE(driver.machine().display.cursorVisible);
    driver.type("\n");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_FALSE(driver.machine().display.cursorVisible);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "Mrio");
    EXPECT_EQ(driver.machine().display.cursor.row, 11);
}

TEST_F(LineInput, TakesQuotedTextAndRefusesACommaOutsideQuotes) {
    lines = 2;
    ASSERT_TRUE(driver.runUntilKeyWait());
    // Three typed lines give two answers. Quotes keep the blanks and the comma of the first; "x,y"
    // is refused on row 11, and the same inputLine call prints its message on row 12 and asks
    // again on row 13.
    driver.type("\"  a,b \"\n");
    driver.type("x,y\n");
    driver.type("\"ok\"\n");
    ASSERT_TRUE(driver.runUntilFinished());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "  a,b ");
    EXPECT_EQ(answers[1], "ok");
    EXPECT_EQ(driver.textAt(11, 1, 7), "Nome? x");
    EXPECT_EQ(driver.textAt(12, 1, 16), "Redo from start ");
    EXPECT_EQ(driver.textAt(13, 1, 10), "Nome? \"ok\"");
}

TEST_F(LineInput, MapsTypedUnicodeAndRefusesWhatCodePage437Lacks) {
    ASSERT_TRUE(driver.runUntilKeyWait());
    // The letters are in the code page, the euro sign is not: it beeps once and leaves no trace in
    // the answer, which holds the codes 0x8A and 0x82 rather than UTF-8.
    driver.type("è€é");
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(beeps(), 1);
    driver.type("\n");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(answers[0], "\x8A\x82");
}

TEST_F(LineInput, StopsAt255CharactersAndScrollsCleanlyAtTheLastRow) {
    startRow = 24;
    ASSERT_TRUE(driver.runUntilKeyWait());
    driver.type(std::string(300, 'z'));
    ASSERT_TRUE(driver.runUntilKeyWait());
    // 45 keys too many: those the buffer had no room for are refused together with one
    // beep, those the full line refused share another.
    EXPECT_EQ(beeps(), 2);
    // 255 characters after "Nome? " at column 5 fill rows 21 to 24 once scrolled.
    EXPECT_EQ(driver.textAt(21, 5, 8), "Nome? zz");
    // The first row holds 70 characters from column 11, the next two 80 each, which leaves 255 -
    // 230 = 25 for row 24. The blank after them shows that nothing more was echoed.
    EXPECT_EQ(driver.row(24).substr(0, 26), std::string(25, 'z') + " ");
    // Erasing has to go back across the row edge: 25 backspaces empty row 24 and 5 more clear
    // columns 76 to 80 of row 23. That leaves 225 characters.
    driver.type(std::string(30, '\b'));
    ASSERT_TRUE(driver.runUntilKeyWait());
    EXPECT_EQ(driver.textAt(24, 1, 1), " ");
    EXPECT_EQ(driver.textAt(23, 71, 10), "zzzzz     ");
    driver.type("\n");
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_EQ(answers[0], std::string(225, 'z'));
    EXPECT_EQ(driver.machine().display.cursor.row, 24);
}

TEST(BadInput, AnyCharactersAndKeysLeaveTheScreenAndTheLineEditorSound) {
    std::vector<std::string> answers;
    GameDriver driver(test::consoleProgram([&](Console& console, Canvas&) {
        // Starting near the lower right corner makes wrapping and scrolling come early.
        console.locate(20, 70);
        for (;;) {
            answers.push_back(console.inputLine("?"));
        }
    }));
    std::uint32_t state = 12345;
    // The fixed seed repeats the same keys in every run. The shift drops the low bits, which in a
    // generator modulo a power of two repeat after short periods, and leaves 24-bit values.
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t pick = next() % 8;
            if (pick == 0) {
                driver.press(static_cast<Key>(next() % (static_cast<int>(Key::Delete) + 1)));
            } else if (pick == 1) {
                driver.machine().keyboard.typeCode(static_cast<std::uint8_t>(next()));
            } else {
                // Picks 3 to 7 give values up to 0x10FFFF, surrogates included; pick 2 adds
                // 0x110000 and so lies beyond Unicode.
                driver.machine().keyboard.type(
                    static_cast<char32_t>(next() % 0x110000 + (pick == 2 ? 0x110000 : 0)));
            }
        }
        ASSERT_TRUE(driver.runUntilKeyWait());
        const Cursor cursor = driver.machine().display.cursor;
        ASSERT_GE(cursor.row, 1);
        ASSERT_LE(cursor.row, 25);
        ASSERT_GE(cursor.column, 1);
        // Column 81 is valid: it is width + 1, the wait after the last column.
        ASSERT_LE(cursor.column, 81);
    }
    for (const std::string& answer : answers) {
        EXPECT_LE(answer.size(), 255u);
    }
    // Without at least one finished line the length check above would have compared nothing.
    EXPECT_FALSE(answers.empty());
}

TEST(Keys, ReadKeyNeverWaitsAndGivesBasicKeyTexts) {
    Machine machine;
    Console console(machine);
    EXPECT_EQ(console.readKey(), "");
    machine.keyboard.press(Key::F1);
    // The length 2 is needed because the text begins with a zero byte, where a plain literal would
    // end. The second byte is the scan code as a character: ';' is 59, the code of F1.
    EXPECT_EQ(console.readKey(), std::string("\0;", 2));  // undefined: 0 and the scan code
    console.defineFunctionKey(1, "\x1a");
    console.defineFunctionKey(2, "\xaf");
    const struct {
        Key key;
        std::string text;
    } cases[] = {
        {Key::F1, "\x1a"},
        {Key::F2, "\xaf"},
        {Key::Esc, "\x1b"},
        {Key::Enter, "\r"},
        {Key::Backspace, "\b"},
        {Key::Up, std::string("\0H", 2)},
        {Key::Delete, std::string("\0S", 2)},
        {Key::F10, std::string("\0D", 2)},
    };
    for (const auto& c : cases) {
        machine.keyboard.press(c.key);
        EXPECT_EQ(console.readKey(), c.text);
    }
    machine.keyboard.type(U's');
    // Code 26 gives the same text as the F1 defined above, and it is read after "s", in the order
    // typed.
    machine.keyboard.typeCode(26);
    EXPECT_EQ(console.readKey(), "s");
    EXPECT_EQ(console.readKey(), "\x1a");
    EXPECT_EQ(console.readKey(), "");
}

TEST(Keys, AFullBufferRefusesKeysWithABeep) {
    // However many keys are refused at once, the beep is one; a later refusal beeps again.
    for (const std::size_t refused : {std::size_t{1}, std::size_t{3}, std::size_t{1'000'000}}) {
        Machine machine;
        Console console(machine);
        for (std::size_t i = 0; i < Keyboard::capacity + refused; ++i) {
            machine.keyboard.type(U'k');
        }
        console.discardKeys();
        EXPECT_EQ(machine.sound.beepCount(), 1u) << refused;
        EXPECT_EQ(console.readKey(), "");
        // discardKeys has emptied the buffer, so capacity + 1 keys refuse exactly one, and the
        // count goes from 1 to 2.
        for (std::size_t i = 0; i < Keyboard::capacity + 1; ++i) {
            machine.keyboard.type(U'k');
        }
        console.discardKeys();
        EXPECT_EQ(machine.sound.beepCount(), 2u) << refused;
    }
}

TEST(CtrlBreak, OnlyBeepsOnceTrappedAndTheProgramCarriesOn) {
    // Starts at a value no wait can give, so the check fails if the program never gets past the
    // pause.
    double waitedSeconds = -1;
    GameDriver driver(test::machineProgram([&](Machine& machine, Console& console, Canvas& canvas) {
        console.trapBreak();
        const double start = machine.clock.elapsedSeconds();
        canvas.pause(5);
        waitedSeconds = machine.clock.elapsedSeconds() - start;
        console.println({"dopo"});
        console.waitForKey();
    }));
    driver.runFor(1);
    // Both presses fall within the five-second pause. They beep separately, unlike refused keys,
    // and must neither shorten nor lengthen the pause.
    driver.pressBreak();
    driver.pressBreak();
    ASSERT_TRUE(driver.runUntilText("dopo"));
    EXPECT_DOUBLE_EQ(waitedSeconds, 5);
    EXPECT_EQ(driver.machine().sound.beeps().size(), 2u);
    // While the program waits for a key, a break must beep without counting as one: the wait goes
    // on and the buffer stays empty.
    driver.pressBreak();
    driver.runFor(0.5);
    EXPECT_EQ(driver.machine().sound.beeps().size(), 3u);
    EXPECT_TRUE(driver.waitingForKey());
    EXPECT_TRUE(driver.machine().keyboard.empty());
}

TEST(BusyLoop, APollingLoopThatNeverSleepsIsCaught) {
    GameDriver driver(test::consoleProgram([](Console& console, Canvas&) {
        for (;;) {
            console.readKey();
        }
    }));
    // readKey returns at once, so the loop never reaches a wait. The driver has to come back with
    // false instead of running for ever.
    EXPECT_FALSE(driver.runUntilFinished());
}

}  // namespace
}  // namespace brivantelo
