// Any shape or tune string: drawing stays on the page and a tune ends.
#include <string_view>

#include "console/canvas.h"
#include "fuzz/fuzz_target.h"
#include "headless/headless_front_end.h"

using namespace brivantelo;

// The parity of the first byte picks the path, and the remaining bytes are the string: even draws
// it as a shape, odd plays it as a tune.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no path to pick, and size - 1 would wrap round.
    if (size == 0) {
        return 0;
    }
    Machine machine;
    HeadlessFrontEnd frontEnd;
    machine.attach(&frontEnd);
    Canvas canvas(machine);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        canvas.enterGraphics();
        canvas.drawShape(text);
        // Drawn again on the same canvas, from wherever the first drawing left it.
        canvas.drawShape(text);
        for (int y = 0; y < GraphicsPage::height; ++y) {
            for (int x = 0; x < GraphicsPage::width; ++x) {
                FUZZ_CHECK(machine.display.page.pixel(x, y) <= 3);
            }
        }
    } else {
        const double before = machine.clock.elapsedSeconds();
        canvas.playTune(text);
        FUZZ_CHECK(machine.clock.elapsedSeconds() >= before);
    }
    return 0;
}
