// The browser page's references, made natively from what the page reports:
//   web_reference frame DUMP OUT      the picture the window's renderer and scaler make of a
//                                     display dump (see web/browser_game.cpp), as raw RGB
//   web_reference sound TIMELINE OUT  the speaker's offline render of a tone timeline
//                                     ("T start frequency duration" and "B start" lines), as
//                                     raw 32-bit floats at 48 kHz
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/display.h"
#include "frame/frame_renderer.h"
#include "frame/presentation.h"
#include "testing/offline_render.h"

namespace {

using namespace brivantelo;

// A file that cannot be opened gives an empty vector, not an error, so the caller has to judge the
// result by its size.
std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const char* path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Rebuilds a Display from the dump, then runs it through the renderer and the scaler as a window
// of the dumped size would. Returns the process's exit code.
int frameReference(const char* dumpPath, const char* outPath) {
    const std::vector<std::uint8_t> dump = readFile(dumpPath);
    constexpr std::size_t headerInts = 14;
    constexpr std::size_t cells = TextScreen::rows * TextScreen::maxColumns;
    constexpr std::size_t pixels = GraphicsPage::width * GraphicsPage::height;
    // The size must match exactly: 14 four-byte integers, three bytes for each text cell and one
    // for each page pixel. The copies below rely on this and do no bounds checks of their own.
    if (dump.size() != headerInts * 4 + cells * 3 + pixels) {
        std::fprintf(stderr, "web_reference: a dump of %zu bytes is not a display\n", dump.size());
        return 1;
    }
    std::int32_t h[headerInts];
    // Copied, not cast, because the byte buffer promises no alignment for integers. The values are
    // taken in this machine's own byte order.
    std::memcpy(h, dump.data(), sizeof h);
    if (h[0] != 0x31565242) {
        std::fprintf(stderr, "web_reference: not a display dump\n");
        return 1;
    }
    auto display = std::make_unique<Display>();
    Display& d = *display;
    // Any value other than 1 counts as text mode.
    d.mode = h[1] == 1 ? VideoMode::Graphics : VideoMode::Text;
    d.text.width = h[2];
    d.border = h[3];
    d.cursor = {h[4], h[5]};
    d.cursorVisible = h[6] != 0;
    d.foreground = h[7];
    d.background = h[8];
    d.page.backgroundColor = h[9];
    d.page.palette = h[10];
    const bool blinkOn = h[11] != 0;
    const int width = h[12];
    const int height = h[13];
    // The cells begin right after the header, at byte 14 * 4 = 56.
    const std::uint8_t* p = dump.data() + headerInts * 4;
    // Cells lie row by row. The walk leaves p on the first page pixel, where the memcpy below
    // starts.
    for (auto& row : d.text.cells) {
        for (TextCell& cell : row) {
            cell = {p[0], p[1], p[2]};
            p += 3;
        }
    }
    std::memcpy(d.page.pixels.data(), p, pixels);

    auto frame = std::make_unique<frame::Frame>();
    frame::renderFrame(d, blinkOn, *frame);
    const frame::Scaler scaler(width, height);
    // The cast comes before the multiplication so that the product is formed in size_t, not int.
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    scaler.draw(*frame, frame::borderRgb(d), 0, height, picture.data(), width);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.size() * 3);
    for (const std::uint32_t pixel : picture) {
        // The narrowing casts keep the low byte of each shift, so 0x00FF8040 becomes FF, 80, 40
        // and the top byte is dropped.
        rgb.insert(rgb.end(),
                   {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                    static_cast<std::uint8_t>(pixel)});
    }
    return writeFile(outPath, rgb.data(), rgb.size()) ? 0 : 1;
}

// Replays the timeline line by line while tracking when the last sound ends, which sets the length
// of the render. A blank line leaves `kind` at 0 and is skipped, as is any unknown letter.
int soundReference(const char* timelinePath, const char* outPath) {
    std::ifstream in(timelinePath);
    SoundTimeline timeline;
    double end = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char kind = 0;
        double start = 0;
        fields >> kind >> start;
        if (kind == 'T') {
            double frequency = 0;
            double duration = 0;
            fields >> frequency >> duration;
            // Tones are placed where the program placed them: right after the one before,
            // or at their start.
            const ToneEvent& tone = timeline.addTone(start, frequency, duration);
            // Taken from the placed tone, since its start can be later than the one on the line.
            end = std::max(end, tone.endSeconds());
        } else if (kind == 'B') {
            timeline.addBeep(start);
            end = std::max(end, start + beepSeconds);
        }
    }
    // One second past the last end: a single tone placed at 2.0 for 0.5 seconds gives 2.5 + 1.0 =
    // 3.5.
    const std::vector<float> samples = speaker::renderOffline(timeline, end + 1.0);
    return writeFile(outPath, samples.data(), samples.size() * sizeof(float)) ? 0 : 1;
}

}  // namespace

// Exits with 0 on success, 1 when a reference could not be made or written, and 2 for a wrong
// command line.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "frame") == 0) {
        return frameReference(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "sound") == 0) {
        return soundReference(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: web_reference frame DUMP OUT | sound TIMELINE OUT\n");
    return 2;
}
