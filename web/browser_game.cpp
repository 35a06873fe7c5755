#include "web/browser_game.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>

#include "console/clock.h"
#include "console/cp437.h"
#include "console/run_on.h"
#include "web/browser_front_end.h"
#include "web/page_imports.h"
#include "web/page_input.h"

namespace brivantelo {
namespace {

const Machine* currentMachine = nullptr;
const web::BrowserFrontEnd* currentFrontEnd = nullptr;
web::PageRecording* currentRecording = nullptr;

// A code as a reader hears it: the empty cell (0) and the blank 255 are blanks.
char32_t heard(std::uint8_t code) {
    return code == 0 || code == 255 ? U' ' : cp437::glyphOf(code);
}

// The screen as a reader hears it: each row that holds text, without its trailing blanks;
// on the graphics page only the text drawn there.
std::string readableText(const Display& display) {
    std::string text;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        std::u32string line;
        for (int column = 1; column <= display.columns(); ++column) {
            if (display.mode == VideoMode::Text) {
                line += heard(display.text.at(row, column).character);
            } else {
                const auto character = display.page.intactCharacter(row, column);
                line += character ? heard(*character) : U' ';
            }
        }
        const auto end = line.find_last_not_of(U' ');
        if (end == std::u32string::npos) {
            continue;
        }
        for (const char32_t character : line.substr(0, end + 1)) {
            cp437::appendUtf8(text, character);
        }
        text += '\n';
    }
    return text;
}

}  // namespace

namespace web {

PageRecording::PageRecording() {
    brivantelo_page_recorded(text().c_str());
}

PageRecording::PageRecording(std::string kept) : RecordingText(std::move(kept)) {
    brivantelo_page_recorded(text().c_str());
}

bool PageRecording::writeLine(std::string_view line) {
    RecordingText::writeLine(line);
    lastLine_ = line;
    brivantelo_page_recorded(text().c_str());
    return true;
}

void PageRecording::stopAt(long long milliseconds) {
    const std::string line = stopLine(milliseconds, Stop::Closed);
    const bool started = text().find("\nstart ") != std::string::npos;
    if (!started || lastLine_.starts_with("end ") || lastLine_ == line) {
        return;
    }
    writeLine(line);
}

}  // namespace web

const Machine* runningMachine() {
    return currentMachine;
}

const web::BrowserFrontEnd* runningFrontEnd() {
    return currentFrontEnd;
}

int runInBrowser(const Program& program, web::PageRecording* recording) {
    Machine machine;
    machine.clock.setTimeOfDayAtStart(hostSecondsSinceMidnight());
    web::BrowserFrontEnd frontEnd;
    currentMachine = &machine;
    currentFrontEnd = &frontEnd;
    currentRecording = recording;
    try {
        runOn(machine, frontEnd, program);
    } catch (const ProgramClosed&) {
    }
    frontEnd.present(machine);
    currentMachine = nullptr;
    currentFrontEnd = nullptr;
    currentRecording = nullptr;
    brivantelo_page_ended();
    return 0;
}

}  // namespace brivantelo

// What the page reads while the program sleeps.
extern "C" {

// The screen as text for the page's live region (see readableText).
EMSCRIPTEN_KEEPALIVE const char* brivantelo_readable_text() {
    static std::string text;
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    text = machine != nullptr ? brivantelo::readableText(machine->display) : std::string();
    return text.c_str();
}

// What the program waits for: 0 nothing (it runs, or has ended), 1 any key, 2 a typed line
// (its cursor shows), 3 a typed line that is a number (the phone's keyboard shows digits).
EMSCRIPTEN_KEEPALIVE int brivantelo_wait_kind() {
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    if (machine == nullptr || !machine->waitingForKey()) {
        return 0;
    }
    const brivantelo::Display& display = machine->display;
    if (display.mode != brivantelo::VideoMode::Text || !display.cursorVisible) {
        return 1;
    }
    return machine->lineAsked == brivantelo::Answer::Number ? 3 : 2;
}

// Whether an input event (see page_input.h) means something to the game.
EMSCRIPTEN_KEEPALIVE int brivantelo_key_known(const char* event) {
    return brivantelo::web::meansInput(event) ? 1 : 0;
}

// The model time in whole milliseconds, or -1 with no program under way.
EMSCRIPTEN_KEEPALIVE double brivantelo_page_model_milliseconds() {
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    return machine != nullptr
               ? static_cast<double>(brivantelo::wholeMilliseconds(machine->clock.elapsedSeconds()))
               : -1.0;
}

// The page is being closed or hidden: the recording says where the game stopped, at once,
// so that the page's storage holds it whatever happens next.
EMSCRIPTEN_KEEPALIVE void brivantelo_page_closing() {
    const brivantelo::Machine* machine = brivantelo::runningMachine();
    if (machine != nullptr && brivantelo::currentRecording != nullptr) {
        brivantelo::currentRecording->stopAt(
            brivantelo::wholeMilliseconds(machine->clock.elapsedSeconds()));
    }
}
}
