#include "web/browser_game.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "web/browser_front_end.h"
#include "web/page_imports.h"

namespace brivantelo {
namespace {

// The program under way, for the page's hooks.
Machine* runningMachine = nullptr;
web::BrowserFrontEnd* runningFrontEnd = nullptr;

// What the screen shows, in UTF-8, one line per row: the text screen, or on the graphics
// page the rows of 40 text cells that are intact, other cells as '.'.
std::string screenText(const Display& display) {
    std::string text;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        if (display.mode == VideoMode::Text) {
            for (int column = 1; column <= display.text.width; ++column) {
                cp437::appendUtf8(text, cp437::glyphOf(display.text.at(row, column).character));
            }
        } else {
            for (int column = 1; column <= GraphicsPage::textColumns; ++column) {
                const auto character = display.page.intactCharacter(row, column);
                cp437::appendUtf8(text, character ? cp437::glyphOf(*character) : U'.');
            }
        }
        text += '\n';
    }
    return text;
}

void appendInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
}

}  // namespace

int runInBrowser(const Program& program) {
    Machine machine;
    machine.clock.setTimeOfDayAtStart(brivantelo_page_time_of_day());
    web::BrowserFrontEnd frontEnd;
    machine.attach(&frontEnd);
    runningMachine = &machine;
    runningFrontEnd = &frontEnd;
    try {
        program(machine);
    } catch (const ProgramClosed&) {
    }
    frontEnd.present(machine);
    runningMachine = nullptr;
    runningFrontEnd = nullptr;
    machine.attach(nullptr);
    brivantelo_page_ended();
    return 0;
}

}  // namespace brivantelo

// Hooks for tests and benchmarks: what the player sees and whether the program waits for a
// key. They are called from the page while the program sleeps.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brivantelo_screen_text() {
    static std::string text;
    text = brivantelo::runningMachine != nullptr
               ? brivantelo::screenText(brivantelo::runningMachine->display)
               : std::string();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int brivantelo_waiting_for_key() {
    return brivantelo::runningMachine != nullptr && brivantelo::runningMachine->waitingForKey() ? 1
                                                                                                : 0;
}

EMSCRIPTEN_KEEPALIVE double brivantelo_model_seconds() {
    return brivantelo::runningMachine != nullptr
               ? brivantelo::runningMachine->clock.elapsedSeconds()
               : 0.0;
}

// Every tone and beep of the model so far, one per line: "T start frequency duration" and
// "B start", in seconds of model time.
EMSCRIPTEN_KEEPALIVE const char* brivantelo_sound_timeline() {
    static std::string text;
    text.clear();
    if (brivantelo::runningMachine != nullptr) {
        const brivantelo::SoundTimeline& sound = brivantelo::runningMachine->sound;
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
    if (brivantelo::runningFrontEnd == nullptr) {
        *size = 0;
        return dump.data();
    }
    using namespace brivantelo;
    const web::BrowserFrontEnd& frontEnd = *runningFrontEnd;
    const Display& d = frontEnd.shown();
    for (const std::int32_t value :
         {0x31565242, d.mode == VideoMode::Graphics ? 1 : 0, d.text.width, d.border, d.cursor.row,
          d.cursor.column, d.cursorVisible ? 1 : 0, d.foreground, d.background,
          d.page.backgroundColor, d.page.palette, frontEnd.shownBlinkOn() ? 1 : 0,
          frontEnd.canvasWidth(), frontEnd.canvasHeight()}) {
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
