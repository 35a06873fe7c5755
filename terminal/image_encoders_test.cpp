#include "terminal/private/image_encoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(BRIVANTELO_SIXEL2PNG)
#include <png.h>
#endif

namespace brivantelo::terminal {
namespace {

GraphicsPage randomPage(unsigned seed) {
    GraphicsPage page;
    page.backgroundColor = 10;
    page.palette = 0;
    std::mt19937 random(seed);
    // Runs of colour, as lines and sprites make them, and single pixels.
    for (std::size_t i = 0; i < page.pixels.size();) {
        const auto color = static_cast<std::uint8_t>(random() % 4);
        const std::size_t run = 1 + random() % 9;
        for (std::size_t j = 0; j < run && i < page.pixels.size(); ++j, ++i) {
            page.pixels[i] = color;
        }
    }
    return page;
}

std::uint32_t expectedRgb(const GraphicsPage& page, const ImageBand& band, int x, int y) {
    return page.rgbOf(page.pixel(x / band.scale, (band.firstRow + y) / band.scale));
}

std::string unbase64(const std::string& text) {
    std::string out;
    int bits = 0;
    int value = 0;
    for (const char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = std::strchr(alphabet, c);
        if (c == '=' || p == nullptr) {
            break;
        }
        value = value << 6 | static_cast<int>(p - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return out;
}

TEST(KittyImage, CarriesTheScaledBandPixelForPixel) {
    const GraphicsPage page = randomPage(7);
    const ImageBand band{2, 34, 17};
    const std::string commands = encodeKitty(page, band, 7105);
    // The old image goes first; then chunks of at most 4096 characters, the last with m=0.
    ASSERT_EQ(commands.rfind("\x1b_Ga=d,d=I,q=2,i=7105\x1b\\", 0), 0u);
    EXPECT_NE(commands.find("a=T,f=24,q=2,C=1,s=640,v=17,i=7105,m=1;"), std::string::npos);
    std::string data;
    std::size_t at = 0;
    bool last = false;
    while ((at = commands.find("\x1b_G", at)) != std::string::npos) {
        const std::size_t end = commands.find("\x1b\\", at);
        const std::size_t semicolon = std::min(commands.find(';', at), end);
        const std::string keys = commands.substr(at + 3, semicolon - at - 3);
        if (semicolon < end && keys.find("m=") != std::string::npos) {
            EXPECT_LE(end - semicolon - 1, 4096u);
            data += commands.substr(semicolon + 1, end - semicolon - 1);
            last = keys.find("m=0") != std::string::npos;
        }
        at = end;
    }
    EXPECT_TRUE(last);
    const std::string pixels = unbase64(data);
    ASSERT_EQ(pixels.size(), 640u * 17u * 3u);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
            const std::uint32_t rgb =
                static_cast<std::uint32_t>(static_cast<unsigned char>(pixels[i]) << 16 |
                                           static_cast<unsigned char>(pixels[i + 1]) << 8 |
                                           static_cast<unsigned char>(pixels[i + 2]));
            ASSERT_EQ(rgb, expectedRgb(page, band, x, y)) << x << "," << y;
        }
    }
}

TEST(Base64, EncodesEveryTail) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("foob"), "Zm9vYg==");
}

#if defined(BRIVANTELO_SIXEL2PNG)

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

std::optional<Png> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Png png;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        return std::nullopt;
    }
    return png;
}

// The nearest of the page's four colours: sixel colours are percentages, so values come
// back within a step of 2.55.
int nearestPageColor(const GraphicsPage& page, const unsigned char* rgb) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t want = page.rgbOf(c);
        const int dr = rgb[0] - static_cast<int>(want >> 16 & 0xFF);
        const int dg = rgb[1] - static_cast<int>(want >> 8 & 0xFF);
        const int db = rgb[2] - static_cast<int>(want & 0xFF);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
        if (c == 3) {
            EXPECT_LE(bestDistance, 3 * 9);
        }
    }
    return best;
}

TEST(SixelImage, RoundTripsThroughSixel2pngToTheSamePixels) {
    const std::string directory = testing::TempDir();
    for (const ImageBand band : {ImageBand{1, 0, 200}, ImageBand{2, 32, 16}, ImageBand{3, 7, 41}}) {
        const GraphicsPage page = randomPage(static_cast<unsigned>(band.scale));
        const std::string sixelPath = directory + "/page.six";
        const std::string pngPath = directory + "/page.png";
        std::ofstream(sixelPath, std::ios::binary) << encodeSixel(page, band);
        std::remove(pngPath.c_str());
        const std::string command = std::string(BRIVANTELO_SIXEL2PNG) + " -i " + sixelPath +
                                    " -o " + pngPath + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto png = readPng(pngPath);
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width, 320 * band.scale);
        ASSERT_EQ(png->height, band.rowCount);
        int wrong = 0;
        for (int y = 0; y < png->height; ++y) {
            for (int x = 0; x < png->width; ++x) {
                const unsigned char* rgb =
                    &png->rgb[(static_cast<std::size_t>(y) * png->width + x) * 3];
                const int want = page.pixel(x / band.scale, (band.firstRow + y) / band.scale);
                wrong += nearestPageColor(page, rgb) != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << band.scale;
    }
}

#endif

}  // namespace
}  // namespace brivantelo::terminal
