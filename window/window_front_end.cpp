#include "window/window_front_end.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "window/key_mapping.h"
#include "window/window_icon.h"
#include "window/window_manager.h"

namespace brivantelo::window {
namespace {

using namespace frame;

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
      lastRead_(start),
      loop_(*this, wholeMultiples) {
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    const Rect size = startSize(desktop.w, desktop.h, wholeMultiples);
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

double WindowFrontEnd::clockSeconds() const {
    if (const auto stopped = signals_ != nullptr ? signals_->takeContinued() : std::nullopt) {
        continued(*stopped);
    }
    lastRead_ = SteadyClock::now();
    return std::chrono::duration<double>(lastRead_ - start_ - stoppedFor_).count();
}

double WindowFrontEnd::realSeconds() const {
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

void WindowFrontEnd::continued(const StopSignals::Stopped& stopped) const {
    // A SIGSTOP is seen only when it ends: the stop began after the clock was last read, and
    // the time since then is left out. That may leave out some of a sleep that came before
    // it, never the stop itself.
    const SteadyClock::time_point since = std::max(stopped.since.value_or(lastRead_), lastRead_);
    const SteadyClock::time_point now = SteadyClock::now();
    if (now > since) {
        stoppedFor_ += now - since;
    }
    redrawNeeded_ = true;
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

void WindowFrontEnd::followSound(const Machine& machine) {
    if (speaker_) {
        speaker_->follow(machine);
    }
}

bool WindowFrontEnd::takeEvents(Machine& machine) {
    SDL_Event event;
    bool input = false;
    while (SDL_PollEvent(&event) != 0) {
        input = handle(event, machine) || input;
    }
    return input;
}

bool WindowFrontEnd::sleepFor(int milliseconds) {
    // Woken by the next event, which stays queued.
    return SDL_WaitEventTimeout(nullptr, milliseconds) != 0;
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

std::optional<frame::PixelPlatform::Surface> WindowFrontEnd::surface(const Machine& machine) {
    if (window_ == nullptr) {
        return std::nullopt;
    }
    if (fullScreen_.take()) {
        toggleFullScreen();
    }
    showReplayStatus(machine.replay);
    // The window's own pixels, drawn by us: the frame is small and changes a few times a
    // second, so no GPU driver (and its tens of megabytes) is needed.
    drawnOn_ = SDL_GetWindowSurface(window_);
    if (drawnOn_ == nullptr) {
        return std::nullopt;
    }
    const Surface surface{drawnOn_->w, drawnOn_->h, redrawNeeded_};
    redrawNeeded_ = false;
    return surface;
}

void WindowFrontEnd::presented(const Machine& machine) {
    if (drawnOn_ != nullptr && !speaker_ && loop_.presenter().hasShown()) {
        speaker_ = openSpeaker_();
        followSound(machine);
    }
    drawnOn_ = nullptr;
}

void WindowFrontEnd::showReplayStatus(const ReplayStatus& replay) {
    // Only a change: a window manager redraws the title bar for every new title.
    if (replay == titled_) {
        return;
    }
    titled_ = replay;
    setWindowTitle(window_, windowTitle(replay));
}

void WindowFrontEnd::copy(const Presenter& presenter, const ScreenChange& change) {
    SDL_Surface* surface = drawnOn_;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    const int bytesPerPixel = surface->format->BytesPerPixel;
    std::vector<SDL_Rect> rects;
    rects.reserve(change.rects.size());
    for (const Rect& rect : change.rects) {
        const std::size_t offset =
            static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(surface->w) +
            static_cast<std::size_t>(rect.x);
        SDL_ConvertPixels(rect.width, rect.height, SDL_PIXELFORMAT_RGB888,
                          presenter.pixels() + offset, surface->w * 4, surface->format->format,
                          static_cast<Uint8*>(surface->pixels) +
                              static_cast<std::ptrdiff_t>(rect.y) * surface->pitch +
                              static_cast<std::ptrdiff_t>(rect.x) * bytesPerPixel,
                          surface->pitch);
        rects.push_back({rect.x, rect.y, rect.width, rect.height});
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace brivantelo::window
