/*
 * Checks the writer's output in two ways: as exact bytes for small cases, and, where libvterm is
 * available, by feeding the bytes to a virtual terminal and comparing its cells, colours, line
 * widths and cursor with the frame. In the libvterm tests one writer and one terminal live through
 * a series of updates, because each output is only a difference from the one before. The random
 * generators have fixed seeds, so a failure comes back on the next run.
 */
#include "terminal/private/frame_writer.h"

#include <gtest/gtest.h>

#include <utility>

#include <clocale>
#include <cwchar>
#include <random>
#include <string>

#include "console/cp437.h"
#include "console/display.h"

#if BRIVANTELO_HAVE_VTERM
#include <vterm.h>
#endif

namespace brivantelo::terminal {
namespace {

TEST(Cp437Output, EveryCodeShowsAsOnePrintableSingleWidthCharacter) {
    // wcwidth answers by the current locale. In the default "C" locale the characters beyond ASCII
    // could not be measured, so the test stops here if the UTF-8 one is missing.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = cp437::glyphOf(static_cast<std::uint8_t>(code));
        EXPECT_GE(glyph, U' ') << code;
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << code;
        EXPECT_FALSE(glyph >= 0xFE00 && glyph <= 0xFE0F) << code;
        // The writer counts one column for each glyph; a character of width 0 or 2 would put its
        // tracked cursor out of step with the terminal.
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "code " << code;
    }
    EXPECT_EQ(cp437::glyphOf(0), U' ');
    EXPECT_EQ(cp437::glyphOf(255), U' ');
    EXPECT_EQ(cp437::glyphOf(1), U'☺');
    EXPECT_EQ(cp437::glyphOf(31), U'▼');
    EXPECT_EQ(cp437::glyphOf(127), U'⌂');
}

// For terminals that show no UTF-8: every code page 437 character, and every glyph the
// graphics page is drawn with, is one plain ASCII character, the nearest by look.
TEST(AsciiOutput, EveryCodeShowsAsOnePlainCharacterByLook) {
    for (int code = 0; code < 256; ++code) {
        const char shown = asciiLookalike(cp437::glyphOf(static_cast<std::uint8_t>(code)));
        EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << "code " << code;
        // '?' is what has no lookalike: only '?' itself and '¿' show as one.
        EXPECT_TRUE(shown != '?' || code == '?' || code == 168) << "code " << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(shown, static_cast<char>(code));
        }
    }
    // These go beyond the code page, with a quadrant and the blank braille pattern, and cover each
    // stage of the lookup: '┼' by the box range, '▒' by the table although it lies among the
    // blocks, and '▖' by the block range.
    const std::pair<char32_t, char> cases[] = {
        {U'█', '#'}, {U'▀', '#'}, {U'▐', '#'}, {U'▖', '#'}, {U'─', '-'}, {U'═', '-'},
        {U'│', '|'}, {U'║', '|'}, {U'┼', '+'}, {U'╔', '+'}, {U'┐', '+'}, {U'é', 'e'},
        {U'à', 'a'}, {U'ò', 'o'}, {U'‼', '!'}, {U'▒', ':'}, {U'►', '>'}, {U'\u2800', ' '},
        {U'×', 'x'}, {U'·', '.'},  // the replay's status line
    };
    for (const auto& [glyph, ascii] : cases) {
        EXPECT_EQ(asciiLookalike(glyph), ascii) << static_cast<std::uint32_t>(glyph);
    }
    FrameWriter writer;
    writer.setAscii(true);
    Frame frame(80, 25);
    for (int code = 0; code < 256; ++code) {
        // The 256 codes fill rows 0 to 2 and the first 16 cells of row 3.
        frame.at(code / 80, code % 80).glyph = cp437::glyphOf(static_cast<std::uint8_t>(code));
    }
    for (const char byte : writer.update(frame)) {
        // Looks at the whole output, escape sequences included. The cast is needed where char is
        // signed: a UTF-8 byte would be negative there and pass as less than 0x80.
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80U);
    }
}

// In 16 colours the terminal's palette becomes the PC's: brown is (170,85,0), not yellow.
TEST(Palette, SetsTheSixteenTerminalColoursToThePcs) {
    const std::string osc = paletteSequence(false);
    // PC colour 6 lands on entry 3 and PC colour 1 on entry 4, which shows that the red and blue
    // bits are swapped.
    EXPECT_NE(osc.find("\x1b]4;3;rgb:aa/55/00\x1b\\"), std::string::npos);   // brown
    EXPECT_NE(osc.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos);   // blue
    EXPECT_NE(osc.find("\x1b]4;11;rgb:ff/ff/55\x1b\\"), std::string::npos);  // yellow
    EXPECT_NE(osc.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
    const std::string linux = paletteSequence(true);
    EXPECT_NE(linux.find("\x1b]P3AA5500"), std::string::npos);
    // The two forms must not mix: the console's output holds no sequence of the other kind.
    EXPECT_EQ(linux.find("\x1b]4"), std::string::npos);
}

TEST(FrameWriter, WritesNothingForAnUnchangedFrameAndLittleForOneCell) {
    FrameWriter writer;
    Frame frame(80, 25);
    frame.at(3, 4).glyph = U'x';
    EXPECT_FALSE(writer.update(frame).empty());
    // The first update has recorded the frame as shown, so the same frame again gives no bytes,
    // not even a cursor sequence.
    EXPECT_EQ(writer.update(frame), "");
    frame.at(10, 40).glyph = U'y';
    frame.at(10, 40).foreground = 14;
    // Row 10 and column 40 count from 1 in the move. Only the foreground is sent, since the
    // background is still the default, and the cursor is already hidden from the first update.
    EXPECT_EQ(writer.update(frame), "\x1b[11;41H\x1b[38;2;255;255;85my");
}

TEST(FrameWriter, NeverLetsAControlCharacterThrough) {
    FrameWriter writer;
    Frame frame(10, 2);
    // An escape, a bell, a C1 control, delete, a variation selector and a carriage return.
    const char32_t hostile[] = {U'\x1b', U'\a', U'\x9b', U'\x7f', U'\xfe0f', U'\r'};
    for (int i = 0; i < 6; ++i) {
        frame.at(0, i).glyph = hostile[i];
    }
    const std::string bytes = writer.update(frame);
    // Each of them becomes a space in default colours, which the erased screen already shows, so
    // nothing follows the clearing sequence.
    EXPECT_EQ(bytes, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
    EXPECT_EQ(bytes.find('\a'), std::string::npos);
}

#if BRIVANTELO_HAVE_VTERM

// libvterm as the terminal that the writer's bytes go to.
class VirtualTerminal {
  public:
    // vterm_new takes the rows first. The screen belongs to vt_ and goes with it in vterm_free,
    // which is why the class cannot be copied: two objects would free the same terminal.
    VirtualTerminal(int columns, int rows) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        // As the session sets it up: no autowrap.
        feed("\x1b[?7l");
    }
    ~VirtualTerminal() { vterm_free(vt_); }
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
        return position;
    }
    bool doubleWidth(int row) const {
        return vterm_state_get_lineinfo(vterm_obtain_state(vt_), row)->doublewidth != 0;
    }

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// The colour that libvterm holds for a cell colour written in `mode`.
bool colorMatches(const VTermColor& color, int pcColor, bool foreground, ColorMode mode) {
    if (pcColor < 0) {
        return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
    }
    // Repeated here because the writer's own table is in an unnamed namespace.
    static constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (mode) {
        case ColorMode::TrueColor: {
            const std::uint32_t rgb = textColorRgb(pcColor);
            return VTERM_COLOR_IS_RGB(&color) && color.rgb.red == (rgb >> 16 & 0xFF) &&
                   color.rgb.green == (rgb >> 8 & 0xFF) && color.rgb.blue == (rgb & 0xFF);
        }
        case ColorMode::Palette256:
            // Uses nearest256 itself, so this shows that the index reaches the terminal, not that
            // it is the best choice.
            return VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx == nearest256(pcColor);
        case ColorMode::Palette16:
            return VTERM_COLOR_IS_INDEXED(&color) &&
                   color.indexed.idx == ansiOfPc[pcColor & 7] + (pcColor & 8);
    }
    return false;
}

// Compares the whole screen with the frame and stops at the first difference, naming the cell with
// the wanted and shown characters. The frame's glyphs must be printable already, since they are
// compared as they stand.
testing::AssertionResult shows(const VirtualTerminal& vt, const Frame& frame, ColorMode mode) {
    for (int row = 0; row < frame.rows; ++row) {
        // A double-width row shows the frame's even columns, one in each cell of its own.
        const bool wide = frame.wideRow(row);
        if (vt.doubleWidth(row) != wide) {
            return testing::AssertionFailure() << "row " << row << " has the wrong width";
        }
        for (int column = 0; column < frame.columns; column += wide ? 2 : 1) {
            // With 23 columns, column 22 has only half a wide cell, so the writer does not send it
            // and there is nothing to compare.
            if (wide && column + 1 == frame.columns) {
                break;
            }
            const TermCell& want = frame.at(row, column);
            const VTermScreenCell got = vt.cell(row, wide ? column / 2 : column);
            // libvterm gives 0 for a cell that was erased and never written, which looks the same
            // as a space.
            const char32_t glyph = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
            // A blank shows no foreground, so only its background counts.
            const bool blank = want.glyph == U' ';
            // A second character in the cell would mean that something combined with the glyph.
            // Blink must be off as well, so a bright background has to come from a colour and not
            // from that attribute.
            if (glyph != want.glyph || got.chars[1] != 0 ||
                (!blank && !colorMatches(got.fg, want.foreground, true, mode)) ||
                !colorMatches(got.bg, want.background, false, mode) || got.attrs.blink != 0) {
                std::string wanted;
                cp437::appendUtf8(wanted, want.glyph);
                std::string shown;
                cp437::appendUtf8(shown, glyph);
                return testing::AssertionFailure()
                       << "cell " << row << "," << column << ": wanted '" << wanted << "' "
                       << int(want.foreground) << "/" << int(want.background) << ", shows '"
                       << shown << "'";
            }
        }
    }
    const int cursorColumn = frame.cursorVisible && frame.wideRow(frame.cursorRow)
                                 ? frame.cursorColumn / 2
                                 : frame.cursorColumn;
    // A hidden cursor's position is not compared, as the writer does not send one.
    if (frame.cursorVisible &&
        (vt.cursor().row != frame.cursorRow || vt.cursor().col != cursorColumn)) {
        return testing::AssertionFailure()
               << "cursor at " << vt.cursor().row << "," << vt.cursor().col;
    }
    return testing::AssertionSuccess();
}

Frame randomFrame(std::mt19937& random, int columns, int rows) {
    Frame frame(columns, rows);
    std::uniform_int_distribution<int> code(0, 255);
    // -1 is the default colour, so defaults are mixed with the 16 PC colours.
    std::uniform_int_distribution<int> color(-1, 15);
    for (TermCell& cell : frame.cells) {
        cell.glyph = cp437::glyphOf(static_cast<std::uint8_t>(code(random)));
        cell.foreground = static_cast<std::int8_t>(color(random));
        cell.background = static_cast<std::int8_t>(color(random));
    }
    return frame;
}

// A frame like the last one with a few runs of cells changed, as a game step changes it.
Frame changedFrame(std::mt19937& random, Frame frame) {
    std::uniform_int_distribution<int> runs(0, 12);
    std::uniform_int_distribution<int> rowOf(0, frame.rows - 1);
    std::uniform_int_distribution<int> columnOf(0, frame.columns - 1);
    std::uniform_int_distribution<int> length(1, 6);
    const Frame fresh = randomFrame(random, frame.columns, frame.rows);
    for (int run = runs(random); run > 0; --run) {
        const int row = rowOf(random);
        const int start = columnOf(random);
        // The length is drawn again for each column, so a run ends at the first draw that does not
        // reach past it. The first draw is at least 1, so a run changes between one and six cells,
        // fewer at the right edge.
        for (int column = start; column < std::min(frame.columns, start + length(random));
             ++column) {
            frame.at(row, column) = fresh.at(row, column);
        }
    }
    frame.cursorVisible = random() % 2 == 0;
    frame.cursorRow = rowOf(random);
    frame.cursorColumn = columnOf(random);
    return frame;
}

TEST(FrameWriter, LibvtermShowsEveryFrameAsIntendedInEachColourMode) {
    std::mt19937 random(20240611);
    for (const ColorMode mode :
         {ColorMode::TrueColor, ColorMode::Palette256, ColorMode::Palette16}) {
        for (int pair = 0; pair < 40; ++pair) {
            // The small size has an odd number of columns and so few cells that changes often fall
            // close together or on the edges.
            const int columns = pair % 4 == 0 ? 80 : 23;
            const int rows = pair % 4 == 0 ? 25 : 7;
            VirtualTerminal vt(columns, rows);
            FrameWriter writer(mode);
            writer.setSynchronizedOutput(pair % 2 == 0);
            Frame frame = randomFrame(random, columns, rows);
            vt.feed(writer.update(frame));
            ASSERT_TRUE(shows(vt, frame, mode)) << "first frame of pair " << pair;
            for (int step = 0; step < 10; ++step) {
                frame = changedFrame(random, frame);
                vt.feed(writer.update(frame));
                ASSERT_TRUE(shows(vt, frame, mode))
                    << "mode " << int(mode) << ", pair " << pair << ", step " << step;
            }
            // A repaint from scratch (after a resize, or a return from the shell).
            vt.feed("\x1b[31;44mgarbage\x1b[2;5H");
            writer.invalidate();
            vt.feed(writer.update(frame));
            ASSERT_TRUE(shows(vt, frame, mode)) << "repaint of pair " << pair;
        }
    }
}

// Rows that become double-width lines and single ones again, as the 40-column screens come
// and go, with the cells on them changing meanwhile.
TEST(FrameWriter, LibvtermShowsDoubleWidthLinesAsIntended) {
    std::mt19937 random(20261225);
    for (int pair = 0; pair < 20; ++pair) {
        const int columns = pair % 2 == 0 ? 80 : 23;
        const int rows = pair % 2 == 0 ? 25 : 7;
        VirtualTerminal vt(columns, rows);
        FrameWriter writer(ColorMode::Palette256);
        Frame frame = randomFrame(random, columns, rows);
        for (int step = 0; step < 12; ++step) {
            frame = changedFrame(random, frame);
            for (auto& wide : frame.doubleWidth) {
                // Each row changes width with a chance of about one in three; 1 - wide turns 0
                // into 1 and 1 into 0.
                wide = random() % 3 == 0 ? static_cast<std::uint8_t>(1 - wide) : wide;
            }
            vt.feed(writer.update(frame));
            ASSERT_TRUE(shows(vt, frame, ColorMode::Palette256))
                << "pair " << pair << ", step " << step;
            // Checks that front_ took in the whole frame, including the odd columns of wide rows,
            // which are not sent but must still count as shown.
            EXPECT_EQ(writer.update(frame), "");
        }
        // A repaint from scratch over rows of either width.
        vt.feed("\x1b[3H\x1b#6\x1b[2H\x1b#5");
        writer.invalidate();
        vt.feed(writer.update(frame));
        ASSERT_TRUE(shows(vt, frame, ColorMode::Palette256)) << "repaint of pair " << pair;
    }
}

#endif

}  // namespace
}  // namespace brivantelo::terminal
