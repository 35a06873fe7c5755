#include "terminal/private/screen_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "console/cp437.h"
#include "console/glyphs.h"
#include "console/pc_colors.h"

namespace brivantelo::terminal {
namespace {

constexpr char32_t horizontalLine = U'─';
constexpr char32_t doubleHorizontalLine = U'═';
constexpr char32_t fullBlock = U'█';

// Block elements by quadrant mask: bit 0 top left, 1 top right, 2 bottom left, 3 bottom right.
constexpr std::array<char32_t, 16> quadrantGlyphs = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};

// A box-drawing character by its arms: bit 0 up, 1 down, 2 left, 3 right.
constexpr std::array<char32_t, 16> boxGlyphs = {
    U' ', U'│', U'│', U'│', U'─', U'┘', U'┐', U'┤', U'─', U'└', U'┌', U'├', U'─', U'┴', U'┬', U'┼',
};

std::int8_t color8(int color) {
    return static_cast<std::int8_t>(color);
}

// The page's four colours as PC colours, for the current background and palette.
std::array<int, 4> pagePcColors(const GraphicsPage& page) {
    std::array<int, 4> colors{};
    for (int c = 0; c < 4; ++c) {
        colors[static_cast<std::size_t>(c)] = pcColorOf(page.rgbOf(c));
    }
    return colors;
}

// The line-drawing character for a 4 × 8 block whose foreground is just a vertical line in
// column `vx` and a horizontal one in row `hy` (-1 where there is none): the arms say where
// the lines leave the block. `rows` holds the foreground pixels of each row as bits, bit x
// for column x.
std::optional<char32_t> linesAt(const std::array<int, 8>& rows, int vx, int hy) {
    auto isSet = [&](int x, int y) { return (rows[static_cast<std::size_t>(y)] >> x & 1) != 0; };
    bool fits = true;
    int top = 8, bottom = -1, left = 4, right = -1;
    int vertical = 0, horizontal = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (!isSet(x, y)) {
                continue;
            }
            const bool onVertical = x == vx;
            const bool onHorizontal = y == hy;
            fits = fits && (onVertical || onHorizontal);
            if (onVertical) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                vertical += onHorizontal ? 0 : 1;
            }
            if (onHorizontal) {
                left = std::min(left, x);
                right = std::max(right, x);
                horizontal += onVertical ? 0 : 1;
            }
        }
    }
    // A line needs enough pixels to be one; a lone line more than an arm of a cross.
    const bool crossing = vx >= 0 && hy >= 0;
    if (!fits || (vx >= 0 && vertical < (crossing ? 2 : 3)) ||
        (hy >= 0 && horizontal < (crossing ? 1 : 2))) {
        return std::nullopt;
    }
    bool solid = true;
    for (int y = top; vx >= 0 && y <= bottom; ++y) {
        solid = solid && isSet(vx, y);
    }
    for (int x = left; hy >= 0 && x <= right; ++x) {
        solid = solid && isSet(x, hy);
    }
    if (!solid) {
        return std::nullopt;
    }
    // A lone line must cross the middle of the block; a shorter one is a stub.
    if (!crossing && vx >= 0 && top <= 3 && bottom >= 4) {
        return U'│';
    }
    if (!crossing && hy >= 0 && left <= 1 && right >= 2) {
        return U'─';
    }
    if (!crossing) {
        return std::nullopt;
    }
    // A line that reaches the block's edge carries on into the next block.
    int arms = 0;
    arms |= (top < hy || top == 0) ? 1 : 0;
    arms |= (bottom > hy || bottom == 7) ? 2 : 0;
    arms |= (left < vx || left == 0) ? 4 : 0;
    arms |= (right > vx || right == 3) ? 8 : 0;
    return boxGlyphs[static_cast<std::size_t>(arms)];
}

// What is left of a line that a sprite has cut: its stubs, or a broken line.
std::optional<char32_t> brokenLine(const std::array<int, 8>& rows) {
    int columns = 0;
    for (const int row : rows) {
        columns |= row;
    }
    if (columns == 1 || columns == 2 || columns == 4 || columns == 8) {
        const bool top = (rows[0] | rows[1] | rows[2] | rows[3]) != 0;
        const bool bottom = (rows[4] | rows[5] | rows[6] | rows[7]) != 0;
        return top && bottom ? U'╎' : (top ? U'╵' : U'╷');
    }
    int filledRows = 0;
    int onlyRow = 0;
    for (int y = 0; y < 8; ++y) {
        if (rows[static_cast<std::size_t>(y)] != 0) {
            ++filledRows;
            onlyRow = rows[static_cast<std::size_t>(y)];
        }
    }
    if (filledRows == 1) {
        const bool left = (onlyRow & 3) != 0;
        const bool right = (onlyRow & 12) != 0;
        return left && right ? U'╌' : (left ? U'╴' : U'╶');
    }
    return std::nullopt;
}

// One 4 × 8 block as a line-drawing character, if its foreground is just 1-pixel lines (one
// line, or two crossing, or what is left of one).
std::optional<char32_t> lineGlyph(const std::array<int, 8>& rows) {
    for (int vx = -1; vx < 4; ++vx) {
        for (int hy = -1; hy < 8; ++hy) {
            if (vx < 0 && hy < 0) {
                continue;
            }
            if (const auto glyph = linesAt(rows, vx, hy)) {
                return glyph;
            }
        }
    }
    return brokenLine(rows);
}

// Which page colour stands behind a block: the page's own background wherever it shows,
// else the colour most of the block has.
int blockBackground(const int counts[4]) {
    if (counts[0] > 0) {
        return 0;
    }
    int best = 0;
    for (int c = 1; c < 4; ++c) {
        if (counts[c] > counts[best]) {
            best = c;
        }
    }
    return best;
}

// A block of pixels as a quadrant character: a quadrant shows the foreground where it holds
// enough of it, so that thin legs and heads survive and sprites keep their outline.
TermCell quadrantCell(const GraphicsPage& page, int x0, int y0, int width, int height,
                      const std::array<int, 4>& pcColors) {
    int counts[4] = {};
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            ++counts[page.pixel(x, y) & 3];
        }
    }
    const int background = blockBackground(counts);
    TermCell cell;
    cell.background = color8(pcColors[static_cast<std::size_t>(background)]);
    cell.foreground = cell.background;
    const int quadrantWidth = std::max(1, width / 2);
    const int quadrantHeight = std::max(1, height / 2);
    int quadrantCounts[4][4] = {};
    for (int q = 0; q < 4; ++q) {
        const int qx = x0 + (width == 1 ? 0 : (q & 1) * quadrantWidth);
        const int qy = y0 + (q >> 1) * quadrantHeight;
        for (int y = qy; y < qy + quadrantHeight; ++y) {
            for (int x = qx; x < qx + quadrantWidth; ++x) {
                ++quadrantCounts[q][page.pixel(x, y) & 3];
            }
        }
    }
    const int quadrantPixels = quadrantWidth * quadrantHeight;
    // Big quadrants need two pixels of a colour to show it, unless the block has no more.
    int threshold = quadrantPixels >= 4 ? 2 : 1;
    auto foregroundIn = [&](int q) { return quadrantPixels - quadrantCounts[q][background]; };
    bool any = false;
    for (int q = 0; q < 4; ++q) {
        any = any || foregroundIn(q) >= threshold;
    }
    if (!any) {
        threshold = 1;
    }
    int mask = 0;
    int colorTotals[4] = {};
    for (int q = 0; q < 4; ++q) {
        if (foregroundIn(q) >= threshold) {
            mask |= 1 << q;
            for (int c = 0; c < 4; ++c) {
                if (c != background) {
                    colorTotals[c] += quadrantCounts[q][c];
                }
            }
        }
    }
    if (mask == 0) {
        return cell;
    }
    int foreground = background == 0 ? 1 : 0;
    for (int c = 0; c < 4; ++c) {
        if (c != background && colorTotals[c] > colorTotals[foreground]) {
            foreground = c;
        }
    }
    cell.foreground = color8(pcColors[static_cast<std::size_t>(foreground)]);
    cell.glyph = quadrantGlyphs[static_cast<std::size_t>(mask)];
    return cell;
}

// One half of an intact text cell of the page, in the colours its glyph's pixels have.
TermCell textCellHalf(const GraphicsPage& page, std::uint8_t code, int textRow, int textColumn,
                      bool leftHalf, const std::array<int, 4>& pcColors) {
    const auto& glyph = glyphs::font8x8()[code];
    const int x0 = (textColumn - 1) * GraphicsPage::cellSize;
    const int y0 = (textRow - 1) * GraphicsPage::cellSize;
    int ink = -1;
    int paper = -1;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool set = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            int& slot = set ? ink : paper;
            if (slot < 0) {
                slot = page.pixel(x0 + x, y0 + y) & 3;
            }
        }
    }
    if (paper < 0) {
        paper = ink;
    }
    if (ink < 0) {
        ink = paper;
    }
    const auto [left, right] = wideGlyph(code);
    TermCell cell;
    cell.glyph = leftHalf ? left : right;
    cell.foreground = color8(pcColors[static_cast<std::size_t>(ink)]);
    cell.background = color8(pcColors[static_cast<std::size_t>(paper)]);
    return cell;
}

// A 4 × 8 block: an intact text cell's half, a line, or quadrants.
TermCell blockCell(const GraphicsPage& page, int blockRow, int blockColumn,
                   const std::array<int, 4>& pcColors) {
    const int textRow = blockRow + 1;
    const int textColumn = blockColumn / 2 + 1;
    if (const auto code = page.intactCharacter(textRow, textColumn)) {
        return textCellHalf(page, *code, textRow, textColumn, blockColumn % 2 == 0, pcColors);
    }
    const int x0 = blockColumn * 4;
    const int y0 = blockRow * 8;
    int counts[4] = {};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            ++counts[page.pixel(x0 + x, y0 + y) & 3];
        }
    }
    const int background = blockBackground(counts);
    int lineColor = -1;
    bool oneColor = true;
    for (int c = 0; c < 4; ++c) {
        if (c != background && counts[c] > 0) {
            oneColor = oneColor && lineColor < 0;
            lineColor = c;
        }
    }
    if (lineColor >= 0 && oneColor) {
        std::array<int, 8> rows{};
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 4; ++x) {
                if ((page.pixel(x0 + x, y0 + y) & 3) != background) {
                    rows[static_cast<std::size_t>(y)] |= 1 << x;
                }
            }
        }
        if (const auto glyph = lineGlyph(rows)) {
            TermCell cell;
            cell.glyph = *glyph;
            cell.foreground = color8(pcColors[static_cast<std::size_t>(lineColor)]);
            cell.background = color8(pcColors[static_cast<std::size_t>(background)]);
            return cell;
        }
    }
    return quadrantCell(page, x0, y0, 4, 8, pcColors);
}

void fill(Frame& frame, int row, int column, int rows, int columns, int background) {
    for (int r = std::max(0, row); r < std::min(frame.rows, row + rows); ++r) {
        for (int c = std::max(0, column); c < std::min(frame.columns, column + columns); ++c) {
            TermCell& cell = frame.at(r, c);
            cell = TermCell{};
            cell.background = color8(background);
            cell.foreground = color8(background);
        }
    }
}

// One row of the text screen (from 1) into the frame, whose row `row0` shows its first.
void drawTextRow(const TextScreen& text, const RenderSettings& settings, Frame& frame, int row0,
                 int column0, int row) {
    const int r = row0 + row - 1;
    if (r < 0 || r >= frame.rows) {
        return;
    }
    const int cellWidth = text.width == 40 ? 2 : 1;
    // In a double-width line the terminal draws each glyph over both columns itself.
    const bool doubleWidth = cellWidth == 2 && settings.doubleWidthLines;
    frame.doubleWidth[static_cast<std::size_t>(r)] = doubleWidth ? 1 : 0;
    for (int column = 1; column <= text.width; ++column) {
        const TextCell& source = text.at(row, column);
        const ShownColors colors = shownColors(source);
        const bool hidden = colors.blinking && !settings.blinkShown;
        const auto [left, right] = cellWidth == 2 && !doubleWidth
                                       ? wideGlyph(source.character)
                                       : std::pair{cp437::glyphOf(source.character), U' '};
        for (int half = 0; half < cellWidth; ++half) {
            const int c = column0 + (column - 1) * cellWidth + half;
            if (c < 0 || c >= frame.columns) {
                continue;
            }
            TermCell& cell = frame.at(r, c);
            cell.glyph = hidden ? U' ' : (half == 0 ? left : right);
            cell.foreground = color8(colors.foreground);
            cell.background = color8(colors.background);
            cell.image = false;
        }
    }
}

// Whether a row's first `width` cells hold one that blinks.
bool anyBlinking(const std::array<TextCell, TextScreen::maxColumns>& cells, int width) {
    return std::any_of(cells.begin(), cells.begin() + width,
                       [](const TextCell& cell) { return shownColors(cell).blinking; });
}

// The text cursor where the screen has it; on a row off the top it is not shown.
void placeCursor(const Display& display, Frame& frame, int row0, int column0) {
    const int cellWidth = display.text.width == 40 ? 2 : 1;
    const int column = std::clamp(display.cursor.column, 1, display.text.width);
    frame.cursorRow = row0 + std::clamp(display.cursor.row, 1, TextScreen::rows) - 1;
    frame.cursorColumn = column0 + (column - 1) * cellWidth;
    frame.cursorVisible = frame.contains(frame.cursorRow, frame.cursorColumn);
}

void putText(Frame& frame, int row, const std::u32string& text) {
    if (row < 0 || row >= frame.rows) {
        return;
    }
    const int start = std::max(0, (frame.columns - static_cast<int>(text.size())) / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int column = start + static_cast<int>(i);
        if (column < frame.columns) {
            frame.at(row, column).glyph = text[i];
        }
    }
}

std::u32string toU32(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

}  // namespace

PageGrain choosePageGrain(int terminalColumns, int terminalRows) {
    if (terminalColumns >= 320 && terminalRows >= 100) {
        return {1, 2, 320, 100};
    }
    if (terminalColumns >= 160 && terminalRows >= 100) {
        return {2, 2, 160, 100};
    }
    return {4, 8, 80, 25};
}

int pcColorOf(std::uint32_t rgb) {
    int best = 0;
    int bestDistance = -1;
    for (int color = 0; color < 16; ++color) {
        const std::uint32_t candidate = textColorRgb(color);
        int distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((rgb >> shift) & 0xFF) -
                          static_cast<int>((candidate >> shift) & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = color;
            bestDistance = distance;
        }
    }
    return best;
}

std::pair<char32_t, char32_t> wideGlyph(std::uint8_t code) {
    const char32_t glyph = cp437::glyphOf(code);
    switch (code) {
        // Shades and blocks that fill the cell's width fill both columns.
        case 176:
        case 177:
        case 178:
        case 219:
        case 220:
        case 223:
            return {glyph, glyph};
        case 221:  // ▌ the left half of the cell is the first column
            return {fullBlock, U' '};
        case 222:  // ▐
            return {U' ', fullBlock};
        // Lines that leave the cell on the right carry on through the second column.
        case 192:
        case 193:
        case 194:
        case 195:
        case 196:
        case 197:
        case 199:
        case 208:
        case 210:
        case 211:
        case 214:
        case 215:
        case 218:
            return {glyph, horizontalLine};
        case 198:
        case 200:
        case 201:
        case 202:
        case 203:
        case 204:
        case 205:
        case 206:
        case 207:
        case 209:
        case 212:
        case 213:
        case 216:
            return {glyph, doubleHorizontalLine};
        default:
            return {glyph, U' '};
    }
}

void drawPage(const GraphicsPage& page, const PageGrain& grain, Frame& frame, int row, int column) {
    const std::array<int, 4> pcColors = pagePcColors(page);
    for (int r = 0; r < grain.rows; ++r) {
        for (int c = 0; c < grain.columns; ++c) {
            if (!frame.contains(row + r, column + c)) {
                continue;
            }
            frame.at(row + r, column + c) =
                grain.pixelsWide == 4
                    ? blockCell(page, r, c, pcColors)
                    : quadrantCell(page, c * grain.pixelsWide, r * grain.pixelsHigh,
                                   grain.pixelsWide, grain.pixelsHigh, pcColors);
        }
    }
}

bool lastRowShows(const Display& display) {
    if (display.mode == VideoMode::Graphics) {
        // On the page anything not in its colour 0 shows.
        const auto lastCells =
            display.page.pixels.begin() + (GraphicsPage::height - GraphicsPage::cellSize) *
                                              static_cast<std::ptrdiff_t>(GraphicsPage::width);
        return std::any_of(lastCells, display.page.pixels.end(),
                           [](std::uint8_t pixel) { return (pixel & 3) != 0; });
    }
    const auto& row = display.text.cells[TextScreen::rows - 1];
    return std::any_of(row.begin(), row.begin() + display.text.width, [](const TextCell& cell) {
        return cp437::glyphOf(cell.character) != U' ' || shownColors(cell).background != 0;
    });
}

namespace {

FrameLayout layoutOf(const Display& display, const RenderSettings& settings) {
    FrameLayout layout;
    layout.graphics = display.mode == VideoMode::Graphics;
    layout.contentRows = TextScreen::rows;
    layout.contentColumns = neededColumns;
    if (layout.graphics && settings.image) {
        layout.contentRows = settings.image->rows;
        layout.contentColumns = settings.image->columns;
    } else if (layout.graphics) {
        layout.grain = choosePageGrain(settings.columns, settings.rows);
        layout.contentRows = layout.grain.rows;
        layout.contentColumns = layout.grain.columns;
    }
    // A terminal too short for every row shows the top ones, or the bottom ones while the
    // last shows anything (the rows above it then go off the top).
    const int shownRows = std::min(layout.contentRows, settings.rows);
    const int hiddenAbove = shownRows < layout.contentRows && lastRowShows(display)
                                ? layout.contentRows - shownRows
                                : 0;
    layout.row0 = (settings.rows - shownRows) / 2 - hiddenAbove;
    layout.column0 = (settings.columns - layout.contentColumns) / 2;
    // Double-width lines are made of pairs of columns from the first.
    if (!layout.graphics && display.text.width == 40 && settings.doubleWidthLines) {
        layout.column0 -= layout.column0 % 2;
    }
    if (layout.graphics && settings.image) {
        layout.row0 = settings.image->row;
        layout.column0 = settings.image->column;
    }
    // The border colour: on the page, its background colour, as the CGA shows it.
    layout.border = layout.graphics ? pcColorOf(display.page.rgbOf(0)) : display.border & 15;
    layout.textWidth = display.text.width;
    return layout;
}

}  // namespace

int replayStatusRow(const Display& display, const RenderSettings& settings) {
    const FrameLayout layout = layoutOf(display, settings);
    int below = layout.row0 + layout.contentRows;
    // Around an image the border is as far as the text screen's would be.
    if (layout.graphics && settings.image) {
        const int screenRows = std::min(TextScreen::rows, settings.rows);
        below = std::max(below, (settings.rows - screenRows) / 2 + screenRows);
    }
    if (below < 0 || below >= settings.rows) {
        return -1;
    }
    return std::min(below + 1, settings.rows - 1);
}

std::u32string fitStatus(std::u32string_view status, int columns) {
    const auto width = static_cast<std::size_t>(std::max(columns, 0));
    if (status.size() <= width) {
        return std::u32string(status);
    }
    const std::size_t lastPart = status.rfind(U" · ", width);
    return std::u32string(
        status.substr(0, lastPart == std::u32string_view::npos ? width : lastPart));
}

namespace {

// The replay's status line in dim colours, centred below the screen.
void drawReplayStatus(const Display& display, const RenderSettings& settings, Frame& frame) {
    const int row = replayStatusRow(display, settings);
    if (settings.replayStatus.empty() || row < 0) {
        return;
    }
    const std::u32string text = fitStatus(settings.replayStatus, frame.columns);
    const int start = (frame.columns - static_cast<int>(text.size())) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        TermCell& cell = frame.at(row, start + static_cast<int>(i));
        cell = TermCell{};
        cell.glyph = text[i];
        cell.foreground = color8(DarkGray);
        cell.background = color8(Black);
    }
}

}  // namespace

Frame renderDisplay(const Display& display, const RenderSettings& settings) {
    Frame frame(settings.columns, settings.rows);
    const FrameLayout layout = layoutOf(display, settings);
    const int row0 = layout.row0;
    const int column0 = layout.column0;
    if (layout.graphics && settings.image) {
        // The image is framed as far as the text screen is, whatever its size: the cells
        // around it are the border as the text screen's frame would be.
        const int screenRows = std::min(TextScreen::rows, settings.rows);
        fill(frame, (settings.rows - screenRows) / 2 - 1,
             (settings.columns - neededColumns) / 2 - 2, screenRows + 2, neededColumns + 4,
             layout.border);
    }
    fill(frame, row0 - 1, column0 - 2, layout.contentRows + 2, layout.contentColumns + 4,
         layout.border);

    if (!layout.graphics) {
        for (int row = 1; row <= TextScreen::rows; ++row) {
            drawTextRow(display.text, settings, frame, row0, column0, row);
        }
        if (settings.cursor) {
            placeCursor(display, frame, row0, column0);
        }
    } else if (settings.image) {
        for (int r = std::max(0, row0); r < std::min(frame.rows, row0 + layout.contentRows); ++r) {
            for (int c = std::max(0, column0);
                 c < std::min(frame.columns, column0 + layout.contentColumns); ++c) {
                frame.at(r, c).image = true;
            }
        }
    } else {
        drawPage(display.page, layout.grain, frame, row0, column0);
    }
    drawReplayStatus(display, settings, frame);
    return frame;
}

const Frame& ScreenRenderer::render(const Display& display, const RenderSettings& settings) {
    const FrameLayout layout = layoutOf(display, settings);
    RenderSettings sameBlink = settings;
    sameBlink.blinkShown = settings_.blinkShown;
    if (!valid_ || layout.graphics || !(layout == layout_) || !(sameBlink == settings_)) {
        frame_ = renderDisplay(display, settings);
        settings_ = settings;
        layout_ = layout;
        text_ = display.text;
        for (std::size_t row = 0; row < text_.cells.size(); ++row) {
            rowBlinks_[row] = anyBlinking(text_.cells[row], text_.width);
        }
        valid_ = !layout.graphics;
        changedRows_.assign(static_cast<std::size_t>(frame_.rows), 1);
        return frame_;
    }
    std::fill(changedRows_.begin(), changedRows_.end(), 0);
    const bool blinkChanged = settings.blinkShown != settings_.blinkShown;
    // Mostly nothing but the blink has changed: the screen is compared in one go first.
    const bool textChanged =
        std::memcmp(display.text.cells.data(), text_.cells.data(), sizeof text_.cells) != 0;
    const auto width = static_cast<std::size_t>(display.text.width);
    for (std::size_t row = 0; row < text_.cells.size() && (textChanged || blinkChanged); ++row) {
        const auto& next = display.text.cells[row];
        auto& drawn = text_.cells[row];
        const bool changed =
            textChanged && std::memcmp(next.data(), drawn.data(), width * sizeof(TextCell)) != 0;
        if (changed) {
            drawn = next;
            rowBlinks_[row] = anyBlinking(next, display.text.width);
        }
        if (changed || (blinkChanged && rowBlinks_[row])) {
            drawTextRow(display.text, settings, frame_, layout.row0, layout.column0,
                        static_cast<int>(row) + 1);
            const int frameRow = layout.row0 + static_cast<int>(row);
            if (frameRow >= 0 && frameRow < frame_.rows) {
                changedRows_[static_cast<std::size_t>(frameRow)] = 1;
            }
        }
    }
    settings_.blinkShown = settings.blinkShown;
    frame_.cursorVisible = false;
    if (settings.cursor) {
        placeCursor(display, frame_, layout.row0, layout.column0);
    }
    return frame_;
}

Frame renderTooSmall(int columns, int rows) {
    Frame frame(std::max(columns, 0), std::max(rows, 0));
    // Plain "x" for the sizes: it shows in every character set.
    const std::string needed = std::to_string(neededColumns) + " x " + std::to_string(neededRows);
    const std::string now = std::to_string(columns) + " x " + std::to_string(rows);
    const std::u32string lines[] = {
        U"Terminale troppo piccolo",
        U"servono " + toU32(needed) + U", ora " + toU32(now),
        U"(terminal too small: " + toU32(needed) + U" needed)",
        U"q o Esc: esci (q or Esc: quit)",
    };
    const int count = static_cast<int>(std::size(lines));
    const int top = std::max(0, (frame.rows - count) / 2);
    for (int i = 0; i < count; ++i) {
        putText(frame, top + i, lines[i]);
    }
    return frame;
}

}  // namespace brivantelo::terminal
