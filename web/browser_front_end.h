// The front end of the browser page: shows the model on the page's canvas, takes the page's
// keys, hands sounds to its audio worklet and feeds the page's clock in. It holds no game
// logic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/machine.h"
#include "frame/pixel_loop.h"
#include "frame/presenter.h"
#include "speaker/timeline_follower.h"

namespace brivantelo::web {

class BrowserFrontEnd final : public FrontEnd, private frame::PixelPlatform {
  public:
    BrowserFrontEnd();

    void pump(Machine& machine) override { loop_.pump(machine); }
    void waitUntil(Machine& machine, double deadlineSeconds) override {
        loop_.waitUntil(machine, deadlineSeconds);
    }
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        return loop_.sleepWhileIdle(machine, limitSeconds);
    }

    // Puts the model on the canvas now if anything it shows (or the canvas's size) changed.
    void present(const Machine& machine) { loop_.present(machine); }

    // What the canvas shows: the display as last drawn, its blink phase and the canvas size.
    const Display& shown() const { return loop_.presenter().shown(); }
    bool shownBlinkOn() const { return loop_.presenter().shownBlinkOn(); }
    int canvasWidth() const { return loop_.presenter().width(); }
    int canvasHeight() const { return loop_.presenter().height(); }

  private:
    // The page's part of the pixel loop. Its clock: seconds since the front end started,
    // less the time the page slept past its timers.
    double clockSeconds() const override;
    double realSeconds() const override;
    // Takes every pending input event; true if any reached the keyboard. The page's event
    // that closes the program throws ProgramClosed.
    bool takeEvents(Machine& machine) override;
    // A page whose timers were held back (a hidden tab) wakes long after: its clock then goes
    // on from just after the time it was to wake, so no wait of the program is cut short by
    // the time it slept.
    bool sleepFor(int milliseconds) override;
    void followSound(const Machine& machine) override;
    // Tells the page what a viewer of a replay is to see, when that has changed.
    void serviceStarts(const Machine& machine) override;
    std::optional<Surface> surface(const Machine& machine) override;
    void copy(const frame::Presenter& presenter, const frame::ScreenChange& change) override;

    double startMs_ = 0;
    double lagSeconds_ = 0;
    ReplayStatus shownReplay_;
    // The text of the screen as last put on the canvas, to tell a blink from a new text.
    std::unique_ptr<Display> textShown_ = std::make_unique<Display>();
    // The changed parts of the presenter's pixels as the canvas takes them: RGBA bytes.
    std::unique_ptr<std::uint32_t[]> rgba_;
    std::size_t rgbaSize_ = 0;
    speaker::TimelineFollower follower_;
    std::vector<double> batch_;
    frame::PixelLoop loop_;
};

}  // namespace brivantelo::web
