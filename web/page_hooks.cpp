// The hooks of the page's test variant, for tests and benchmarks: what the player sees,
// whether the program waits for a key, the model's clock and sound, and the display as the
// canvas shows it. They are called from the page while the program sleeps.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen_text.h"
#include "web/browser_front_end.h"
#include "web/browser_game.h"

namespace {

void appendInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brivantelo_screen_text() {
    static std::string text;
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    text = machine != nullptr ? brivantelo::screenText(machine->display) : std::string();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int brivantelo_waiting_for_key() {
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    return machine != nullptr && machine->waitingForKey() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double brivantelo_model_seconds() {
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    return machine != nullptr ? machine->clock.elapsedSeconds() : 0.0;
}

// Every tone and beep of the model so far, one per line: "T start frequency duration" and
// "B start", in seconds of model time.
EMSCRIPTEN_KEEPALIVE const char* brivantelo_sound_timeline() {
    static std::string text;
    text.clear();
    if (const brivantelo::Machine* machine = brivantelo::runningMachine()) {
        const brivantelo::SoundTimeline& sound = machine->sound;
        char line[96];
        for (const brivantelo::ToneEvent& tone : sound.tones()) {
            std::snprintf(line, sizeof line, "T %.17g %.17g %.17g\n", tone.startSeconds,
                          tone.frequencyHz, tone.durationSeconds);
            text += line;
        }
        for (const double beep : sound.beeps()) {
            std::snprintf(line, sizeof line, "B %.17g\n", beep);
            text += line;
        }
    }
    return text.c_str();
}

// The display as the canvas shows it, for drawing the same picture elsewhere: fourteen
// 32-bit numbers (a tag, the mode, the text width, the border, the cursor's row, column and
// visibility, the current colours, the page's background and palette, the blink phase, the
// canvas's width and height), 25 × 80 text cells of three bytes (character, foreground,
// background), and the page's 320 × 200 pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brivantelo_display_dump(int* size) {
    static std::vector<std::uint8_t> dump;
    dump.clear();
    const brivantelo::web::BrowserFrontEnd* frontEnd = brivantelo::runningFrontEnd();
    if (frontEnd == nullptr) {
        *size = 0;
        return dump.data();
    }
    using namespace brivantelo;
    const Display& d = frontEnd->shown();
    for (const std::int32_t value :
         {0x31565242, d.mode == VideoMode::Graphics ? 1 : 0, d.text.width, d.border, d.cursor.row,
          d.cursor.column, d.cursorVisible ? 1 : 0, d.foreground, d.background,
          d.page.backgroundColor, d.page.palette, frontEnd->shownBlinkOn() ? 1 : 0,
          frontEnd->canvasWidth(), frontEnd->canvasHeight()}) {
        appendInt(dump, value);
    }
    for (const auto& row : d.text.cells) {
        for (const TextCell& cell : row) {
            dump.insert(dump.end(), {cell.character, cell.foreground, cell.background});
        }
    }
    dump.insert(dump.end(), d.page.pixels.begin(), d.page.pixels.end());
    *size = static_cast<int>(dump.size());
    return dump.data();
}
}
