// Any screen the program can make, shown in a terminal of any size from 1 × 1 to 1000 × 1000:
// the frame fits the terminal, and a frame written twice costs nothing the second time.
#include <string>

#include "console/canvas.h"
#include "console/console.h"
#include "fuzz/fuzz_target.h"
#include "headless/headless_front_end.h"
#include "terminal/private/frame_writer.h"
#include "terminal/private/screen_renderer.h"

using namespace brivantelo;
using namespace brivantelo::terminal;

namespace {

// Bytes as drawing steps: a colour, a place, a character, a line or a pixel on the page.
void paint(Console& console, Canvas& canvas, const std::uint8_t* data, std::size_t size) {
    // Each step takes three bytes, and one or two left over at the end are ignored. Writing the
    // bound as at + 2 < size also keeps it right for sizes below 2, where size - 2 would wrap
    // around.
    for (std::size_t at = 0; at + 2 < size; at += 3) {
        const int a = data[at + 1];
        const int b = data[at + 2];
        switch (data[at] % 6) {
            case 0:
                console.setColor(a % 32, b % 16, (a + b) % 16);
                break;
            case 1:
                // The column range is read anew at each step, because an earlier step may have
                // changed the width.
                console.locate(1 + a % 25, 1 + b % console.display().columns());
                break;
            case 2:
                console.print({std::string(1 + b % 90, static_cast<char>(a))});
                break;
            case 3:
                canvas.drawLine(static_cast<float>(a + b), static_cast<float>(b),
                                static_cast<float>(a), static_cast<float>(a % 200), b % 4);
                break;
            case 4:
                // Six of the eight remainders leave the mode as it is.
                if (a % 8 == 0) {
                    canvas.enterGraphics();
                } else if (a % 8 == 1) {
                    console.setWidth(b % 2 == 0 ? 40 : 80);
                }
                break;
            default:
                canvas.setGraphicsColors(a % 16, b % 2);
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first four bytes give the terminal's size and the fifth its settings; painting starts at
    // the sixth.
    if (size < 5) {
        return 0;
    }
    Machine machine;
    HeadlessFrontEnd frontEnd;
    machine.attach(&frontEnd);
    Console console(machine);
    Canvas canvas(machine);
    paint(console, canvas, data + 5, size - 5);

    // Low byte first: 0x4F, 0x00 is 79 and gives 80 columns, while 0xE8, 0x03 is 1000 and wraps
    // round to 1.
    const int columns = 1 + (data[0] | (data[1] << 8)) % 1000;
    const int rows = 1 + (data[2] | (data[3] << 8)) % 1000;
    RenderSettings settings;
    settings.columns = columns;
    settings.rows = rows;
    // One byte sets three things: 6 shows the blink (even), hides the cursor (6 % 4 is 2) and
    // picks colour mode 1 (6 / 4 % 3).
    settings.blinkShown = data[4] % 2 == 0;
    settings.cursor = data[4] % 4 < 2;
    const bool fits = columns >= neededColumns && rows >= neededRows;
    const Frame frame =
        fits ? renderDisplay(machine.display, settings) : renderTooSmall(columns, rows);
    FUZZ_CHECK(frame.columns == columns && frame.rows == rows);

    FrameWriter writer(static_cast<ColorMode>(data[4] / 4 % 3));
    // The first result is dropped: this call only makes the writer remember the frame that the
    // next one is compared with.
    writer.update(frame);
    FUZZ_CHECK(writer.update(frame).empty());
    return 0;
}
