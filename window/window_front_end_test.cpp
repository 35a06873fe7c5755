#include "window/window_front_end.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "testing/test_environment.h"
#include "window/stop_signals.h"

namespace brivantelo {
namespace {

// SDL's offscreen driver: a window with pixels and no screen, so the test needs no display.
// A driver named in the environment would win over the hint, and no sound card is used.
struct OffscreenVideo : testing::Test {
    test::TestEnvironment environment{{"SDL_VIDEODRIVER", nullptr}, {"SDL_AUDIODRIVER", "dummy"}};

    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Every window's pixels painted in one colour, as no frame ever leaves them; a new surface's
// memory holds whatever was there before.
void paintWindowsBlank() {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr) {
            SDL_FillRect(surface, nullptr, 0);
        }
    }
}

// Whether the window's pixels show a picture: anything but one colour all over.
bool windowShowsAPicture() {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
        if (surface == nullptr || surface->format->BytesPerPixel != 4) {
            continue;
        }
        const auto* pixels = static_cast<const Uint32*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                if (pixels[y * surface->pitch / 4 + x] != pixels[0]) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The sound device is opened once the first picture is on the screen, never before, and
// only once.
TEST_F(OffscreenVideo, OpensTheSpeakerAfterTheFirstFrame) {
    int opened = 0;
    bool frameShownWhenOpened = false;
    Machine machine;
    Console console(machine);
    window::WindowFrontEnd frontEnd(
        [&] {
            ++opened;
            frameShownWhenOpened = windowShowsAPicture();
            return Speaker::silent();
        },
        window::WindowFrontEnd::SteadyClock::now());
    ASSERT_TRUE(frontEnd.opened()) << SDL_GetError();
    paintWindowsBlank();
    EXPECT_FALSE(windowShowsAPicture());
    console.print({"Brivantelo"});
    EXPECT_EQ(opened, 0);
    frontEnd.present(machine);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(frameShownWhenOpened);
    console.print({" ancora"});
    frontEnd.present(machine);
    machine.attach(&frontEnd);
    machine.wait(0.02);
    machine.attach(nullptr);
    EXPECT_EQ(opened, 1);
}

// The title says what a replay's viewer needs at a glance: its speed, and whether it is
// paused.
TEST(WindowTitle, ShowsTheReplaysSpeedAndPause) {
    const struct {
        ReplayStatus replay;
        const char* title;
    } cases[] = {
        {{}, "Brivantelo"},
        {{false, 4, true}, "Brivantelo"},
        {{true, 1, false}, "Brivantelo \u2014 Replica 1\u00d7"},
        {{true, 4, true}, "Brivantelo \u2014 Replica 4\u00d7 \u00b7 in pausa"},
        {{true, 100, false}, "Brivantelo \u2014 Replica 100\u00d7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(window::windowTitle(c.replay), c.title);
    }
}

// The window's title follows the replay shown, and comes back when it ends.
TEST_F(OffscreenVideo, TitlesTheWindowWithTheReplaysStatus) {
    Machine machine;
    window::WindowFrontEnd frontEnd([] { return Speaker::silent(); },
                                    window::WindowFrontEnd::SteadyClock::now());
    ASSERT_TRUE(frontEnd.opened()) << SDL_GetError();
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (const ReplayStatus replay :
         {ReplayStatus{true, 1, false}, ReplayStatus{true, 1, true}, ReplayStatus{true, 2, true},
          ReplayStatus{true, 2, false}, ReplayStatus{}}) {
        machine.replay = replay;
        frontEnd.present(machine);
        EXPECT_EQ(SDL_GetWindowTitle(window), window::windowTitle(replay));
    }
}

// A window front end that ends on the stop signals, attached to a machine of its own while it
// lasts.
struct SignalledWindow {
    window::StopSignals signals;
    Machine machine;
    window::WindowFrontEnd frontEnd{[] { return Speaker::silent(); },
                                    window::WindowFrontEnd::SteadyClock::now()};

    SignalledWindow() {
        frontEnd.endOn(signals);
        machine.attach(&frontEnd);
    }
    ~SignalledWindow() { machine.attach(nullptr); }
    SignalledWindow(const SignalledWindow&) = delete;
    SignalledWindow& operator=(const SignalledWindow&) = delete;
};
// A stop signal ends the program in the window at once, as its recording then says: SIGTERM
// and SIGINT asked it to end, SIGHUP hung its terminal up. A signal the test's own process
// ignores would be ignored by the game too, and is not sent.
TEST_F(OffscreenVideo, EndsTheProgramOnAStopSignal) {
    const struct {
        int signal;
        Stop why;
    } cases[] = {{SIGTERM, Stop::Terminated}, {SIGINT, Stop::Terminated}, {SIGHUP, Stop::HungUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        struct sigaction current {};
        if (sigaction(c.signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        SignalledWindow window;
        Machine& machine = window.machine;
        window::WindowFrontEnd& frontEnd = window.frontEnd;
        ASSERT_TRUE(frontEnd.opened()) << SDL_GetError();
        std::optional<Stop> stopped;
        const auto before = window::WindowFrontEnd::SteadyClock::now();
        kill(getpid(), c.signal);
        try {
            machine.wait(20);
        } catch (const ProgramClosed& closed) {
            stopped = closed.why;
        }
        EXPECT_EQ(stopped, c.why);
        EXPECT_EQ(frontEnd.endedBySignal(), c.signal);
        EXPECT_LT(window::WindowFrontEnd::SteadyClock::now() - before, std::chrono::seconds(5));
    }
}

// A stop of the process is no time: a wait that a stop of 1.5 s cuts in two ends its 0.6 s of
// model time after the stop, not at once when the process goes on. SIGTSTP is taken and the
// process stops itself; SIGSTOP is seen only by its SIGCONT. Another process stops this one.
TEST_F(OffscreenVideo, AStopOfTheProcessIsNoTime) {
    for (const int stop : {SIGSTOP, SIGTSTP}) {
        SCOPED_TRACE(stop);
        struct sigaction current {};
        if (stop == SIGTSTP &&
            (sigaction(stop, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)) {
            continue;
        }
        SignalledWindow window;
        Machine& machine = window.machine;
        window::WindowFrontEnd& frontEnd = window.frontEnd;
        ASSERT_TRUE(frontEnd.opened()) << SDL_GetError();
        machine.pump();
        const double deadline = machine.clock.elapsedSeconds() + 0.6;
        const auto before = window::WindowFrontEnd::SteadyClock::now();
        const pid_t test = getpid();
        const pid_t stopper = fork();
        ASSERT_GE(stopper, 0);
        if (stopper == 0) {
            usleep(200'000);
            kill(test, stop);
            usleep(1'500'000);
            kill(test, SIGCONT);
            _exit(0);
        }
        machine.waitUntil(deadline);
        const double real =
            std::chrono::duration<double>(window::WindowFrontEnd::SteadyClock::now() - before)
                .count();
        int status = 0;
        waitpid(stopper, &status, 0);
        EXPECT_GE(real, 1.5 + 0.3) << "the wait went on after the stop";
        EXPECT_LT(machine.clock.elapsedSeconds() - deadline, 0.5) << "the stop was no time";
    }
}

}  // namespace
}  // namespace brivantelo
