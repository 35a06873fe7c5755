// A program in a browser page: the browser front end's entry point.
#pragma once

#include <string>
#include <string_view>

#include "console/machine.h"
#include "recording/recording.h"

namespace brivantelo {

namespace web {
class BrowserFrontEnd;

// The page's recording of the game under way: the page has it whole as each line is written,
// and keeps it in the browser's storage (web/kept_game.js).
class PageRecording : public RecordingText {
  public:
    // A new game's.
    PageRecording();
    // A kept game's text, to go on with after its whole lines.
    explicit PageRecording(std::string kept);
    bool writeLine(std::string_view line) override;
    // The page is closed or hidden, and may never come back: the game stops here unless it
    // does, at `milliseconds` of model time. Nothing is written after an end line, nor
    // before the start line, nor twice at one time.
    void stopAt(long long milliseconds);

  private:
    std::string lastLine_;
};
}  // namespace web

// Runs `program` in the page (it sleeps through the page's timers between its steps), with
// `recording` the recording it writes, if any; returns the exit status when it has ended.
int runInBrowser(const Program& program, web::PageRecording* recording = nullptr);

// The program under way in the page and its front end, or null between programs: what the
// page reads while the program sleeps.
const Machine* runningMachine();
const web::BrowserFrontEnd* runningFrontEnd();

}  // namespace brivantelo
