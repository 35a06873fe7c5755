// The front end of the browser page: shows the model on the page's canvas, takes the page's
// keys, hands sounds to its audio worklet and feeds the page's clock in. It holds no game
// logic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/machine.h"
#include "frame/presenter.h"
#include "speaker/timeline_follower.h"

namespace brivantelo::web {

class BrowserFrontEnd final : public FrontEnd {
  public:
    BrowserFrontEnd();

    void pump(Machine& machine) override;
    void waitUntil(Machine& machine, double deadlineSeconds) override;
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override;

    // Puts the model on the canvas now if anything it shows (or the canvas's size) changed.
    void present(const Machine& machine);

    // What the canvas shows: the display as last drawn, its blink phase and the canvas size.
    const Display& shown() const { return presenter_.shown(); }
    bool shownBlinkOn() const { return presenter_.shownBlinkOn(); }
    int canvasWidth() const { return presenter_.width(); }
    int canvasHeight() const { return presenter_.height(); }

  private:
    // The page's clock as the model follows it: seconds since the front end started, less
    // the time the page slept past its timers.
    double pageSeconds() const;
    // Moves model time to the page's clock (a replay's clock reckons from these times).
    void advanceClock(Machine& machine) const;
    // Sleeps (whole milliseconds, rounded up: a timer may fire up to a millisecond early, and
    // an early wake would only sleep again). A page whose timers were held back (a hidden
    // tab) wakes long after: its clock then goes on from just after the time it was to wake,
    // so no wait of the program is cut short by the time it slept.
    void sleep(double seconds);
    // Takes every pending input event; true if any reached the keyboard. The page's event
    // that closes the program throws ProgramClosed.
    bool takeInput(Machine& machine);
    // Tells the page what a viewer of a replay is to see, when that has changed.
    void showReplay(const Machine& machine);
    void followSound(const Machine& machine);

    double startMs_ = 0;
    double lagSeconds_ = 0;
    double lastPresentMs_ = -1e9;
    ReplayStatus shownReplay_;
    frame::Presenter presenter_;
    // The changed rows of the presenter's pixels as the canvas takes them: RGBA bytes.
    std::vector<std::uint32_t> rgba_;
    speaker::TimelineFollower follower_;
    std::vector<double> batch_;
};

}  // namespace brivantelo::web
