// The model drawn as terminal cells: the text screen cell for cell, the graphics page as
// characters and block elements, the border as a frame, and the too-small notice.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/display.h"
#include "terminal/private/frame.h"

namespace brivantelo::terminal {

// The least terminal size that shows every screen of the game: a row short of the screen's
// 25, as most terminals open, shows rows 1 to 24, or 2 to 25 while row 25 shows anything.
constexpr int neededColumns = 80;
constexpr int neededRows = 24;

// How many page pixels one terminal cell stands for, and the size of the picture in cells.
struct PageGrain {
    int pixelsWide = 4;
    int pixelsHigh = 8;
    int columns = 80;
    int rows = 25;

    bool operator==(const PageGrain&) const = default;
};
// The finest grain that fits: 1 × 2 pixels (half blocks) from 320 × 100 cells, 2 × 2
// (quadrant blocks) from 160 × 100, else 4 × 8 with intact text cells shown as text.
PageGrain choosePageGrain(int terminalColumns, int terminalRows);

// Where the graphics page stands as a pixel image, in cells; the writer leaves these cells
// to the image.
struct ImageBox {
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;

    bool operator==(const ImageBox&) const = default;
};

struct RenderSettings {
    int columns = neededColumns;
    int rows = TextScreen::rows;
    // The phase of the blink timer: blinking characters are shown while this is true.
    bool blinkShown = true;
    // Show the text cursor (while the program waits for the keyboard).
    bool cursor = false;
    // The page is shown as an image there instead of as cells.
    std::optional<ImageBox> image;
    // The terminal shows DEC double-width lines: the 40-column screen is drawn in them
    // rather than a character and a blank per cell.
    bool doubleWidthLines = false;
    // A line for the viewer of a replay, shown below the screen where there is room.
    std::u32string replayStatus;

    bool operator==(const RenderSettings&) const = default;
};

// Where the picture stands in the frame: the first row and column of its content (the text
// screen, the page's cells or its image), their extent, and the border's colour around them.
struct FrameLayout {
    bool graphics = false;
    PageGrain grain;
    int contentRows = 0;
    int contentColumns = 0;
    int row0 = 0;
    int column0 = 0;
    int border = 0;
    int textWidth = 0;

    bool operator==(const FrameLayout&) const = default;
};

// The PC colour (0-15) that a 24-bit colour of the model is, or the nearest one.
int pcColorOf(std::uint32_t rgb);

// A character of the 40-column screen drawn two columns wide: its glyph and what fills the
// second column (lines and blocks carry on, letters get a blank).
std::pair<char32_t, char32_t> wideGlyph(std::uint8_t code);

// Whether the last row of the text screen (of the page's text cells, on the page) shows
// anything: a character that is not a blank, a background that is not black.
bool lastRowShows(const Display& display);

// The row (from 0) the replay's status line goes on: the first below the screen's border, or
// the border's bottom row where the terminal has only that; -1 where the screen takes every
// row (a terminal of 25 rows, or 24, shows no status).
int replayStatusRow(const Display& display, const RenderSettings& settings);

// A status line cut to `columns`: after its last whole part (parts are set apart by " · ")
// that fits, or at `columns` where not even the first does.
std::u32string fitStatus(std::u32string_view status, int columns);

// The whole picture for a terminal of the settings' size (which must be at least
// neededColumns × neededRows, else renderTooSmall applies).
Frame renderDisplay(const Display& display, const RenderSettings& settings);

// Draws one picture after another into the same frame, each as renderDisplay would: where
// only the text screen's characters or its blink changed since the last, only the rows that
// differ are drawn again, so that a blink costs the rows that blink, not the screen.
class ScreenRenderer {
  public:
    const Frame& render(const Display& display, const RenderSettings& settings);
    // For each row of the last frame rendered, whether it may differ from the one before.
    std::span<const std::uint8_t> changedRows() const { return changedRows_; }

  private:
    Frame frame_;
    // What frame_ shows: drawn with these settings and layout, this text; valid_ while it
    // is a text screen that can be drawn on.
    RenderSettings settings_;
    FrameLayout layout_;
    TextScreen text_;
    // The rows of text_ that hold a blinking cell.
    std::array<bool, TextScreen::rows> rowBlinks_{};
    std::vector<std::uint8_t> changedRows_;
    bool valid_ = false;
};

// The page drawn into `frame` from (row, column) at the given grain.
void drawPage(const GraphicsPage& page, const PageGrain& grain, Frame& frame, int row, int column);

// The notice shown while the terminal is smaller than the game's screen.
Frame renderTooSmall(int columns, int rows);

}  // namespace brivantelo::terminal
