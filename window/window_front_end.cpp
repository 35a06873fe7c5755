#include "window/window_front_end.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "window/key_mapping.h"
#include "window/window_icon.h"
#include "window/window_manager.h"

namespace brivantelo::window {
namespace {

using namespace frame;

// Frames are put on the screen at most this often while the program is busy; before it
// sleeps the screen is always brought up to date.
constexpr auto busyFrameInterval = std::chrono::milliseconds(8);

constexpr char gameTitle[] = "Brivantelo";

}  // namespace

std::string windowTitle(const ReplayStatus& replay) {
    const std::string status = replayStatusText(replay);
    if (status.empty()) {
        return gameTitle;
    }
    // The status's first parts, the speed and the pause; the keys would not fit a title bar.
    constexpr std::string_view separator = " \u00b7 ";
    std::size_t end = status.find(separator);
    if (replay.paused && end != std::string::npos) {
        end = status.find(separator, end + separator.size());
    }
    return std::string(gameTitle) + " \u2014 " + status.substr(0, end);
}

WindowFrontEnd::WindowFrontEnd(std::function<std::unique_ptr<Speaker>()> openSpeaker,
                               SteadyClock::time_point start, bool wholeMultiples)
    : openSpeaker_(std::move(openSpeaker)),
      start_(start),
      wholeMultiples_(wholeMultiples),
      presenter_(wholeMultiples) {
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    const Rect size = startSize(desktop.w, desktop.h, wholeMultiples_);
    window_ =
        SDL_CreateWindow(gameTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        return;
    }
    // The icon the desktop entry shows, so that the running game looks the same.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(iconPixels.data()), iconSize, iconSize,
                                 32, iconSize * static_cast<int>(sizeof(std::uint32_t)), 0x00FF0000,
                                 0x0000FF00, 0x000000FF, 0xFF000000);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    // The game has no use for the mouse: moving it over the window wakes nothing.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_StartTextInput();
}

WindowFrontEnd::~WindowFrontEnd() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

double WindowFrontEnd::modelSeconds() const {
    return std::chrono::duration<double>(SteadyClock::now() - start_).count();
}

void WindowFrontEnd::advanceClock(Machine& machine) const {
    machine.clock.advanceTo(modelSeconds());
}

bool WindowFrontEnd::handle(const SDL_Event& event, Machine& machine) {
    if (const auto signal = signals_ != nullptr ? signals_->signalOf(event) : std::nullopt) {
        endedBySignal_ = signal;
        throw ProgramClosed{stopOf(*signal)};
    }
    switch (handleEvent(event, machine.keyboard)) {
        case WindowAction::Input:
            return true;
        case WindowAction::Close:
            throw ProgramClosed{};
        case WindowAction::ToggleFullScreen:
            fullScreen_.request();
            redrawNeeded_ = true;
            return false;
        case WindowAction::Redraw:
            redrawNeeded_ = true;
            return false;
        case WindowAction::None:
            return false;
    }
    return false;
}

void WindowFrontEnd::follow(const Machine& machine) {
    if (speaker_) {
        speaker_->follow(machine);
    }
}

void WindowFrontEnd::pump(Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event, machine);
    }
    advanceClock(machine);
    follow(machine);
    if (SteadyClock::now() - lastPresent_ >= busyFrameInterval) {
        present(machine);
    }
}

void WindowFrontEnd::waitUntil(Machine& machine, double deadlineSeconds) {
    for (;;) {
        advanceClock(machine);
        const double now = machine.clock.elapsedSeconds();
        if (now >= deadlineSeconds) {
            return;
        }
        follow(machine);
        present(machine);
        const double wakeAt = Presenter::nextWake(machine.display, now, deadlineSeconds);
        const int timeoutMs = std::max(1, static_cast<int>(std::ceil((wakeAt - now) * 1000.0)));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
            bool input = handle(event, machine);
            while (SDL_PollEvent(&event) != 0) {
                input = handle(event, machine) || input;
            }
            if (input) {
                advanceClock(machine);
                return;
            }
        }
    }
}

std::optional<double> WindowFrontEnd::sleepWhileIdle(Machine& machine, double limitSeconds) {
    SDL_Event event;
    bool input = false;
    while (SDL_PollEvent(&event) != 0) {
        input = handle(event, machine) || input;
    }
    advanceClock(machine);
    const double now = machine.clock.elapsedSeconds();
    if (input || now >= limitSeconds) {
        return now;
    }
    follow(machine);
    present(machine);
    const double wakeAt = Presenter::nextWake(machine.display, now, limitSeconds);
    // Woken by the next event, which stays queued for the pump after the polls slept through.
    SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::ceil((wakeAt - now) * 1000))));
    return modelSeconds();
}

void WindowFrontEnd::toggleFullScreen() {
    if (ownFullScreen_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        ownFullScreen_ = false;
    } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
    } else if (windowManagerRuns(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // SDL's full screen is a request to a window manager: without one the window would
        // keep its size while SDL drew for the screen's, cropped and shifted. The window
        // covers the screen itself instead.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect screen{0, 0, 0, 0};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        ownFullScreen_ = true;
    }
    redrawNeeded_ = true;
}

void WindowFrontEnd::present(const Machine& machine) {
    if (window_ == nullptr) {
        return;
    }
    if (fullScreen_.take()) {
        toggleFullScreen();
    }
    showReplayStatus(machine.replay);
    // The window's own pixels, drawn by us: the frame is small and changes a few times a
    // second, so no GPU driver (and its tens of megabytes) is needed.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return;
    }
    const ScreenRows rows = presenter_.update(machine.display, machine.clock.elapsedSeconds(),
                                              surface->w, surface->h, redrawNeeded_);
    redrawNeeded_ = false;
    if (!rows.empty()) {
        copy(surface, rows);
        lastPresent_ = SteadyClock::now();
    }
    if (!speaker_ && presenter_.hasShown()) {
        speaker_ = openSpeaker_();
        follow(machine);
    }
}

void WindowFrontEnd::showReplayStatus(const ReplayStatus& replay) {
    // Only a change: a window manager redraws the title bar for every new title.
    if (replay == titled_) {
        return;
    }
    titled_ = replay;
    setWindowTitle(window_, windowTitle(replay));
}

void WindowFrontEnd::copy(SDL_Surface* surface, ScreenRows rows) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    const std::size_t offset =
        static_cast<std::size_t>(rows.top) * static_cast<std::size_t>(surface->w);
    SDL_ConvertPixels(surface->w, rows.bottom - rows.top, SDL_PIXELFORMAT_RGB888,
                      presenter_.pixels() + offset, surface->w * 4, surface->format->format,
                      static_cast<Uint8*>(surface->pixels) +
                          static_cast<std::ptrdiff_t>(rows.top) * surface->pitch,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const SDL_Rect rect{0, rows.top, surface->w, rows.bottom - rows.top};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

}  // namespace brivantelo::window
