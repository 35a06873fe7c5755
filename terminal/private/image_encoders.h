// The graphics page as a pixel image for terminals that show images: sixel and the kitty
// graphics protocol, scaled by a whole factor with nearest-neighbour pixels.
#pragma once

#include <string>

#include "console/display.h"

namespace brivantelo::terminal {

// A band of the scaled page: scaled pixel rows [firstRow, firstRow + rowCount), full width.
struct ImageBand {
    int scale = 1;
    int firstRow = 0;
    int rowCount = GraphicsPage::height;
};

// A sixel image of the band (transparent background, so it covers exactly its own pixels).
std::string encodeSixel(const GraphicsPage& page, const ImageBand& band);

// Kitty graphics commands that replace image `imageId` with the band, shown at the cursor
// without moving it.
std::string encodeKitty(const GraphicsPage& page, const ImageBand& band, int imageId);

// Standard base64, as the kitty protocol carries pixels.
std::string base64(const std::string& bytes);

}  // namespace brivantelo::terminal
