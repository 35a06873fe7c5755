// brivantelo in a browser page: every game is recorded and kept in the page as it goes, so
// that the page can hand it on and go on with it when it is opened again; a recording the
// page was opened with is played back, and a viewer can take the game over from it
// (web/replay.js, web/kept_game.js).
#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "flow/main_flow.h"
#include "recording/recording.h"
#include "web/browser_game.h"

// clang-format off
EM_JS(char*, brivantelo_page_replay_text, (), {
    return brivanteloReplay.programText(brivanteloReplay.replayText());
});

// 1 when the text is the game a replay played, which the viewer asked to go on with from
// where the replay ended.
EM_JS(int, brivantelo_page_replay_goes_on, (), {
    return brivanteloReplay.goesOn() ? 1 : 0;
});

EM_JS(void, brivantelo_page_replay_begins, (), {
    brivanteloReplay.begins();
});

EM_JS(void, brivantelo_page_refused, (int line, const char* what), {
    brivanteloReplay.refused(line, UTF8ToString(what));
});

EM_JS(char*, brivantelo_page_kept_text, (), {
    return brivanteloReplay.programText(brivanteloKept.text());
});

EM_JS(void, brivantelo_page_kept_refused, (int line, const char* what), {
    brivanteloKept.refused(line, UTF8ToString(what));
});

// 1 when the player has chosen English with the page's control (kept in the browser's
// storage, or for this visit where the storage is shut); Italian otherwise.
EM_JS(int, brivantelo_page_language, (), {
    return brivanteloPage.language() === 'en' ? 1 : 0;
});
// clang-format on

namespace {

brivantelo::Language chosenLanguage() {
    return brivantelo_page_language() == 1 ? brivantelo::Language::English
                                           : brivantelo::Language::Italian;
}

// The game, its screens in the language the page's control names as each one begins: a
// change shows from the next screen on, and changes nothing else.
brivantelo::Program game() {
    return brivantelo::gameProgramFollowing(chosenLanguage);
}

// A text the page handed over (malloc'd), or nothing.
std::optional<std::string> pageText(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    std::free(text);
    return copy;
}

int continued(std::string text, brivantelo::Recording recording) {
    brivantelo::web::PageRecording own(std::move(text));
    return brivantelo::runInBrowser(brivantelo::continuedProgram(game(), std::move(recording), own),
                                    &own);
}

// A replay, with the viewer's keys; the game is recorded anew as it is played back, so that
// a viewer who takes it over, or goes on from where it ended, has it whole in the page's
// recording.
int replayed(brivantelo::Recording recording) {
    brivantelo_page_replay_begins();
    brivantelo::web::PageRecording mirror;
    brivantelo::Playback playback;
    playback.viewerControls = true;
    playback.recordInto = &mirror;
    playback.statusInEnglish = chosenLanguage() == brivantelo::Language::English;
    return brivantelo::runInBrowser(
        brivantelo::replayedProgram(game(), std::move(recording), playback), &mirror);
}

}  // namespace

int main() {
    if (auto replay = pageText(brivantelo_page_replay_text())) {
        auto read = brivantelo::readRecording(*replay);
        if (auto* recording = std::get_if<brivantelo::Recording>(&read)) {
            if (brivantelo_page_replay_goes_on() == 1 && !brivantelo::whyNotContinued(*recording)) {
                return continued(std::move(*replay), std::move(*recording));
            }
            return replayed(std::move(*recording));
        }
        const auto& fault = std::get<brivantelo::RecordingFault>(read);
        brivantelo_page_refused(fault.line, fault.what.c_str());
    }
    if (auto kept = pageText(brivantelo_page_kept_text())) {
        auto read = brivantelo::readRecording(*kept);
        if (auto* recording = std::get_if<brivantelo::Recording>(&read)) {
            if (!brivantelo::whyNotContinued(*recording)) {
                return continued(std::move(*kept), std::move(*recording));
            }
            if (recording->version != brivantelo::recordingVersion) {
                brivantelo_page_kept_refused(1, "made by another version");
            }
        } else {
            const auto& fault = std::get<brivantelo::RecordingFault>(read);
            brivantelo_page_kept_refused(fault.line, fault.what.c_str());
        }
    }
    brivantelo::web::PageRecording own;
    return brivantelo::runInBrowser(brivantelo::recordedProgram(game(), own), &own);
}
