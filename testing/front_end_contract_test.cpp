// What every front end promises the machine (console/machine.h), held against each of them:
// the headless one, the terminal on a pty, the window on SDL's offscreen driver and the
// page's front end compiled natively, with the page's side played by testing/native_page.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/display_timing.h"
#include "console/machine.h"
#include "console/pc_colors.h"
#include "headless/headless_front_end.h"
#include "terminal/private/terminal_front_end.h"
#include "testing/native_page.h"
#include "testing/pty.h"
#include "testing/test_environment.h"
#include "web/browser_front_end.h"
#include "window/window_front_end.h"

namespace brivantelo {
namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

double realSecondsSince(SteadyClock::time_point start) {
    return Seconds(SteadyClock::now() - start).count();
}

// A key typed from outside after `delay`, from a thread of its own, as a player types it
// while the program sleeps; joined when the test ends.
class LaterKey {
  public:
    template <typename Send>
    void after(double delay, Send send) {
        thread_ = std::thread([delay, send] {
            std::this_thread::sleep_for(Seconds(delay));
            send();
        });
    }
    ~LaterKey() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::thread thread_;
};

// Counts what the machine asks of the front end, and passes it on.
class CountingFrontEnd final : public FrontEnd {
  public:
    explicit CountingFrontEnd(FrontEnd& inner) : inner_(inner) {}
    void pump(Machine& machine) override { inner_.pump(machine); }
    void waitUntil(Machine& machine, double deadlineSeconds) override {
        ++asked;
        inner_.waitUntil(machine, deadlineSeconds);
    }
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        ++asked;
        return inner_.sleepWhileIdle(machine, limitSeconds);
    }
    int asked = 0;

  private:
    FrontEnd& inner_;
};

// Each front end as the suite drives it: `frontEnd()`, a machine, and keys typed from
// outside, now (pending once the call returns) or later.
struct HeadlessSide {
    static constexpr const char* name = "Headless";
    static constexpr bool realTime = false;
    static constexpr const char* key = "k";
    HeadlessFrontEnd headless;
    Machine machine;

    FrontEnd& frontEnd() { return headless; }
    // The key comes at the first wait past `delay` of model time from now.
    void keyAfter(double delay) {
        const double at = machine.clock.elapsedSeconds() + delay;
        headless.setWaitHook([at, sent = false](Machine& m, double deadline) mutable {
            if (!sent && deadline >= at) {
                sent = true;
                m.keyboard.type(U'k');
            }
        });
    }
    void keyNow() { machine.keyboard.type(U'k'); }
};

struct TerminalSide {
    static constexpr const char* name = "Terminal";
    static constexpr bool realTime = true;
    static constexpr const char* key = "k";
    test::TestEnvironment environment = test::plainTerminal();
    test::Pty pty;
    terminal::TerminalSession session{pty.slave(), pty.slave()};
    terminal::TerminalFrontEnd terminal{session,
                                        TerminalOptions{TerminalOptions::Colors::TrueColor}};
    Machine machine;
    LaterKey later;

    TerminalSide() {
        // The terminal answers the start-up queries, and the program takes the answers in.
        machine.attach(&terminal);
        pty.output();
        pty.answer("\x1b[?62c");
        machine.wait(0.03);
        machine.attach(nullptr);
        pty.output();
    }
    FrontEnd& frontEnd() { return terminal; }
    void keyAfter(double delay) {
        later.after(delay, [this] { pty.answer(key, true); });
    }
    void keyNow() {
        pty.answer(key);
        pollfd ready{pty.slave(), POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 20000), 1);
    }
};

// SDL's offscreen driver: a window with pixels and no screen; no sound card either.
struct OffscreenVideo {
    test::TestEnvironment environment{{"SDL_VIDEODRIVER", nullptr},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"DISPLAY", nullptr},
                                      {"WAYLAND_DISPLAY", nullptr}};
    OffscreenVideo() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~OffscreenVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    bool up = false;
};

struct WindowSide {
    static constexpr const char* name = "Window";
    static constexpr bool realTime = true;
    static constexpr const char* key = "k";
    OffscreenVideo video;
    window::WindowFrontEnd window{[] { return Speaker::silent(); }, SteadyClock::now()};
    Machine machine;
    LaterKey later;

    WindowSide() {
        EXPECT_TRUE(video.up) << SDL_GetError();
        EXPECT_TRUE(window.opened()) << SDL_GetError();
    }
    FrontEnd& frontEnd() { return window; }
    static void type() {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, key, sizeof(event.text.text));
        SDL_PushEvent(&event);
    }
    void keyAfter(double delay) { later.after(delay, type); }
    void keyNow() { type(); }
};

struct PageSide {
    static constexpr const char* name = "Page";
    static constexpr bool realTime = true;
    static constexpr const char* key = "k";
    PageSide() { test::clearPageInput(); }
    web::BrowserFrontEnd page;
    Machine machine;
    LaterKey later;

    FrontEnd& frontEnd() { return page; }
    static void type() { test::pageInput(std::string("K") + key); }
    void keyAfter(double delay) { later.after(delay, type); }
    void keyNow() { type(); }
};

template <typename Side>
struct FrontEndContract : testing::Test {
    Side side;
    FrontEnd& frontEnd = side.frontEnd();

    void SetUp() override { side.machine.attach(&frontEnd); }
    void TearDown() override { side.machine.attach(nullptr); }

    // A blinking letter on the text screen, shown: the picture changes by itself.
    void showBlinkingLetter() {
        Console console(side.machine);
        console.setColor(Yellow + Blink, Blue);
        console.locate(5, 5);
        console.print({"x"});
        side.machine.pump();
    }
};

using FrontEnds = testing::Types<HeadlessSide, TerminalSide, WindowSide, PageSide>;
// Each front end's name in the tests' names.
class FrontEndNames {
  public:
    template <typename Side>
    static std::string GetName(int /*index*/) {  // NOLINT(readability-identifier-naming): gtest's
        return Side::name;
    }
};
TYPED_TEST_SUITE(FrontEndContract, FrontEnds, FrontEndNames);

// With no input, a wait ends at its deadline: never before it, in model time and (on a real
// clock) in real time; the clock then stands at it or just after.
TYPED_TEST(FrontEndContract, AWaitEndsAtItsDeadline) {
    Machine& machine = this->side.machine;
    // The clock brought up to the front end's own first: the deadline is counted from a time
    // after `start`.
    const auto start = SteadyClock::now();
    machine.pump();
    const double deadline = machine.clock.elapsedSeconds() + 0.2;
    machine.waitUntil(deadline);
    EXPECT_GE(machine.clock.elapsedSeconds(), deadline);
    EXPECT_LT(machine.clock.elapsedSeconds(), deadline + 5) << "a busy machine is late, not this";
    EXPECT_TRUE(machine.keyboard.empty());
    if (TypeParam::realTime) {
        EXPECT_GE(realSecondsSince(start), 0.19);
    }
}

// A key typed while the front end waits ends the wait at once, long before its deadline,
// and is the program's when the wait returns.
TYPED_TEST(FrontEndContract, AWaitEndsOnInput) {
    Machine& machine = this->side.machine;
    const double start = machine.clock.elapsedSeconds();
    this->side.keyAfter(0.1);
    const auto realStart = SteadyClock::now();
    while (machine.keyboard.empty() && machine.clock.elapsedSeconds() < start + 30) {
        this->frontEnd.waitUntil(machine, start + 30);
    }
    EXPECT_EQ(machine.keyboard.take(), TypeParam::key);
    if (TypeParam::realTime) {
        EXPECT_LT(machine.clock.elapsedSeconds() - start, 15) << "ended by the key";
        EXPECT_LT(realSecondsSince(realStart), 15);
        EXPECT_GE(machine.clock.elapsedSeconds() - start, 0.09) << "not before the key came";
    }
}

// Input that comes while the program sleeps idle stays pending in the front end, and the
// clock does not pass the time slept from: the machine runs the polls of the time slept
// through first; the next pump hands the key over.
TYPED_TEST(FrontEndContract, AnIdleSleepLeavesInputPendingAndTheClockWhereItSleptFrom) {
    Machine& machine = this->side.machine;
    machine.pump();
    const double before = machine.clock.elapsedSeconds();
    if (!TypeParam::realTime) {
        // A virtual clock sleeps by ticks: the machine waits each poll's tick instead.
        EXPECT_FALSE(this->frontEnd.sleepWhileIdle(machine, before + 1).has_value());
        return;
    }
    // Half a second: a busy machine may be that late to start the sleep, not later.
    this->side.keyAfter(0.5);
    const auto woke = this->frontEnd.sleepWhileIdle(machine, before + 20);
    ASSERT_TRUE(woke.has_value());
    const double slept = machine.clock.elapsedSeconds();
    EXPECT_TRUE(machine.keyboard.empty()) << "the key waits for the polls slept through";
    EXPECT_LT(slept, before + 0.4) << "the clock stays where the sleep began";
    EXPECT_GE(*woke, before + 0.49) << "woken by the key, at its time";
    EXPECT_LT(*woke, before + 15) << "woken by the key, not at the limit";
    machine.clock.catchUpTo(*woke);
    machine.pump();
    EXPECT_EQ(machine.keyboard.take(), TypeParam::key);
}

// Input already pending when a sleep starts is taken at once, where the program is.
TYPED_TEST(FrontEndContract, PendingInputIsTakenAtOnce) {
    Machine& machine = this->side.machine;
    machine.pump();
    this->side.keyNow();
    const double before = machine.clock.elapsedSeconds();
    const auto realStart = SteadyClock::now();
    if (const auto woke = this->frontEnd.sleepWhileIdle(machine, before + 20)) {
        EXPECT_LT(*woke - before, 5);
        EXPECT_LT(realSecondsSince(realStart), 5);
        EXPECT_EQ(machine.keyboard.take(), TypeParam::key);
    } else {
        EXPECT_FALSE(TypeParam::realTime);
        EXPECT_EQ(machine.keyboard.take(), TypeParam::key);
    }
}

// A program that only polls while the front end sleeps: each tick of the time slept through
// still has its poll, at its own time, and the key comes after them; the front end is asked
// far fewer times than the program polls.
TYPED_TEST(FrontEndContract, AnIdleSleepRunsThePollsItSleptThrough) {
    Machine& machine = this->side.machine;
    CountingFrontEnd counting(this->frontEnd);
    machine.attach(&counting);
    const double start = machine.clock.elapsedSeconds();
    this->side.keyAfter(0.6);
    int polls = 0;
    double last = start;
    bool inOrder = true;
    while (machine.keyboard.empty() && machine.clock.elapsedSeconds() < start + 30) {
        machine.idle();
        ++polls;
        inOrder = inOrder && machine.clock.elapsedSeconds() >= last;
        last = machine.clock.elapsedSeconds();
    }
    machine.attach(&this->frontEnd);
    EXPECT_EQ(machine.keyboard.take(), TypeParam::key);
    EXPECT_TRUE(inOrder);
    const double ticks = (machine.clock.elapsedSeconds() - start) * ticksPerSecond;
    EXPECT_NEAR(polls, ticks, 2);
    EXPECT_GE(polls, 10);
    if (TypeParam::realTime) {
        EXPECT_LT(counting.asked, polls / 2) << "the front end slept through most polls";
    }
}

// While a letter blinks and the program only polls, the sleep ends at a change of the blink,
// before the limit: the picture's next change by itself is on time.
TYPED_TEST(FrontEndContract, TheBlinkKeepsItsSchedule) {
    Machine& machine = this->side.machine;
    this->showBlinkingLetter();
    const double before = machine.clock.elapsedSeconds();
    const double limit = before + Machine::ticksPerIdleSleep / ticksPerSecond;
    const auto woke = this->frontEnd.sleepWhileIdle(machine, limit);
    if (!TypeParam::realTime) {
        EXPECT_FALSE(woke.has_value());
        return;
    }
    ASSERT_TRUE(woke.has_value());
    const auto change = nextChangeByItself(machine.display, before);
    ASSERT_TRUE(change.has_value());
    EXPECT_GE(*woke, *change - 0.002) << "not before the blink turns";
    EXPECT_LT(*woke, limit) << "at a change of the blink, not at the limit";
    // Just after one of the blink's changes, which fall every half period.
    const double sinceChange = std::fmod(*woke, blinkHalfPeriodSeconds);
    EXPECT_LT(sinceChange, 0.2) << "woke " << *woke;
}

}  // namespace
}  // namespace brivantelo
