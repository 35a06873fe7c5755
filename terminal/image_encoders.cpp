/*
 * Turns a four-colour page into terminal escape commands, as sixel or kitty graphics, and sends
 * only parts that differ from the page shown before. imageUpdate picks the protocol; sixelUpdate
 * and kittyUpdate divide the scaled page along cell boundaries, compare each part with
 * sameScaledArea and put a cursor move before each image. encodeSixel and encodeKitty then write
 * one band of the page at the cursor, the latter through zlib and base64. Only the deflate stream
 * outlives a call, so the caller must pass as `before` the page the terminal shows now.
 */
#include "terminal/private/image_encoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace brivantelo::terminal {
namespace {

// The protocol allows no more than this in one command. It must stay a multiple of 4, so that each
// chunk holds whole base64 groups.
constexpr std::size_t kittyChunkBytes = 4096;
// Kitty images of the page: the whole page, then its tiles, numbered from here.
constexpr int kittyPageImageId = 7100;
// A kitty tile is one cell row high and about this many page pixels wide: small enough that
// a moving horse touches few, large enough that their commands do not outweigh their pixels.
constexpr int kittyTilePagePixels = 16;

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

std::uint8_t scaledPixel(const GraphicsPage& page, int scale, int x, int y) {
    return page.pixel(x / scale, y / scale) & 3;
}

void appendRun(std::string& out, char sixel, int count) {
    // A run of 4 is the shortest that gains: "!4~" is three characters instead of four, while a
    // run of 3 takes three either way.
    if (count >= 4) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// The page's four colours as sixel colour registers 0 to 3, in percent.
void appendPalette(std::string& out, const GraphicsPage& page) {
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t rgb = page.rgbOf(c);
        out += '#';
        appendNumber(out, c);
        out += ";2";
        for (int shift = 16; shift >= 0; shift -= 8) {
            out += ';';
            // Adding 127 rounds to the nearest percent: 170 gives 17127 / 255 = 67, and 255 gives
            // 100.
            appendNumber(out, (static_cast<int>((rgb >> shift) & 0xFF) * 100 + 127) / 255);
        }
    }
}

// Width of the band in scaled pixels, cut at the right edge. A negative columnCount means up to
// that edge. A first column past the edge leaves 0, so the result can size a buffer.
int bandWidth(const ImageBand& band) {
    const int scaledWidth = GraphicsPage::width * band.scale;
    const int first = std::clamp(band.firstColumn, 0, scaledWidth);
    return band.columnCount < 0 ? scaledWidth - first
                                : std::clamp(band.columnCount, 0, scaledWidth - first);
}

// Whether the scaled pixel rows [firstRow, firstRow + rows) and columns [firstColumn,
// firstColumn + columns) show the same in both pages.
bool sameScaledArea(const GraphicsPage& page, const GraphicsPage& before, int scale, int firstRow,
                    int rows, int firstColumn, int columns) {
    if (rows <= 0 || columns <= 0) {
        return true;
    }
    // Page pixels are compared, and one that lies only partly inside the area counts in full. At
    // scale 3, 100 columns from column 45 cover page columns 45 / 3 = 15 to 144 / 3 = 48. Rows are
    // cut at the page's end but columns are not, so callers must keep columns within the page.
    const int firstX = firstColumn / scale;
    const int lastX = (firstColumn + columns - 1) / scale;
    const int lastY = std::min(GraphicsPage::height - 1, (firstRow + rows - 1) / scale);
    for (int y = firstRow / scale; y <= lastY; ++y) {
        const auto offset = static_cast<std::ptrdiff_t>(y) * GraphicsPage::width;
        if (!std::equal(page.pixels.begin() + offset + firstX,
                        page.pixels.begin() + offset + lastX + 1,
                        before.pixels.begin() + offset + firstX)) {
            return false;
        }
    }
    return true;
}

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// One deflate stream for every image: setting one up costs far more than a tile's pixels.
// The fastest level: on scaled pixel art it sends about a third more bytes than the default
// for a quarter less of the race's CPU.
class Deflater {
  public:
    Deflater() { ok_ = deflateInit(&stream_, Z_BEST_SPEED) == Z_OK; }
    ~Deflater() {
        if (ok_) {
            deflateEnd(&stream_);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The zlib stream of `bytes`; empty if compression failed.
    std::string compress(const std::string& bytes) {
        if (!ok_ || deflateReset(&stream_) != Z_OK) {
            return {};
        }
        // deflateBound is the most the output can take for this input, so one deflate call with
        // Z_FINISH can complete it and needs no loop for a full buffer.
        std::string out(deflateBound(&stream_, static_cast<uLong>(bytes.size())), '\0');
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
            return {};
        }
        out.resize(stream_.total_out);
        return out;
    }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

std::string zlibCompressed(const std::string& bytes) {
    thread_local Deflater deflater;
    return deflater.compress(bytes);
}

// One colour's line of sixels, run-length encoded.
void appendLine(std::string& out, const std::string& line) {
    // Blank sixels at the end of a line draw nothing and need not be sent.
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == '?') {
        --end;
    }
    for (std::size_t x = 0; x < end;) {
        std::size_t run = 1;
        while (x + run < end && line[x + run] == line[x]) {
            ++run;
        }
        appendRun(out, line[x], static_cast<int>(run));
        x += run;
    }
}

// One six-pixel band of sixels from scaled row `top`, `rows` high, each colour it has in a
// line of its own; `line` is as wide as the band.
void appendBand(std::string& out, const GraphicsPage& page, const ImageBand& band, int top,
                int rows, std::string& line) {
    const int left = std::max(0, band.firstColumn);
    const int width = static_cast<int>(line.size());
    std::array<bool, 4> used{};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; x += band.scale) {
            used[scaledPixel(page, band.scale, left + x, top + y)] = true;
        }
    }
    bool firstColor = true;
    for (int c = 0; c < 4; ++c) {
        if (!used[static_cast<std::size_t>(c)]) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int bits = 0;
            for (int y = 0; y < rows; ++y) {
                if (scaledPixel(page, band.scale, left + x, top + y) == c) {
                    // Bit 0 is the band's top row. Rows 0 and 2 in this colour give 1 + 4 = 5, and
                    // '?' + 5 is 'D'.
                    bits |= 1 << y;
                }
            }
            line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
        }
        // '$' goes back to the left edge of the same band, so that each further colour is laid
        // over the ones before.
        if (!firstColor) {
            out += '$';
        }
        firstColor = false;
        out += '#';
        appendNumber(out, c);
        appendLine(out, line);
    }
}

}  // namespace

std::string encodeSixel(const GraphicsPage& page, const ImageBand& band,
                        const GraphicsPage* before) {
    const int left = std::max(0, band.firstColumn);
    const int width = bandWidth(band);
    int height = std::max(0, band.rowCount);
    const auto bandChanged = [&](int bandTop) {
        return before == nullptr ||
               !sameScaledArea(page, *before, band.scale, band.firstRow + bandTop,
                               std::min(6, height - bandTop), left, width);
    };
    if (before != nullptr) {
        // Nothing after the last changed band need be sent.
        int changedHeight = 0;
        // With 16 rows and a change only in the second band, changedHeight ends at 12 and the
        // third band is dropped. With no change it stays 0. The cut falls at the end of a changed
        // band, so that band keeps its rows when compared again below.
        for (int bandTop = 0; bandTop < height; bandTop += 6) {
            if (bandChanged(bandTop)) {
                changedHeight = std::min(height, bandTop + 6);
            }
        }
        height = changedHeight;
    }
    // The second parameter, 1, makes pixels that no colour sets keep what the terminal shows. The
    // skipped bands depend on it.
    std::string out = "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, height);
    appendPalette(out, page);
    std::string line(static_cast<std::size_t>(width), '?');
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        // The step down goes out even before a band that is skipped, or the bands after it would
        // land too high.
        if (bandTop > 0) {
            out += '-';
        }
        if (!bandChanged(bandTop)) {
            continue;  // left transparent: the terminal keeps what it shows there
        }
        appendBand(out, page, band, band.firstRow + bandTop, std::min(6, height - bandTop), line);
    }
    out += "\x1b\\";
    return out;
}

std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left. Absent ones count as zero bits and '=' fills the group: "f"
        // is 0x66, so v is 0x660000, its top two six-bit parts are 25 and 32, and the result is
        // "Zg==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encodeKitty(const GraphicsPage& page, const ImageBand& band, int imageId, int layer) {
    const int left = std::max(0, band.firstColumn);
    const int width = bandWidth(band);
    const int height = std::max(0, band.rowCount);
    std::array<std::array<char, 3>, 4> colors{};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t rgb = page.rgbOf(c);
        colors[static_cast<std::size_t>(c)] = {static_cast<char>(rgb >> 16 & 0xFF),
                                               static_cast<char>(rgb >> 8 & 0xFF),
                                               static_cast<char>(rgb & 0xFF)};
    }
    // Scaled rows that show the same page row are the same bytes: each is put together once.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::string pixels(rowBytes * static_cast<std::size_t>(height), '\0');
    // With firstRow at 0 or more no page row is -1, so the first row is built and the copy below
    // has a row above it to read. From firstRow 20 at scale 3, row 0 shows page row 6, row 1
    // builds page row 7, and rows 2 and 3 are copied.
    int rowShown = -1;
    for (int y = 0; y < height; ++y) {
        char* row = pixels.data() + rowBytes * static_cast<std::size_t>(y);
        const int pageRow = (band.firstRow + y) / band.scale;
        if (pageRow == rowShown) {
            std::memcpy(row, row - rowBytes, rowBytes);
            continue;
        }
        rowShown = pageRow;
        for (int x = 0; x < width; ++x) {
            const auto& rgb = colors[page.pixel((left + x) / band.scale, pageRow) & 3];
            std::memcpy(row + 3 * static_cast<std::size_t>(x), rgb.data(), rgb.size());
        }
    }
    const std::string compressed = zlibCompressed(pixels);
    // An empty result for pixels that are not empty means compression failed. The raw RGB then
    // goes instead, and o=z must be left out so that the terminal does not try to inflate it.
    const bool zlib = !compressed.empty() || pixels.empty();
    const std::string data = base64(zlib ? compressed : pixels);
    // The old picture goes with its data; the new one takes its place at the cursor.
    std::string out = "\x1b_Ga=d,d=I,q=2,i=";
    appendNumber(out, imageId);
    out += "\x1b\\";
    // The test on offset 0 lets one command go out even without data. 10000 characters go as 4096,
    // 4096 and 1808, with m=1 on the first two; size, id and layer stand only in the first.
    for (std::size_t offset = 0; offset < data.size() || offset == 0; offset += kittyChunkBytes) {
        const bool last = offset + kittyChunkBytes >= data.size();
        out += "\x1b_G";
        if (offset == 0) {
            out += zlib ? "a=T,f=24,o=z,q=2,C=1,s=" : "a=T,f=24,q=2,C=1,s=";
            appendNumber(out, width);
            out += ",v=";
            appendNumber(out, height);
            out += ",i=";
            appendNumber(out, imageId);
            if (layer != 0) {
                out += ",z=";
                appendNumber(out, layer);
            }
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out += data.substr(offset, kittyChunkBytes);
        out += "\x1b\\";
    }
    return out;
}

namespace {

std::string sixelUpdate(const GraphicsPage& page, const GraphicsPage* before,
                        const ImageGeometry& geometry) {
    const int scaledWidth = GraphicsPage::width * geometry.scale;
    const int scaledHeight = GraphicsPage::height * geometry.scale;
    const int cellRows = (scaledHeight + geometry.cellHeight - 1) / geometry.cellHeight;
    const int cellColumns = (scaledWidth + geometry.cellWidth - 1) / geometry.cellWidth;
    // The changed cells of each cell row: [first, last], or first > last when none.
    std::vector<std::pair<int, int>> changed(static_cast<std::size_t>(cellRows),
                                             {0, cellColumns - 1});
    // Without an old page the loop does not run and each row keeps its full width. The last row
    // and column may be cut cells: 600 scaled rows in cells 19 high make 32 cell rows, the last
    // with 11 pixel rows.
    for (int row = 0; before != nullptr && row < cellRows; ++row) {
        const int top = row * geometry.cellHeight;
        const int rows = std::min(scaledHeight, top + geometry.cellHeight) - top;
        int first = cellColumns;
        int last = -1;
        for (int column = 0; column < cellColumns; ++column) {
            const int x = column * geometry.cellWidth;
            const int columns = std::min(scaledWidth, x + geometry.cellWidth) - x;
            if (!sameScaledArea(page, *before, geometry.scale, top, rows, x, columns)) {
                first = std::min(first, column);
                last = column;
            }
        }
        changed[static_cast<std::size_t>(row)] = {first, last};
    }
    std::string out;
    // Neighbouring changed rows go as one image, from the leftmost to the rightmost change.
    for (int row = 0; row < cellRows;) {
        auto [first, last] = changed[static_cast<std::size_t>(row)];
        if (first > last) {
            ++row;
            continue;
        }
        int end = row + 1;
        // The range widens over touching rows: columns 3 to 5 in one row and 8 to 9 in the next go
        // as one image of columns 3 to 9.
        for (; end < cellRows; ++end) {
            const auto [nextFirst, nextLast] = changed[static_cast<std::size_t>(end)];
            if (nextFirst > nextLast) {
                break;
            }
            first = std::min(first, nextFirst);
            last = std::max(last, nextLast);
        }
        ImageBand band;
        band.scale = geometry.scale;
        band.firstRow = row * geometry.cellHeight;
        band.rowCount = std::min(scaledHeight, end * geometry.cellHeight) - band.firstRow;
        band.firstColumn = first * geometry.cellWidth;
        band.columnCount =
            std::min(scaledWidth, (last + 1) * geometry.cellWidth) - band.firstColumn;
        out += cursorTo(geometry.row + row, geometry.column + first);
        // `before` goes along because six-row bands do not follow cell rows: encodeSixel can still
        // leave out bands in which nothing changed.
        out += encodeSixel(page, band, before);
        row = end;
    }
    return out;
}

std::string kittyUpdate(const GraphicsPage& page, const GraphicsPage* before,
                        const ImageGeometry& geometry) {
    const int scaledWidth = GraphicsPage::width * geometry.scale;
    const int scaledHeight = GraphicsPage::height * geometry.scale;
    if (before == nullptr) {
        // Every tile goes with the old page: the new page stands alone.
        ImageBand whole;
        whole.scale = geometry.scale;
        whole.rowCount = scaledHeight;
        return "\x1b_Ga=d,d=A,q=2\x1b\\" + cursorTo(geometry.row, geometry.column) +
               encodeKitty(page, whole, kittyPageImageId);
    }
    // Half a cell is added to round to the nearest whole number of cells. At scale 3 with cells 9
    // wide, (48 + 4) / 9 gives 5 columns, so tiles are 45 pixels wide and 22 cover 960.
    const int tileColumns = std::max(
        1, (kittyTilePagePixels * geometry.scale + geometry.cellWidth / 2) / geometry.cellWidth);
    const int tileWidth = tileColumns * geometry.cellWidth;
    const int tilesAcross = (scaledWidth + tileWidth - 1) / tileWidth;
    const int cellRows = (scaledHeight + geometry.cellHeight - 1) / geometry.cellHeight;
    std::string out;
    for (int row = 0; row < cellRows; ++row) {
        for (int tile = 0; tile < tilesAcross; ++tile) {
            ImageBand band;
            band.scale = geometry.scale;
            band.firstRow = row * geometry.cellHeight;
            band.rowCount =
                std::min(scaledHeight, band.firstRow + geometry.cellHeight) - band.firstRow;
            band.firstColumn = tile * tileWidth;
            band.columnCount =
                std::min(scaledWidth, band.firstColumn + tileWidth) - band.firstColumn;
            // The tile is compared with the page last shown, not with the whole-page image under
            // it. A spot that goes back to its first look must be sent again, as an older tile
            // still covers it.
            if (sameScaledArea(page, *before, geometry.scale, band.firstRow, band.rowCount,
                               band.firstColumn, band.columnCount)) {
                continue;
            }
            out += cursorTo(geometry.row + row, geometry.column + tile * tileColumns);
            // The id depends on the tile's place alone, so a new picture replaces the old one
            // there. With 22 tiles across, tile 3 of row 2 is 7101 + 44 + 3 = 7148. The whole-page
            // image must stay on a lower layer.
            out += encodeKitty(page, band, kittyPageImageId + 1 + row * tilesAcross + tile, 1);
        }
    }
    return out;
}

}  // namespace

std::string imageUpdate(const GraphicsPage& page, const GraphicsPage* before,
                        const ImageGeometry& geometry, ImageProtocol protocol) {
    // These three are divisors further on, so a zero must be stopped here. The empty result looks
    // the same as an unchanged page.
    if (geometry.scale < 1 || geometry.cellWidth < 1 || geometry.cellHeight < 1) {
        return {};
    }
    // New colours change every pixel.
    if (before != nullptr &&
        (before->backgroundColor != page.backgroundColor || before->palette != page.palette)) {
        // The pixel values may all be equal in this case, and comparing them would send nothing.
        // Dropping the old page forces the whole picture.
        before = nullptr;
    }
    return protocol == ImageProtocol::Kitty ? kittyUpdate(page, before, geometry)
                                            : sixelUpdate(page, before, geometry);
}

}  // namespace brivantelo::terminal
