// The graphics page as a pixel image for terminals that show images: sixel and the kitty
// graphics protocol, scaled by a whole factor with nearest-neighbour pixels, and sent again
// only where it changed.
#pragma once

#include <string>

#include "console/display.h"

namespace brivantelo::terminal {

// A rectangle of the scaled page: scaled pixel rows [firstRow, firstRow + rowCount) and
// columns [firstColumn, firstColumn + columnCount); a negative columnCount reaches the right
// edge.
struct ImageBand {
    int scale = 1;
    int firstRow = 0;
    int rowCount = GraphicsPage::height;
    int firstColumn = 0;
    int columnCount = -1;
};

// A sixel image of the band (transparent background, so it covers exactly its own pixels).
// With `before`, the six-pixel bands whose pixels are the same in both pages are left
// transparent, and the image ends after the last band that changed.
std::string encodeSixel(const GraphicsPage& page, const ImageBand& band,
                        const GraphicsPage* before = nullptr);

// Kitty graphics commands that replace image `imageId` with the band, zlib-compressed, shown
// at the cursor without moving it, at stacking level `layer` (higher covers lower).
std::string encodeKitty(const GraphicsPage& page, const ImageBand& band, int imageId,
                        int layer = 0);

// Standard base64, as the kitty protocol carries pixels.
std::string base64(const std::string& bytes);

// Where the page image stands on the terminal: its scale, the cell size in pixels and the
// cell of its top left corner.
struct ImageGeometry {
    int scale = 1;
    int cellWidth = 8;
    int cellHeight = 16;
    int row = 0;
    int column = 0;
};

enum class ImageProtocol { Sixel, Kitty };

// The bytes that bring the terminal's image of the page from `before` (null: nothing known,
// the image goes whole) to `page`, cursor moves included; empty when nothing changed.
// Sixels paint the changed bands of each changed cell row over the old picture, from the
// leftmost to the rightmost changed cell. Kitty keeps the whole page as one image with a
// grid of tiles over it: a change sends only the tiles it touches.
std::string imageUpdate(const GraphicsPage& page, const GraphicsPage* before,
                        const ImageGeometry& geometry, ImageProtocol protocol);

}  // namespace brivantelo::terminal
