// The whole PC as the game sees it: screen, page, keyboard, speaker, clock and random
// generator, and the front end that presents them and feeds in keys and time.
#pragma once

#include <functional>

#include "console/clock.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/random.h"
#include "console/sound.h"

namespace brivantelo {

class Machine;

// A front end shows the model and feeds keys, Ctrl+Break and time into it; it holds no game
// logic. The game calls it at every service point: each key poll and each wait.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Shows the model and hands pending input to it; returns at once.
    virtual void pump(Machine& machine) = 0;
    // Shows the model, then sleeps until the clock reaches `deadlineSeconds` (elapsed model
    // time) or input arrives, whichever is first, advancing the clock; may return early.
    virtual void waitUntil(Machine& machine, double deadlineSeconds) = 0;
};

// Thrown from a front end's pump or wait when the program must end at once (its window
// was closed, its test ended); the main flow lets it pass and returns.
struct ProgramClosed {};

class Machine {
  public:
    Display display;
    Keyboard keyboard;
    SoundTimeline sound;
    Clock clock;
    RandomGenerator random;

    void attach(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }
    FrontEnd* frontEnd() const { return frontEnd_; }

    // A service point: input is taken in, and every pending Ctrl+Break and refused character
    // is answered with a beep before the program goes on.
    void pump();
    // Sleeps (never spins) until `seconds` of model time have passed, serving input meanwhile.
    // Model time is monotonic, so a wait ends on time even when the time of day passes
    // midnight.
    void wait(double seconds);
    void waitUntil(double deadlineSeconds);
    // Sleeps until a key is pending or `maxSeconds` (one clock tick) have passed: what a key
    // poll does when it found nothing, so that polling loops do not burn a core.
    void idle(double maxSeconds = 1 / ticksPerSecond);
    void beep();
    // Once trapped, every Ctrl+Break is served with a beep.
    void trapBreak() { breakTrapped_ = true; }
    // True while the program sleeps in `idle`: it polls for a key and none is pending.
    bool waitingForKey() const { return waitingForKey_; }

  private:
    void serveEvents();

    FrontEnd* frontEnd_ = nullptr;
    bool waitingForKey_ = false;
    bool breakTrapped_ = false;
};

// A program that runs on the machine: the game, or a test's own. Front ends are handed one
// and know nothing of what it does.
using Program = std::function<void(Machine&)>;

}  // namespace brivantelo
