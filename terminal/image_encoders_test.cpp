/*
 * Checks the encoders by decoding what they send. kittyCommands, unbase64 and kittyPixels turn
 * kitty commands back into pixels; ImageScreen plays the terminal for both protocols and keeps its
 * picture from one update to the next, so that expectShows can compare it with the whole page
 * after each step. raceStep and coursePage make pages in which little changes at a time, while
 * randomPage fills one with short runs. Where BRIVANTELO_SIXEL2PNG is defined, sixel images also
 * go through that outside program and come back as PNG.
 */
#include "terminal/private/image_encoders.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>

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

// The same seed gives the same page each time, as the standard fixes what mt19937 yields. Colours
// are 0 to 3 and runs are 1 to 9 pixels long, so they fall on both sides of the length at which
// appendRun starts to pack.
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
        // Six bits come in per character and a byte goes out as soon as eight are there. For
        // "Zg==", 25 and 32 give 1632 in 12 bits; 1632 >> 4 is 102, 'f', and the four bits left
        // over are dropped at '='.
        value = value << 6 | static_cast<int>(p - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return out;
}

// The kitty commands of `commands`, each as its keys and its joined data.
struct KittyCommand {
    std::string keys;
    std::string data;
    // Where the cursor stood when it came (0-based), from the cursor moves before it.
    int row = -1;
    int column = -1;
};

std::vector<KittyCommand> kittyCommands(const std::string& commands) {
    std::vector<KittyCommand> out;
    int row = -1;
    int column = -1;
    bool more = false;
    for (std::size_t at = 0; at < commands.size();) {
        if (commands.compare(at, 2, "\x1b[") == 0) {
            const std::size_t end = commands.find('H', at);
            std::sscanf(commands.c_str() + at + 2, "%d;%d", &row, &column);
            --row;
            --column;
            at = end + 1;
            continue;
        }
        EXPECT_EQ(commands.compare(at, 3, "\x1b_G"), 0) << commands.substr(at, 20);
        const std::size_t end = commands.find("\x1b\\", at);
        // A delete command has no data and no semicolon. The search would then find one in a later
        // command, so it is held to this command's end.
        const std::size_t semicolon = std::min(commands.find(';', at), end);
        const std::string keys = commands.substr(at + 3, semicolon - at - 3);
        const std::string data =
            semicolon < end ? commands.substr(semicolon + 1, end - semicolon - 1) : "";
        EXPECT_LE(data.size(), 4096u);
        // After a command with m=1 the next one continues the same image. Its data is joined on
        // and its keys are not kept, so size and id must come with the first chunk.
        if (more) {
            out.back().data += data;
        } else {
            out.push_back({keys, data, row, column});
        }
        more = keys.find("m=1") != std::string::npos;
        at = end + 2;
    }
    EXPECT_FALSE(more);
    return out;
}

int keyValue(const std::string& keys, const std::string& key) {
    // The comma put in front lets the first key match too, and keeps a key from matching inside
    // another. It also shifts positions by one, so `at` is where the key itself begins in `keys`:
    // for "a=T,s=640" and "s" it is 4, and the number starts at 4 + 1 + 1 = 6. An absent key gives
    // -1.
    const std::size_t at = ("," + keys).find("," + key + "=");
    return at == std::string::npos ? -1 : std::atoi(keys.c_str() + at + key.size() + 1);
}

// The pixels of a kitty image, as 0xRRGGBB, from its zlib-compressed RGB data.
std::vector<std::uint32_t> kittyPixels(const KittyCommand& command) {
    EXPECT_NE(command.keys.find("f=24"), std::string::npos);
    EXPECT_NE(command.keys.find("o=z"), std::string::npos);
    const int width = keyValue(command.keys, "s");
    const int height = keyValue(command.keys, "v");
    const std::string compressed = unbase64(command.data);
    std::string rgb(static_cast<std::size_t>(width * height * 3), '\0');
    uLongf size = static_cast<uLongf>(rgb.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()),
                         static_cast<uLong>(compressed.size())),
              Z_OK);
    EXPECT_EQ(size, rgb.size());
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        pixels.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[i]) << 16 |
                                                    static_cast<unsigned char>(rgb[i + 1]) << 8 |
                                                    static_cast<unsigned char>(rgb[i + 2])));
    }
    return pixels;
}

TEST(KittyImage, CarriesTheScaledBandPixelForPixelCompressed) {
    const GraphicsPage page = randomPage(7);
    // The first band takes the full width and ends in the middle of a page pixel: 17 rows from 34
    // at scale 2 reach row 50, the upper half of page row 25. The second starts inside one, as 20
    // / 3 leaves 2, and its 100 columns from 45 cover page columns 15 to 48.
    for (const ImageBand band : {ImageBand{2, 34, 17}, ImageBand{3, 20, 30, 45, 100}}) {
        const int width = band.columnCount < 0 ? 320 * band.scale : band.columnCount;
        const std::string commands = encodeKitty(page, band, 7105, 1);
        // The old image goes first; then the new one, in chunks of at most 4096 characters.
        ASSERT_EQ(commands.rfind("\x1b_Ga=d,d=I,q=2,i=7105\x1b\\", 0), 0u);
        const std::vector<KittyCommand> sent = kittyCommands(commands);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].keys.rfind("a=T,f=24,o=z,q=2,C=1,s=" + std::to_string(width) +
                                         ",v=" + std::to_string(band.rowCount) + ",i=7105,z=1,",
                                     0),
                  0u)
            << sent[1].keys;
        const std::vector<std::uint32_t> pixels = kittyPixels(sent[1]);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * band.rowCount));
        for (int y = 0; y < band.rowCount; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t want = page.rgbOf(page.pixel(
                    (band.firstColumn + x) / band.scale, (band.firstRow + y) / band.scale));
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * width + x)], want) << x << "," << y;
            }
        }
    }
}

// What a terminal shows of the image, pixel for pixel (0xRRGGBB, 0xFF000000 where nothing
// was ever drawn), fed with the commands the updates send.
struct ImageScreen {
    ImageGeometry geometry;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Kitty: the images by id, with where they stand, and their stacking order.
    struct Placed {
        int row = 0;
        int column = 0;
        int layer = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<std::pair<int, Placed>> images;
    // Images sent, and pixels a sixel painted.
    int sentImages = 0;
    long paintedPixels = 0;

    // pixels takes its size from width and height, so those two must stay declared before it:
    // members are set up in the order of their declaration.
    explicit ImageScreen(const ImageGeometry& g)
        : geometry(g),
          width(320 * g.scale + 2 * g.cellWidth),
          height(200 * g.scale + 2 * g.cellHeight),
          pixels(static_cast<std::size_t>(width * height), 0xFF000000u) {}

    void paint(int row, int column, int x, int y, std::uint32_t rgb) {
        const int px = (column - geometry.column) * geometry.cellWidth + x;
        const int py = (row - geometry.row) * geometry.cellHeight + y;
        ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << px << "," << py;
        pixels[static_cast<std::size_t>(py * width + px)] = rgb;
    }

    void kitty(const std::string& commands) {
        for (const KittyCommand& command : kittyCommands(commands)) {
            const int id = keyValue(command.keys, "i");
            // d=A clears all images, any other delete just this id. New images are added below
            // without looking for the same id, so an old picture goes only if the encoder sent its
            // delete first.
            if (command.keys.find("a=d") != std::string::npos) {
                std::erase_if(images, [&](const auto& image) {
                    return command.keys.find("d=A") != std::string::npos || image.first == id;
                });
                continue;
            }
            ASSERT_NE(command.keys.find("a=T"), std::string::npos);
            ++sentImages;
            Placed placed{command.row,
                          command.column,
                          std::max(0, keyValue(command.keys, "z")),
                          keyValue(command.keys, "s"),
                          keyValue(command.keys, "v"),
                          kittyPixels(command)};
            images.emplace_back(id, std::move(placed));
        }
        // Lower layers first, and in a layer the older first.
        std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) {
            return a.second.layer < b.second.layer;
        });
        // The picture is built anew from the images that are left, because a deleted tile uncovers
        // what lies below it.
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        for (const auto& [id, image] : images) {
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    paint(image.row, image.column, x, y,
                          image.pixels[static_cast<std::size_t>(y * image.width + x)]);
                }
            }
        }
    }

    // Sixel images over what is shown, transparent where they set no pixel.
    void sixel(const std::string& commands) {
        int row = 0;
        int column = 0;
        std::array<std::uint32_t, 256> registers{};
        for (std::size_t at = 0; at < commands.size();) {
            if (commands.compare(at, 2, "\x1b[") == 0) {
                std::sscanf(commands.c_str() + at + 2, "%d;%d", &row, &column);
                --row;
                --column;
                at = commands.find('H', at) + 1;
                continue;
            }
            ASSERT_EQ(commands.compare(at, 9, "\x1bP0;1;0q\""), 0);
            const std::size_t end = commands.find("\x1b\\", at);
            std::size_t i = commands.find('#', at);
            int x = 0;
            int band = 0;
            int color = 0;
            const auto number = [&] {
                int value = 0;
                while (i < end && std::isdigit(static_cast<unsigned char>(commands[i]))) {
                    value = value * 10 + (commands[i++] - '0');
                }
                return value;
            };
            while (i < end) {
                const char c = commands[i++];
                if (c == '#') {
                    color = number();
                    // With a ';' after it the number defines a colour; without one it only
                    // selects. Percentages go back to bytes with rounding: 67 gives (67 * 255 +
                    // 50) / 100 = 171.
                    if (commands[i] == ';') {
                        ++i;
                        number();  // 2: RGB
                        int rgb[3];
                        for (int& part : rgb) {
                            ++i;
                            part = number();
                        }
                        registers[static_cast<std::size_t>(color)] = static_cast<std::uint32_t>(
                            (rgb[0] * 255 + 50) / 100 << 16 | (rgb[1] * 255 + 50) / 100 << 8 |
                            (rgb[2] * 255 + 50) / 100);
                    }
                } else if (c == '$') {
                    x = 0;
                } else if (c == '-') {
                    x = 0;
                    ++band;
                } else {
                    int repeat = 1;
                    char sixel = c;
                    if (c == '!') {
                        repeat = number();
                        sixel = commands[i++];
                    }
                    ASSERT_TRUE(sixel >= '?' && sixel <= '~');
                    // x moves on for blank sixels as well, but only set bits paint. A zero bit
                    // leaves the older picture in place, which is how skipped areas survive.
                    for (int k = 0; k < repeat; ++k, ++x) {
                        for (int bit = 0; bit < 6; ++bit) {
                            if (((sixel - '?') >> bit & 1) != 0) {
                                ++paintedPixels;
                                paint(row, column, x, band * 6 + bit,
                                      registers[static_cast<std::size_t>(color)]);
                            }
                        }
                    }
                }
            }
            at = end + 2;
        }
    }

    // The page as the image must show it, in the colours sixel percentages give back.
    void expectShows(const GraphicsPage& page, bool percentColours) const {
        // A trip through percentages is not exact: 170 becomes 67 percent and comes back as 171.
        // The expected colour takes the same trip, with the same rounding as appendPalette and the
        // decoder above, so the comparison can be exact.
        const auto shown = [&](std::uint32_t rgb) {
            if (!percentColours) {
                return rgb;
            }
            std::uint32_t out = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const int percent = (static_cast<int>(rgb >> shift & 0xFF) * 100 + 127) / 255;
                out |= static_cast<std::uint32_t>((percent * 255 + 50) / 100) << shift;
            }
            return out;
        };
        // Differences are counted and reported once; at scale 4 a wrong picture could otherwise
        // fail at 1280 * 800 single pixels.
        int wrong = 0;
        for (int y = 0; y < 200 * geometry.scale; ++y) {
            for (int x = 0; x < 320 * geometry.scale; ++x) {
                const std::uint32_t want =
                    shown(page.rgbOf(page.pixel(x / geometry.scale, y / geometry.scale)));
                wrong += pixels[static_cast<std::size_t>(y * width + x)] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

// A race-like page: lines, then horses that move a few pixels a step.
void raceStep(GraphicsPage& page, int step) {
    for (int h = 0; h < 5; ++h) {
        // Each step moves a horse 11 pixels right, and the first loop clears the box it had one
        // step before, so steps must come in order. Clearing has to come first: the old box ends
        // at x - 8 and the new one begins at x - 10, so they share three columns.
        const int x = 10 + step * 11 + h;
        for (int dy = 0; dy < 8; ++dy) {
            for (int dx = -10; dx <= 3; ++dx) {
                page.plot(x - 11 + dx, 40 * h + dy, 0);
            }
        }
        for (int dy = 0; dy < 8; ++dy) {
            for (int dx = -10; dx <= 3; ++dx) {
                if ((dx + dy + step) % 3 != 0) {
                    page.plot(x + dx, 40 * h + dy, 2);
                }
            }
        }
    }
}

GraphicsPage coursePage() {
    GraphicsPage page;
    page.backgroundColor = 10;
    page.palette = 0;
    for (int x = 29; x < 320; x += 32) {
        for (int y = 1; y <= 176; ++y) {
            page.plot(x, y, 1);
        }
    }
    return page;
}

TEST(ImageUpdate, KeepsTheTerminalsPictureEqualToThePageSendingOnlyWhatChanged) {
    // In the third geometry the picture is 960 by 600 pixels, which cells of 9 and 19 do not
    // divide evenly, so the last cells are cut.
    const ImageGeometry geometries[] = {{1, 8, 16, 6, 20}, {4, 8, 16, 2, 20}, {3, 9, 19, 1, 2}};
    for (const ImageGeometry& geometry : geometries) {
        for (const ImageProtocol protocol : {ImageProtocol::Kitty, ImageProtocol::Sixel}) {
            const bool kitty = protocol == ImageProtocol::Kitty;
            ImageScreen screen(geometry);
            GraphicsPage page = coursePage();
            const auto show = [&](const std::string& bytes) {
                kitty ? screen.kitty(bytes) : screen.sixel(bytes);
            };
            show(imageUpdate(page, nullptr, geometry, protocol));
            screen.expectShows(page, !kitty);
            const long imagePixels = 320L * 200 * geometry.scale * geometry.scale;
            for (int step = 0; step < 6; ++step) {
                // The copy must be taken before the step is drawn: it is the page the screen shows
                // now.
                const GraphicsPage before = page;
                raceStep(page, step);
                screen.sentImages = 0;
                screen.paintedPixels = 0;
                show(imageUpdate(page, &before, geometry, protocol));
                screen.expectShows(page, !kitty);
                // Five small sprites moved: kitty sends a few tiles for each, sixels paint a
                // small part of the picture.
                if (kitty) {
                    // The old and new box of a horse together span 14 + 11 = 25 page columns and 8
                    // rows. Tiles of about 16 page pixels make that three across at most, so 12
                    // for each horse leaves room for several cell rows.
                    EXPECT_LE(screen.sentImages, 5 * 12) << "scale " << geometry.scale;
                } else {
                    EXPECT_LT(screen.paintedPixels * 10, imagePixels) << "scale " << geometry.scale;
                }
                // Nothing changed, nothing sent.
                EXPECT_EQ(imageUpdate(page, &page, geometry, protocol), "");
            }
            // New colours: the whole picture goes again.
            GraphicsPage recoloured = page;
            // Only the background changes, so the pixel arrays stay equal and a comparison of them
            // alone would send nothing.
            recoloured.backgroundColor = 1;
            show(imageUpdate(recoloured, &page, geometry, protocol));
            screen.expectShows(recoloured, !kitty);
        }
    }
}

TEST(Base64, EncodesEveryTail) {
    // Lengths of 0 to 4 bytes cover an empty input, both kinds of padding, a full group, and a
    // full group with a tail.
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
    // The size macro reads the format, so that must be set first. The row stride of 0 below means
    // that rows follow each other without gaps, as the pixel lookup in the test expects.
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
            // Checked once all four colours have been compared. The limit of 27 is what three
            // channels off by 3 each add up to; a pixel further than that from the nearest colour
            // fails.
            EXPECT_LE(bestDistance, 3 * 9);
        }
    }
    return best;
}

TEST(SixelImage, RoundTripsThroughSixel2pngToTheSamePixels) {
    const std::string directory = testing::TempDir();
    // None of the heights is a multiple of six: 200, 16 and 41 rows end in bands of 2, 4 and 5.
    // The third also begins inside a page pixel, as 7 / 3 leaves 1.
    for (const ImageBand band : {ImageBand{1, 0, 200}, ImageBand{2, 32, 16}, ImageBand{3, 7, 41}}) {
        const GraphicsPage page = randomPage(static_cast<unsigned>(band.scale));
        const std::string sixelPath = directory + "/page.six";
        const std::string pngPath = directory + "/page.png";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the command reads it.
        std::ofstream(sixelPath, std::ios::binary) << encodeSixel(page, band);
        // A picture from an earlier round must not pass for this one if the program writes
        // nothing.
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
