// The whole PC as the game sees it: screen, page, keyboard, speaker, clock and random
// generator, and the front end that presents them and feeds in keys and time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/random.h"
#include "console/sound.h"

namespace brivantelo {

class Machine;

// A front end shows the model and feeds keys, Ctrl+Break and time into it; it holds no game
// logic. The game calls it at every service point: each key poll and each wait.
//
// What every front end promises the machine, as a timeline of one idle sleep (the program
// only polls for keys), with t0 the model time it sleeps from:
//
//   sleep     t0 ──────────────────────────────── wake (input, a stop signal, the limit or
//             │  sleepWhileIdle(machine, limit)    the blink's last change before it) at w
//             │  · shows the model first, and then the blink at its own times
//             │    (display_timing.h), in model time counted on from t0, redrawn while it
//             │    sleeps: the blink keeps its schedule though the program does not run;
//             │  · moves the clock to no later than t0: the clock never passes the time
//             │    slept from, and input that comes meanwhile stays pending, in the front
//             │    end's queue, not in the keyboard;
//             │  · returns w, the front end's own time at the wake (not past where it was
//             │    held up: a stopped process or a hidden page goes on from where it was).
//   catch-up  t0 ── poll ── poll ── ... ── min(w, limit)
//             │  the machine runs the polls slept through at once, each at its own tick's
//             │  model time and seeing no key (Clock::catchUpTo moves the clock, past a
//             │  paced limit too), without asking the front end: nothing came before w.
//   wake      min(w, limit) ── the next pump or waitUntil
//                the poll that holds w goes on in the front end, which hands the pending
//                input to the keyboard there: the key comes at its own time, w.
//
// Input already pending when a sleep starts is taken at once, at t0, as waitUntil does. A
// wait (waitUntil) ends at its deadline or on input, whichever is first, and may return
// early (the machine asks again); it never moves the clock past the deadline by more than the
// front end's own lateness. A front end whose clock is virtual (headless) sleeps by ticks
// instead: sleepWhileIdle returns nullopt and each poll waits to its tick.
//
// The clock a front end feeds in is its own (Clock::advanceTo with its seconds since model
// time 0). A recorded or played-back game paces it (Clock::pace): it then moves in whole
// milliseconds and no further than the limit the recording sets at every service point, so
// that a front end asked to wait may see the clock held behind its own time; through an idle
// sleep the recording holds it at t0 (Clock::limitTo), and turns the w it is given into
// whole milliseconds of model time, never past the limit. A replay, or a game taken over
// from one, makes the clock follow the front end's from where the model stands
// (Clock::followHost): the first advanceTo after that only notes the front end's time as the
// origin and moves nothing, and the model runs `speed` times as fast from there
// (Clock::modelSecondsAt turns a front end's time into the model's). A front end that shows
// the blink while the clock is held reckons the blink from the model's clock plus the real
// time since it fell asleep, not from its own clock: so do the terminal with its
// sleepClockOffset_ and the pixel loop (frame/pixel_loop.h), the model time slept from
// less the front end's own time then.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Shows the model and hands pending input to it; returns at once.
    virtual void pump(Machine& machine) = 0;
    // Shows the model, then sleeps until the clock reaches `deadlineSeconds` (elapsed model
    // time) or input arrives, whichever is first, advancing the clock; may return early.
    virtual void waitUntil(Machine& machine, double deadlineSeconds) = 0;
    // The program only polls for keys (see Machine::idle and the timeline above): shows the
    // model, then sleeps until input is pending, the picture changes by itself or real time
    // reaches `limitSeconds` of model time, and returns the model time it woke at. A front
    // end whose clock is virtual sleeps by ticks instead: nullopt.
    virtual std::optional<double> sleepWhileIdle(Machine& /*machine*/, double /*limitSeconds*/) {
        return std::nullopt;
    }
    // Whether sleepWhileIdle may sleep now: while it cannot, the machine spares itself
    // noting what the program did at each poll.
    virtual bool sleepsWhileIdle() const { return true; }
};

// Why a program was stopped from outside, as its recording notes it.
enum class Stop {
    Closed,         // its window or page was closed, its test ended
    HungUp,         // its terminal hung up
    Terminated,     // it was asked to end (SIGTERM; in a window SIGINT too)
    ReplayStopped,  // Esc or q stopped the replay it was watched in
    ReplayEnded,    // the replay it was watched in came to the end of its recording
    InputEnded,     // the keys it was given ran out
    TooLong,        // its recording came to the longest a recording may be
};

// Thrown from a front end's pump or wait when the program must end at once; the main flow
// lets it pass and returns.
struct ProgramClosed {
    Stop why = Stop::Closed;
};

// What a viewer of a replay is shown beside the PC's screen, where there is room for it.
struct ReplayStatus {
    bool replaying = false;
    int speed = 1;
    bool paused = false;
    // The viewer reads the game's texts in English: so is the line.
    bool inEnglish = false;

    bool operator==(const ReplayStatus&) const = default;
};

// One line for a viewer: "Replica 4×", "Replica 4× · in pausa", with the keys (in English
// "Replay 4×", "Replay 4× · paused").
std::string replayStatusText(const ReplayStatus& status);

// What a line typed at a question is to be: not the PC's notion, for a front end that offers
// a keyboard to fit (a phone's digits for a number).
enum class Answer { Text, Number };

class Machine {
  public:
    Display display;
    Keyboard keyboard;
    SoundTimeline sound;
    Clock clock;
    RandomGenerator random;
    // Not the PC's: set while a recording is played back.
    ReplayStatus replay;
    // Not the PC's: what the line being typed answers, while one is.
    std::optional<Answer> lineAsked;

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
    //
    // A program that did nothing since its last poll but poll (the picture the same, no
    // sound, no reading of the time of day) is idle: the front end then sleeps until a key,
    // the picture's next change by itself (the blink) or about a second, instead of waking
    // at every tick. On waking, the polls of the ticks slept through are run at once, each at
    // its own model time and seeing no key, so that the program computes what it would have
    // (a random number drawn per poll, a count of polls), and the key comes at its own time.
    void idle(double maxSeconds = 1 / ticksPerSecond);
    // The same in a wait for a key that ends at `deadlineSeconds`: no poll and no sleep go
    // past it.
    void idleUntil(double deadlineSeconds);
    // The same in a loop that only waits for a key, where nothing the program does between
    // polls shows until one comes (as a count of polls for a pause would): the front end
    // sleeps until a key or the picture's next change by itself, for up to an hour, so that
    // a still screen does not wake; the polls slept through are run on waking, as above.
    void idleForKey();
    void beep();
    // Once trapped, every Ctrl+Break is served with a beep.
    void trapBreak() { breakTrapped_ = true; }
    // True while the program sleeps in `idle`: it polls for a key and none is pending.
    bool waitingForKey() const { return waitingForKey_; }

    // The longest an idle program sleeps, in its polls' ticks (just over a second): a program
    // that counts its polls as a pause is then at most this late on the screen.
    static constexpr int ticksPerIdleSleep = 19;
    // The longest a program that only waits for a key sleeps, in its polls' ticks (an hour):
    // on waking an hour's polls take a few milliseconds.
    static constexpr int ticksPerKeySleep = 65'536;

  private:
    void idleFor(double maxSeconds, double latestSeconds, int ticksPerSleep);
    void serveEvents();
    // Whether the program did nothing but poll since the last call; takes note of what it
    // has done for the next.
    bool quietSinceLastIdle();

    // What the program has done, as far as it shows or hangs on the time.
    struct Doings {
        std::unique_ptr<Display> display = std::make_unique<Display>();
        std::size_t tones = 0;
        std::size_t beeps = 0;
        double soundEndSeconds = 0;
        std::uint64_t timeOfDayReads = 0;
    };

    FrontEnd* frontEnd_ = nullptr;
    bool waitingForKey_ = false;
    bool breakTrapped_ = false;
    Doings lastIdle_;
    // Model time up to which the polls slept through are still being run: until then the
    // front end is not asked, as no input came before it.
    double catchUpSeconds_ = 0;
};

// A program that runs on the machine: the game, or a test's own. Front ends are handed one
// and know nothing of what it does.
using Program = std::function<void(Machine&)>;

}  // namespace brivantelo
