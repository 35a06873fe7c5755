/*
 * Paints the display model into a 640 × 400 frame. Whole and partial drawing share one path:
 * renderFrame passes the full range to renderRows, which chooses page or text by the mode. Ranges
 * count from 0 and leave out their end, in page lines or text rows to suit that mode. Text cells
 * are painted first and the cursor over them.
 */
#include "frame/frame_renderer.h"

#include <algorithm>

#include "console/glyphs.h"

namespace brivantelo::frame {
namespace {

// Glyph rows drawn Stretch pixels wide per glyph pixel (1 at 80 columns, 2 at 40).
template <int Stretch>
void renderTextRows(const TextScreen& text, bool blinkOn, Frame& frame, int fromRow, int toRow) {
    const auto& font = glyphs::font8x16();
    constexpr int cellWidth = 8 * Stretch;
    // Clamped to the screen, so a range reaching past either end writes nothing outside the frame.
    for (int row = std::max(fromRow, 0); row < std::min(toRow, TextScreen::rows); ++row) {
        for (int column = 0; column < text.width; ++column) {
            const TextCell& cell = text.cells[row][column];
            const ShownColors shown = shownColors(cell);
            const std::uint32_t back = textColorRgb(shown.background);
            // In the hidden half the foreground takes the background's colour, so the glyph
            // vanishes without a separate drawing path.
            const std::uint32_t fore =
                shown.blinking && !blinkOn ? back : textColorRgb(shown.foreground);
            const std::uint32_t colors[2] = {back, fore};
            const glyphs::Glyph8x16& glyph = font[cell.character];
            // The cell's top left pixel: row 3, column 5 at 80 columns starts at 3 × 16 × 640 + 5
            // × 8 = 30760.
            std::uint32_t* out = &frame.pixels[row * 16 * frameWidth + column * cellWidth];
            for (int y = 0; y < 16; ++y, out += frameWidth) {
                const unsigned bits = glyph[y];
                for (int bit = 0; bit < 8; ++bit) {
                    // The highest bit is the leftmost pixel: a glyph row of 0x80 lights just the
                    // first. The bit then picks background (0) or foreground (1).
                    const std::uint32_t rgb = colors[(bits >> (7 - bit)) & 1];
                    for (int copy = 0; copy < Stretch; ++copy) {
                        out[bit * Stretch + copy] = rgb;
                    }
                }
            }
        }
    }
}

// The PC's underline cursor: the last two of the cell's sixteen lines.
void renderCursor(const Display& display, Frame& frame) {
    const TextScreen& text = display.text;
    const int row = cursorRow(display);
    const int column = cursorColumn(display);
    const int cellWidth = text.width == 40 ? 16 : 8;
    const std::uint32_t rgb = textColorRgb(shownColors(text.cells[row][column]).foreground);
    for (int y = 14; y < 16; ++y) {
        std::uint32_t* out = &frame.pixels[(row * 16 + y) * frameWidth + column * cellWidth];
        std::fill(out, out + cellWidth, rgb);
    }
}

void renderText(const Display& display, bool blinkOn, Frame& frame, int fromRow, int toRow) {
    const TextScreen& text = display.text;
    // A width other than 40 is drawn with 8-pixel cells, and renderCursor makes the same choice;
    // the two must agree or the underline would miss its cell.
    if (text.width == 40) {
        renderTextRows<2>(text, blinkOn, frame, fromRow, toRow);
    } else {
        renderTextRows<1>(text, blinkOn, frame, fromRow, toRow);
    }
    const int row = cursorRow(display);
    // Drawn after the cells, which would otherwise paint over it, and skipped when its row is
    // outside the range, so a partial redraw leaves other rows alone.
    if (blinkOn && row >= fromRow && row < toRow) {
        renderCursor(display, frame);
    }
}

void renderPage(const GraphicsPage& page, Frame& frame, int fromY, int toY) {
    const std::uint32_t colors[4] = {page.rgbOf(0), page.rgbOf(1), page.rgbOf(2), page.rgbOf(3)};
    for (int y = std::max(fromY, 0); y < std::min(toY, GraphicsPage::height); ++y) {
        std::uint32_t* top = &frame.pixels[(2 * y) * frameWidth];
        std::uint32_t* bottom = top + frameWidth;
        for (int x = 0; x < GraphicsPage::width; ++x) {
            // The mask keeps the index inside the four-colour table whatever the pixel holds.
            const std::uint32_t rgb = colors[page.pixel(x, y) & 3];
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = rgb;
        }
    }
}

}  // namespace

std::uint32_t borderRgb(const Display& display) {
    if (display.mode == VideoMode::Graphics) {
        return textColorRgb(display.page.backgroundColor);
    }
    return textColorRgb(display.border);
}

void renderFrame(const Display& display, bool blinkOn, Frame& frame) {
    renderRows(display, blinkOn, frame, 0,
               display.mode == VideoMode::Graphics ? GraphicsPage::height : TextScreen::rows);
}

void renderRows(const Display& display, bool blinkOn, Frame& frame, int fromRow, int toRow) {
    if (display.mode == VideoMode::Graphics) {
        renderPage(display.page, frame, fromRow, toRow);
    } else {
        renderText(display, blinkOn, frame, fromRow, toRow);
    }
}

}  // namespace brivantelo::frame
