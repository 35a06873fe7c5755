// The cell diff writer: the bytes that take the terminal from the frame it shows to the next.
#pragma once

#include <string>
#include <string_view>

#include "terminal/private/frame.h"

namespace brivantelo::terminal {

// The SGR parameters of a colour, for the foreground or the background.
std::string colorParameters(int color, bool foreground, ColorMode mode);
// The xterm 256-colour index nearest to a PC colour, from the colour cube and the grey ramp
// (never 0-15, which every theme redefines).
int nearest256(int pcColor);

class FrameWriter {
  public:
    explicit FrameWriter(ColorMode mode = ColorMode::TrueColor) : mode_(mode) {}

    // Wraps every frame in the synchronized-output mode (2026) so it appears at once.
    void setSynchronizedOutput(bool on) { synchronized_ = on; }
    // The next frame is drawn whole, as after a resize or a return from the shell.
    void invalidate() { valid_ = false; }

    // The bytes from the last frame to `next`, empty when nothing changed. `overlay` (images,
    // placed by their own cursor moves) goes out after the cells and before the cursor.
    std::string update(const Frame& next, std::string_view overlay = {});

  private:
    // The screen cleared for a frame drawn whole.
    void clear(std::string& out, const Frame& next);
    // The cells of `next` that differ from those shown.
    void writeCells(std::string& out, const Frame& next);
    // The cursor where `next` has it, shown or hidden.
    void placeCursor(std::string& out, const Frame& next);
    void moveTo(std::string& out, const Frame& next, int row, int column);
    void setPen(std::string& out, std::int8_t foreground, std::int8_t background);

    ColorMode mode_;
    bool synchronized_ = false;
    bool valid_ = false;
    Frame front_;
    bool cursorShown_ = false;
    // Where the terminal's cursor and pen are while a frame is written; -1 when unknown.
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    std::int8_t penForeground_ = defaultColor;
    std::int8_t penBackground_ = defaultColor;
    bool penKnown_ = false;
};

}  // namespace brivantelo::terminal
