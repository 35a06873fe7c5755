// Draws the program's icon: the horse sprite of the race, from the same shape string, on its
// lane of the PC's graphics page, in the race's colours.
//   icongen png SIZE OUTPUT.png   the icon as a PNG of SIZE × SIZE pixels
//   icongen cpp SIZE OUTPUT.cpp   the same picture as the window's icon, compiled in
// SIZE is a multiple of 16: the picture is 16 × 16 page pixels, each shown as a square block.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/canvas.h"
#include "game/game_state.h"

namespace {

constexpr int pictureSize = 16;

// The 16 × 16 corner of the page, row by row, as 0xRRGGBB.
std::vector<std::uint32_t> drawPicture() {
    brivantelo::Machine machine;
    brivantelo::Canvas canvas(machine);
    canvas.enterGraphics();
    // The race's colours: a light green field, green lines, red horses.
    canvas.setGraphicsColors(10, 0);
    // The sprite covers 13 × 8 pixels left of and below its reference point; with the lane
    // line two rows under its hooves the whole stands in the middle of the square.
    constexpr float referenceX = 10;
    constexpr float referenceY = 3;
    canvas.drawLine(0, referenceY + 9, pictureSize - 1, referenceY + 9, 1);
    canvas.setPixel(referenceX, referenceY, 1);
    canvas.drawShape(std::string("c2") + brivantelo::gallopFrame1Shape);

    const brivantelo::GraphicsPage& page = machine.display.page;
    std::vector<std::uint32_t> picture;
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            picture.push_back(page.rgbOf(page.pixel(x, y)));
        }
    }
    return picture;
}

// The picture scaled up to `size` × `size`, row by row.
std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& picture, int size) {
    const int scale = size / pictureSize;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            pixels.push_back(picture[(y / scale) * pictureSize + x / scale]);
        }
    }
    return pixels;
}

bool writePng(const std::vector<std::uint32_t>& pixels, int size, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(size) * 3);
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t rgb = pixels[static_cast<std::size_t>(y) * size + x];
                row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(rgb);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "icongen: cannot write %s\n", path);
    }
    return written;
}

bool writeSource(const std::vector<std::uint32_t>& pixels, int size, const char* path) {
    std::ofstream out(path);
    out << "// The program's icon as the window shows it, drawn by brivantelo_icongen.\n"
           "#include \"window/window_icon.h\"\n\n"
           "namespace brivantelo::window {\n\n"
           "static_assert(iconSize == "
        << size
        << ");\n\n"
           "const std::array<std::uint32_t, iconSize * iconSize> iconPixels = {\n";
    char word[16];
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::snprintf(word, sizeof word, "0x%08X,", 0xFF000000U | pixels[i]);
        out << (i % 8 == 0 ? "    " : " ") << word << (i % 8 == 7 ? "\n" : "");
    }
    out << "};\n\n}  // namespace brivantelo::window\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "icongen: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc == 4 ? argv[1] : "";
    const int size = argc == 4 ? std::atoi(argv[2]) : 0;
    if ((kind != "png" && kind != "cpp") || size < pictureSize || size % pictureSize != 0) {
        std::fprintf(stderr, "usage: icongen png|cpp SIZE OUTPUT (SIZE a multiple of %d)\n",
                     pictureSize);
        return 2;
    }
    const std::vector<std::uint32_t> pixels = scaled(drawPicture(), size);
    const bool written =
        kind == "png" ? writePng(pixels, size, argv[3]) : writeSource(pixels, size, argv[3]);
    return written ? 0 : 1;
}
