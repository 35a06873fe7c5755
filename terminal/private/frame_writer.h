// The cell diff writer: the bytes that take the terminal from the frame it shows to the next.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "terminal/private/frame.h"

namespace brivantelo::terminal {

// The SGR parameters of a colour, for the foreground or the background.
std::string colorParameters(int color, bool foreground, ColorMode mode);
// The xterm 256-colour index nearest to a PC colour, from the colour cube and the grey ramp
// (never 0-15, which every theme redefines).
int nearest256(int pcColor);

// The nearest plain ASCII character to a glyph, by look: for terminals that show no UTF-8.
// Blocks are '#', box lines '-', '|' and '+', accented letters their plain letter.
char asciiLookalike(char32_t glyph);

// Sets the terminal's sixteen colours to the PC's, so that a 16-colour terminal shows PC
// brown rather than its own yellow (OSC 4; the Linux console's own form where
// `linuxConsole`). OSC 104 (ESC ] R there) gives the terminal its own back.
std::string paletteSequence(bool linuxConsole);

class FrameWriter {
  public:
    explicit FrameWriter(ColorMode mode = ColorMode::TrueColor) : mode_(mode) {}

    // Wraps every frame in the synchronized-output mode (2026) so it appears at once.
    void setSynchronizedOutput(bool on) { synchronized_ = on; }
    // The next frame is drawn whole, as after a resize or a return from the shell.
    void invalidate() { valid_ = false; }
    // A better colour mode learnt from the terminal's answers: the next frame is drawn whole.
    void setColorMode(ColorMode mode) {
        mode_ = mode;
        valid_ = false;
    }
    ColorMode colorMode() const { return mode_; }
    // One plain ASCII character per cell rather than UTF-8.
    void setAscii(bool on) {
        ascii_ = on;
        valid_ = false;
    }

    // The bytes from the last frame to `next`, empty when nothing changed. `overlay` (images,
    // placed by their own cursor moves) goes out after the cells and before the cursor.
    // `changedRows`, where given, says for each row of `next` whether it may differ from the
    // frame before: the others are not looked at.
    std::string update(const Frame& next, std::string_view overlay = {},
                       std::span<const std::uint8_t> changedRows = {});

  private:
    // The screen cleared for a frame drawn whole.
    void clear(std::string& out, const Frame& next);
    // The cells of `next` that differ from those shown.
    void writeCells(std::string& out, const Frame& next, std::span<const std::uint8_t> changedRows);
    // Whether the terminal shows row `row` of `next` already.
    bool rowShown(const Frame& next, int row) const;
    // A row's line width as `next` has it (a row that changes width is written whole), and
    // the cells of a double-width row.
    void setLineWidth(std::string& out, const Frame& next, int row);
    void writeWideRow(std::string& out, const Frame& next, int row);
    // The cursor where `next` has it, shown or hidden.
    void placeCursor(std::string& out, const Frame& next);
    void moveTo(std::string& out, const Frame& next, int row, int column);
    // Writes `cell` where the cursor is, which then stands at frame column `nextColumn`, or
    // is not known (-1) at the end of a row: it stays put there (no autowrap) or waits to wrap.
    void putCell(std::string& out, const TermCell& cell, int nextColumn);
    void setPen(std::string& out, std::int8_t foreground, std::int8_t background);
    void appendGlyph(std::string& out, char32_t glyph) const;

    ColorMode mode_;
    bool ascii_ = false;
    bool synchronized_ = false;
    bool valid_ = false;
    Frame front_;
    // Whether a double-width line was ever sent: a clear then leaves every row's width to be
    // set again, so that no terminal's idea of what a clear does to them matters.
    bool wideLinesSent_ = false;
    bool cursorShown_ = false;
    // Where the terminal's cursor and pen are while a frame is written; -1 when unknown.
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    std::int8_t penForeground_ = defaultColor;
    std::int8_t penBackground_ = defaultColor;
    bool penKnown_ = false;
};

}  // namespace brivantelo::terminal
