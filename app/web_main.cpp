// brivantelo in a browser page: every game is recorded, so that the page can hand it on,
// and a recording the page was opened with is played back (web/replay.js).
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "console/recording.h"
#include "flow/main_flow.h"
#include "web/browser_game.h"

// clang-format off
EM_JS(char*, brivantelo_page_replay_text, (), {
    const text = brivanteloReplay.replayText();
    if (text === null) {
        return 0;
    }
    const size = text.length * 4 + 1;
    const pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
});

EM_JS(void, brivantelo_page_recorded, (const char* text), {
    brivanteloReplay.recorded(UTF8ToString(text));
});

EM_JS(void, brivantelo_page_refused, (int line, const char* what), {
    brivanteloReplay.refused(line, UTF8ToString(what));
});
// clang-format on

namespace {

// The recording so far, in the page as soon as each line is written.
class PageRecording : public brivantelo::RecordingText {
  public:
    PageRecording() { brivantelo_page_recorded(text().c_str()); }
    bool writeLine(std::string_view line) override {
        RecordingText::writeLine(line);
        brivantelo_page_recorded(text().c_str());
        return true;
    }
};

}  // namespace

int main() {
    if (char* text = brivantelo_page_replay_text()) {
        const std::string replay(text);
        std::free(text);
        auto read = brivantelo::readRecording(replay);
        if (auto* recording = std::get_if<brivantelo::Recording>(&read)) {
            brivantelo::Playback playback;
            playback.viewerControls = true;
            return brivantelo::runInBrowser(brivantelo::replayedProgram(
                brivantelo::runProgram, std::move(*recording), playback));
        }
        const auto& fault = std::get<brivantelo::RecordingFault>(read);
        brivantelo_page_refused(fault.line, fault.what.c_str());
    }
    PageRecording recording;
    return brivantelo::runInBrowser(brivantelo::recordedProgram(brivantelo::runProgram, recording));
}
