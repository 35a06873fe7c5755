#include "terminal/private/image_encoders.h"

#include <algorithm>
#include <array>

namespace brivantelo::terminal {
namespace {

constexpr std::size_t kittyChunkBytes = 4096;

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

std::uint8_t scaledPixel(const GraphicsPage& page, int scale, int x, int y) {
    return page.pixel(x / scale, y / scale) & 3;
}

void appendRun(std::string& out, char sixel, int count) {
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
            appendNumber(out, (static_cast<int>((rgb >> shift) & 0xFF) * 100 + 127) / 255);
        }
    }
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

}  // namespace

std::string encodeSixel(const GraphicsPage& page, const ImageBand& band) {
    const int width = GraphicsPage::width * band.scale;
    const int height = std::max(0, band.rowCount);
    std::string out = "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, height);
    appendPalette(out, page);
    std::string line(static_cast<std::size_t>(width), '?');
    for (int bandTop = 0; bandTop < height; bandTop += 6) {
        if (bandTop > 0) {
            out += '-';
        }
        const int bandRows = std::min(6, height - bandTop);
        std::array<bool, 4> used{};
        for (int y = 0; y < bandRows; ++y) {
            for (int x = 0; x < width; x += band.scale) {
                used[scaledPixel(page, band.scale, x, band.firstRow + bandTop + y)] = true;
            }
        }
        bool firstColor = true;
        for (int c = 0; c < 4; ++c) {
            if (!used[static_cast<std::size_t>(c)]) {
                continue;
            }
            for (int x = 0; x < width; ++x) {
                int bits = 0;
                for (int y = 0; y < bandRows; ++y) {
                    if (scaledPixel(page, band.scale, x, band.firstRow + bandTop + y) == c) {
                        bits |= 1 << y;
                    }
                }
                line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
            }
            if (!firstColor) {
                out += '$';
            }
            firstColor = false;
            out += '#';
            appendNumber(out, c);
            appendLine(out, line);
        }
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

std::string encodeKitty(const GraphicsPage& page, const ImageBand& band, int imageId) {
    const int width = GraphicsPage::width * band.scale;
    const int height = std::max(0, band.rowCount);
    std::array<std::array<char, 3>, 4> colors{};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t rgb = page.rgbOf(c);
        colors[static_cast<std::size_t>(c)] = {static_cast<char>(rgb >> 16 & 0xFF),
                                               static_cast<char>(rgb >> 8 & 0xFF),
                                               static_cast<char>(rgb & 0xFF)};
    }
    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& rgb = colors[scaledPixel(page, band.scale, x, band.firstRow + y)];
            pixels.append(rgb.data(), rgb.size());
        }
    }
    const std::string data = base64(pixels);
    // The old picture goes with its data; the new one takes its place at the cursor.
    std::string out = "\x1b_Ga=d,d=I,q=2,i=";
    appendNumber(out, imageId);
    out += "\x1b\\";
    for (std::size_t offset = 0; offset < data.size() || offset == 0; offset += kittyChunkBytes) {
        const bool last = offset + kittyChunkBytes >= data.size();
        out += "\x1b_G";
        if (offset == 0) {
            out += "a=T,f=24,q=2,C=1,s=";
            appendNumber(out, width);
            out += ",v=";
            appendNumber(out, height);
            out += ",i=";
            appendNumber(out, imageId);
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out += data.substr(offset, kittyChunkBytes);
        out += "\x1b\\";
    }
    return out;
}

}  // namespace brivantelo::terminal
