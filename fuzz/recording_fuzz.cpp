// Recordings come from files, the page's storage and links: any text is read as one or
// refused with a fault, and one that reads is played back and continued to its end, with
// its model time bounded so that every run ends. The game recorded on while it is played
// back reads again, with the same keys.
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "console/run_on.h"
#include "flow/main_flow.h"
#include "fuzz/fuzz_target.h"
#include "headless/headless_front_end.h"
#include "recording/recording.h"

namespace {

using namespace brivantelo;

// What the program reads for a key of that name, with F1 and F2 defined as the game has them.
std::string keyText(std::string_view name) {
    Keyboard keyboard;
    keyboard.defineFunctionKey(1, "\x1a");
    keyboard.defineFunctionKey(2, "\xaf");
    deliverKey(keyboard, name);
    return keyboard.take() + std::to_string(keyboard.takeBreaks()) +
           std::to_string(keyboard.takeRefusals());
}

// How far into a game a run goes: a minute of model time, a few thousand polls.
constexpr long long runMilliseconds = 60'000;

void playBack(const Recording& recording) {
    Machine machine;
    HeadlessFrontEnd frontEnd;
    RecordingText kept;
    Playback playback;
    playback.speed = 0;
    playback.stopAtMilliseconds = runMilliseconds;
    playback.recordInto = &kept;
    runOn(machine, frontEnd, replayedProgram(runProgram, recording, playback));
    if (recording.version != recordingVersion) {
        return;
    }
    const auto again = readRecording(kept.text());
    FUZZ_CHECK(std::holds_alternative<Recording>(again));
    const Recording& keptAgain = std::get<Recording>(again);
    // No key comes from nowhere: each key recorded again is one of the recording's, though
    // the program may throw some away unread (a keyboard emptied at once), take one later
    // than a text it did not write says, or serve a Ctrl+Break before a key of the same
    // moment. A key may go by other names ("Code+26" is F1's character).
    std::map<std::string, long> left;
    for (const RecordedKey& key : recording.keys) {
        ++left[keyText(key.name)];
    }
    for (const RecordedKey& key : keptAgain.keys) {
        FUZZ_CHECK(--left[keyText(key.name)] >= 0);
    }
}

// Continued, the game goes live where it stopped, and is stopped there at once.
void goOn(Recording recording) {
    if (recording.ending == Recording::Ending::Ended ||
        recording.continuePoint() > runMilliseconds) {
        return;
    }
    Machine machine;
    HeadlessFrontEnd frontEnd;
    frontEnd.setWaitHook([](Machine&, double) { throw ProgramClosed{Stop::InputEnded}; });
    RecordingText whole("");
    runOn(machine, frontEnd, continuedProgram(runProgram, std::move(recording), whole));
    // It says how it ended, in one last line.
    const std::string& text = whole.text();
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    FUZZ_CHECK(text.ends_with("\n") &&
               (text.compare(last, 5, "stop ") == 0 || text.compare(last, 4, "end ") == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = readRecording(text);
    if (const auto* fault = std::get_if<RecordingFault>(&read)) {
        FUZZ_CHECK(fault->line >= 1 && !fault->what.empty() && fault->what.size() < 160);
        return 0;
    }
    const Recording& recording = std::get<Recording>(read);
    FUZZ_CHECK(recording.wholeLength <= size);
    long long last = 0;
    for (const RecordedKey& key : recording.keys) {
        FUZZ_CHECK(key.milliseconds >= last && knownKeyName(key.name));
        last = key.milliseconds;
    }
    FUZZ_CHECK(recording.continuePoint() >= recording.lastKeyMilliseconds());
    playBack(recording);
    goOn(recording);
    return 0;
}
