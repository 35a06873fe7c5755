// The front end of the window: shows the model in an SDL window, takes keys from it, hands
// sounds to the speaker and feeds the real time in. It holds no game logic.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine.h"
#include "frame/pixel_loop.h"
#include "frame/presenter.h"
#include "speaker/speaker.h"
#include "window/key_mapping.h"
#include "window/stop_signals.h"

namespace brivantelo::window {

// The window's title: the game's name, and while a replay is shown its speed and whether
// it is paused.
std::string windowTitle(const ReplayStatus& replay);

class WindowFrontEnd final : public FrontEnd, private frame::PixelPlatform {
  public:
    using SteadyClock = std::chrono::steady_clock;

    // Opens the window (SDL's video must be up); `start` is when model time 0 was. With
    // `wholeMultiples` the picture keeps to whole multiples of 400 lines.
    // `openSpeaker` is called once the first frame is on the screen: a sound driver takes
    // tens of milliseconds to start, and the picture comes first.
    WindowFrontEnd(std::function<std::unique_ptr<Speaker>()> openSpeaker,
                   SteadyClock::time_point start, bool wholeMultiples = false);
    ~WindowFrontEnd() override;
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    bool opened() const { return window_ != nullptr; }

    // The stop signals end the program from here on, as `signals` hands them over; a stop of
    // the process (SIGSTOP, SIGTSTP) is then no time: the clock goes on from where it stood.
    void endOn(const StopSignals& signals) { signals_ = &signals; }
    // The signal that ended the program, if one did.
    std::optional<int> endedBySignal() const { return endedBySignal_; }

    void pump(Machine& machine) override { loop_.pump(machine); }
    void waitUntil(Machine& machine, double deadlineSeconds) override {
        loop_.waitUntil(machine, deadlineSeconds);
    }
    std::optional<double> sleepWhileIdle(Machine& machine, double limitSeconds) override {
        return loop_.sleepWhileIdle(machine, limitSeconds);
    }

    // Puts the model on the screen now if anything it shows has changed.
    void present(const Machine& machine) { loop_.present(machine); }

  private:
    // The window's part of the pixel loop.
    double clockSeconds() const override;
    double realSeconds() const override;
    bool takeEvents(Machine& machine) override;
    bool sleepFor(int milliseconds) override;
    void followSound(const Machine& machine) override;
    std::optional<Surface> surface(const Machine& machine) override;
    void copy(const frame::Presenter& presenter, const frame::ScreenChange& change) override;
    void presented(const Machine& machine) override;

    // Handles one event; true if it was input for the game.
    bool handle(const SDL_Event& event, Machine& machine);
    // F11: full screen, through the window manager or, without one, by the window itself.
    void toggleFullScreen();
    // Puts the replay's status in the title when it has changed.
    void showReplayStatus(const ReplayStatus& replay);
    // The process was stopped and has gone on: the time it stood still is not the model's.
    void continued(const StopSignals::Stopped& stopped) const;

    std::function<std::unique_ptr<Speaker>()> openSpeaker_;
    std::unique_ptr<Speaker> speaker_;
    SteadyClock::time_point start_;
    // Time the process stood stopped, which the model's clock leaves out.
    mutable SteadyClock::duration stoppedFor_{};
    // When the clock was last read: where a stop of unknown start began at the latest.
    mutable SteadyClock::time_point lastRead_;
    // Full screen made by the window itself, and where it stood before.
    bool ownFullScreen_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};
    SDL_Window* window_ = nullptr;
    SDL_Surface* drawnOn_ = nullptr;
    mutable bool redrawNeeded_ = true;
    FullScreenRequests fullScreen_;
    // What the title shows: no replay at first.
    ReplayStatus titled_;
    const StopSignals* signals_ = nullptr;
    std::optional<int> endedBySignal_;
    frame::PixelLoop loop_;
};

}  // namespace brivantelo::window
