#include "window/window_front_end.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/console.h"
#include "testing/test_environment.h"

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

}  // namespace
}  // namespace brivantelo
