// The service loop of a front end that shows the model in pixels (the window, the page):
// when to take input, move the clock, hand the sounds on, draw and sleep, as the machine's
// front-end contract has it (console/machine.h). A front end gives it the few things that
// are its platform's own: its events, a sleep with a time limit, its clock and its screen.
#pragma once

#include <optional>

#include "console/machine.h"
#include "frame/presenter.h"

namespace brivantelo::frame {

// What a pixel front end's platform does for the loop.
class PixelPlatform {
  public:
    virtual ~PixelPlatform() = default;

    // The front end's clock, in seconds from model time 0 as the model is to follow it.
    virtual double clockSeconds() const = 0;
    // Seconds on the platform's monotonic clock, for spacing frames.
    virtual double realSeconds() const = 0;
    // Takes every pending event; true if any was input for the game. An event that ends the
    // program throws ProgramClosed.
    virtual bool takeEvents(Machine& machine) = 0;
    // Sleeps for `milliseconds` (at least 1) or until an event is pending, which stays
    // queued; false if it slept its time out with no event come.
    virtual bool sleepFor(int milliseconds) = 0;
    // Hands the sounds of the model on to the platform's audio.
    virtual void followSound(const Machine& machine) = 0;
    // Called as each service point starts.
    virtual void serviceStarts(const Machine& /*machine*/) {}

    // Where a frame goes: its size in pixels, and whether the screen lost what it showed.
    struct Surface {
        int width = 0;
        int height = 0;
        bool redrawAll = false;
    };
    // The screen to draw on now, or none (the frame is not drawn).
    virtual std::optional<Surface> surface(const Machine& machine) = 0;
    // Copies the changed parts of the presenter's pixels onto the screen.
    virtual void copy(const Presenter& presenter, const ScreenChange& change) = 0;
    // Called after every present, whether it drew or not.
    virtual void presented(const Machine& /*machine*/) {}
};

class PixelLoop {
  public:
    // With `wholeMultiples` the frame keeps to whole multiples of 400 lines.
    explicit PixelLoop(PixelPlatform& platform, bool wholeMultiples = false)
        : platform_(platform), presenter_(wholeMultiples) {}

    // FrontEnd::pump, waitUntil and sleepWhileIdle.
    void pump(Machine& machine);
    void waitUntil(Machine& machine, double deadlineSeconds);
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds);

    // Puts the model on the screen now if anything it shows (or the screen) changed, at the
    // machine's time or at `modelSeconds` (a blink shown while the clock stands still).
    void present(const Machine& machine);
    void present(const Machine& machine, double modelSeconds);

    const Presenter& presenter() const { return presenter_; }

  private:
    void advanceClock(Machine& machine) const;
    // Sleeps from `nowSeconds` until the picture's next change by itself or `latestSeconds`
    // of model time; false if no event came.
    bool sleepToNextChange(const Machine& machine, double nowSeconds, double latestSeconds);

    PixelPlatform& platform_;
    Presenter presenter_;
    std::optional<double> lastPresent_;
};

}  // namespace brivantelo::frame
