#include "window/window_front_end.h"

#include <algorithm>
#include <cmath>

#include "window/key_mapping.h"
#include "window/window_icon.h"

namespace brivantelo::window {
namespace {

using namespace frame;

// Frames are put on the screen at most this often while the program is busy; before it
// sleeps the screen is always brought up to date.
constexpr auto busyFrameInterval = std::chrono::milliseconds(8);

}  // namespace

WindowFrontEnd::WindowFrontEnd(Speaker& speaker, SteadyClock::time_point start)
    : speaker_(speaker), start_(start) {
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    const Rect size = startSize(desktop.w, desktop.h);
    window_ =
        SDL_CreateWindow("Brivantelo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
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
    SDL_StartTextInput();
}

WindowFrontEnd::~WindowFrontEnd() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

void WindowFrontEnd::advanceClock(Machine& machine) const {
    const std::chrono::duration<double> elapsed = SteadyClock::now() - start_;
    machine.clock.advanceTo(elapsed.count());
}

bool WindowFrontEnd::handle(const SDL_Event& event, Machine& machine) {
    switch (handleEvent(event, machine.keyboard)) {
        case WindowAction::Input:
            return true;
        case WindowAction::Close:
            throw ProgramClosed{};
        case WindowAction::ToggleFullScreen: {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            redrawNeeded_ = true;
            return false;
        }
        case WindowAction::Redraw:
            redrawNeeded_ = true;
            return false;
        case WindowAction::None:
            return false;
    }
    return false;
}

void WindowFrontEnd::pump(Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event, machine);
    }
    advanceClock(machine);
    speaker_.follow(machine);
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
        speaker_.follow(machine);
        present(machine);
        double wakeAt = deadlineSeconds;
        if (changesWithBlink(machine.display)) {
            wakeAt = std::min(wakeAt, nextBlinkChange(now));
        }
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

bool WindowFrontEnd::sameAsShown(const Display& display, bool blinkOn) const {
    const Display& shown = *shown_;
    if (!haveShown_ || display.mode != shown.mode || display.border != shown.border) {
        return false;
    }
    if (display.mode == VideoMode::Graphics) {
        return display.page.pixels == shown.page.pixels &&
               display.page.backgroundColor == shown.page.backgroundColor &&
               display.page.palette == shown.page.palette;
    }
    return display.text.width == shown.text.width && display.text.cells == shown.text.cells &&
           cursorRow(display) == cursorRow(shown) &&
           (cursorRow(display) < 0 || display.cursor.column == shown.cursor.column) &&
           (blinkOn == shownBlinkOn_ || !changesWithBlink(display));
}

void WindowFrontEnd::present(const Machine& machine) {
    if (window_ == nullptr) {
        return;
    }
    const Display& display = machine.display;
    const bool blinkOn = blinkVisible(machine.clock.elapsedSeconds());
    const bool changed = !sameAsShown(display, blinkOn);
    if (!changed && !redrawNeeded_) {
        return;
    }
    // The window's own pixels, drawn by us: the frame is small and changes a few times a
    // second, so no GPU driver (and its tens of megabytes) is needed.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return;
    }
    const std::uint32_t border = borderRgb(display);
    const bool resized =
        !scaler_ || scaler_->width() != surface->w || scaler_->height() != surface->h;
    if (resized) {
        scaler_.emplace(surface->w, surface->h);
    }
    // The frame lines that change: only the model's rows that differ from what is shown
    // (or blink) are drawn again.
    int from = 0;
    int to = frameHeight;
    if (changed) {
        const Display& before = *shown_;
        const bool sameLayout =
            haveShown_ && display.mode == before.mode &&
            (display.mode == VideoMode::Graphics
                 ? display.page.backgroundColor == before.page.backgroundColor &&
                       display.page.palette == before.page.palette
                 : display.text.width == before.text.width);
        if (!sameLayout) {
            renderFrame(display, blinkOn, *frame_);
        } else {
            from = frameHeight;
            to = 0;
            const bool graphics = display.mode == VideoMode::Graphics;
            const int rows = graphics ? GraphicsPage::height : TextScreen::rows;
            const int linesPerRow = graphics ? 2 : 16;
            for (int row = 0; row < rows; ++row) {
                bool differs = false;
                if (graphics) {
                    const auto* now =
                        &display.page.pixels[static_cast<std::size_t>(row) * GraphicsPage::width];
                    const auto* was =
                        &before.page.pixels[static_cast<std::size_t>(row) * GraphicsPage::width];
                    differs = !std::equal(now, now + GraphicsPage::width, was);
                } else {
                    const auto& now = display.text.cells[static_cast<std::size_t>(row)];
                    differs = now != before.text.cells[static_cast<std::size_t>(row)];
                    // The rows the cursor leaves and enters, and its row when it blinks.
                    const bool cursorHere = row == cursorRow(display) || row == cursorRow(before);
                    differs =
                        differs || (cursorHere && (blinkOn != shownBlinkOn_ ||
                                                   cursorRow(display) != cursorRow(before) ||
                                                   display.cursor.column != before.cursor.column));
                    if (!differs && blinkOn != shownBlinkOn_) {
                        differs = std::any_of(now.begin(), now.begin() + display.text.width,
                                              [](const TextCell& c) { return c.foreground >= 16; });
                    }
                }
                if (differs) {
                    renderRows(display, blinkOn, *frame_, row, row + 1);
                    from = std::min(from, row * linesPerRow);
                    to = (row + 1) * linesPerRow;
                }
            }
        }
        *shown_ = display;
        shownBlinkOn_ = blinkOn;
        haveShown_ = true;
    }
    if (redrawNeeded_ || resized || border != shownBorder_) {
        draw(surface, border, 0, surface->h);
    } else if (from < to) {
        const auto [top, bottom] = scaler_->windowRows(from, to);
        draw(surface, border, top, bottom);
    }
    shownBorder_ = border;
    redrawNeeded_ = false;
    lastPresent_ = SteadyClock::now();
    if (framesPresented_++ == 0) {
        firstFrame_ = lastPresent_;
    }
}

void WindowFrontEnd::draw(SDL_Surface* surface, std::uint32_t border, int from, int to) {
    if (from >= to) {
        return;
    }
    const Uint32 format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (direct) {
        scaler_->draw(*frame_, border, from, to, static_cast<std::uint32_t*>(surface->pixels),
                      surface->pitch / 4);
    } else {
        staging_.resize(static_cast<std::size_t>(surface->w) *
                        static_cast<std::size_t>(surface->h));
        scaler_->draw(*frame_, border, from, to, staging_.data(), surface->w);
        const std::size_t offset =
            static_cast<std::size_t>(from) * static_cast<std::size_t>(surface->w);
        SDL_ConvertPixels(surface->w, to - from, SDL_PIXELFORMAT_RGB888, staging_.data() + offset,
                          surface->w * 4, format,
                          static_cast<Uint8*>(surface->pixels) +
                              static_cast<std::ptrdiff_t>(from) * surface->pitch,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const SDL_Rect rows{0, from, surface->w, to - from};
    SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
}

}  // namespace brivantelo::window
