/*
 * Checks handleEvent and FullScreenRequests with tables of cases, using SDL events built by hand,
 * so no window is opened. In the first test an event goes through handleEvent into a Keyboard, and
 * the returned action, the queued keys and the two counters are then compared with the row. The
 * second test plays frames as a number of request() calls followed by one take(). Rows share no
 * state, since each gets its own Keyboard or FullScreenRequests.
 */
#include "window/key_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/pc_colors.h"

namespace brivantelo::window {
namespace {

// The zeroed event leaves key.repeat at 0, so F11 and Alt+Enter count as first presses; with a
// nonzero repeat handleEvent would return None for them.
SDL_Event keyDown(SDL_Keycode symbol, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event textInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copying at most size - 1 bytes into the zeroed event keeps the final NUL that handleEvent
    // relies on when it reads the text as a C string. A longer text would be cut, possibly inside
    // a UTF-8 sequence.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

// Every event the game cares about, and what reaches the keyboard: the keys as the game
// reads them, how many Ctrl+Breaks and refused characters wait to be served with a beep.
TEST(KeyMapping, TurnsEventsIntoTheGamesKeys) {
    struct Case {
        const char* what;
        SDL_Event event;
        WindowAction action;
        // One string per key taken, in order. Breaks and refusals queue no key, so they are
        // counted apart: "a€ñ" gives two keys and one refusal.
        std::vector<std::string> keys;
        int breaks = 0;
        int refusals = 0;
    };
    const std::string esc(1, keyChar::esc);
    const std::string enter(1, keyChar::enter);
    const std::string backspace(1, keyChar::backspace);
    // Keys such as F1 are two characters beginning with NUL, so their strings need the explicit
    // length 2; built from the bare literal they would be empty. Ctrl+Z gives 'z' - 'a' + 1 = 26,
    // that is \x1a, while Ctrl+C is caught earlier as a break and types no 3. In the broken UTF-8
    // row, \xc3 without its continuation byte and the stray \xff are refused once each, and the x
    // between them still arrives.
    const Case cases[] = {
        {"F1", keyDown(SDLK_F1, SDL_SCANCODE_F1), WindowAction::Input, {std::string("\0;", 2)}},
        {"F2", keyDown(SDLK_F2, SDL_SCANCODE_F2), WindowAction::Input, {std::string("\0<", 2)}},
        {"Esc", keyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), WindowAction::Input, {esc}},
        {"Enter", keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN), WindowAction::Input, {enter}},
        {"keypad Enter",
         keyDown(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER),
         WindowAction::Input,
         {enter}},
        {"Backspace",
         keyDown(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
         WindowAction::Input,
         {backspace}},
        {"Up", keyDown(SDLK_UP, SDL_SCANCODE_UP), WindowAction::Input, {std::string("\0H", 2)}},
        // The keys of a replay's viewer: Tab as the key, the rest as the characters typed
        // (the keypad's + and - type theirs too).
        {"Tab", keyDown(SDLK_TAB, SDL_SCANCODE_TAB), WindowAction::Input, {"\t"}},
        {"+ and - typed", textInput("+-"), WindowAction::Input, {"+", "-"}},
        {"Space and q typed", textInput(" q"), WindowAction::Input, {" ", "q"}},
        {"the keypad's + as a key gives nothing (it comes as text)",
         keyDown(SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS),
         WindowAction::None,
         {}},
        {"a letter as a key gives nothing (it comes as text)",
         keyDown(SDLK_a, SDL_SCANCODE_A),
         WindowAction::None,
         {}},
        {"Shift alone", keyDown(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), WindowAction::None, {}},
        {"Ctrl+Pause",
         keyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL),
         WindowAction::Input,
         {},
         1},
        {"Ctrl+Scroll Lock",
         keyDown(SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL),
         WindowAction::Input,
         {},
         1},
        {"Ctrl+C", keyDown(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), WindowAction::Input, {}, 1},
        {"Ctrl+Z types 26, as the game's F1 does",
         keyDown(SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL),
         WindowAction::Input,
         {"\x1a"}},
        {"Ctrl+A types 1",
         keyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
         WindowAction::Input,
         {"\x01"}},
        {"Ctrl+Alt+Z is no control code",
         keyDown(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LALT),
         WindowAction::None,
         {}},
        {"Pause alone", keyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE), WindowAction::None, {}},
        {"F11", keyDown(SDLK_F11, SDL_SCANCODE_F11), WindowAction::ToggleFullScreen, {}},
        {"Alt+Enter",
         keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
         WindowAction::ToggleFullScreen,
         {}},
        {"digits", textInput("12"), WindowAction::Input, {"1", "2"}},
        {"é", textInput("é"), WindowAction::Input, {"\x82"}},
        {"è", textInput("è"), WindowAction::Input, {"\x8a"}},
        {"░", textInput("░"), WindowAction::Input, {"\xb0"}},
        {"€ is not on the PC", textInput("€"), WindowAction::Input, {}, 0, 1},
        {"a mixed run", textInput("a€ñ"), WindowAction::Input, {"a", "\xa4"}, 0, 1},
        {"broken UTF-8", textInput("\xc3x\xff"), WindowAction::Input, {"x"}, 0, 2},
        {"emoji", textInput("\xf0\x9f\x90\x8e"), WindowAction::Input, {}, 0, 1},
        {"closing the window", windowEvent(SDL_WINDOWEVENT_CLOSE), WindowAction::Close, {}},
        {"resizing", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), WindowAction::Redraw, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keyboard keyboard;
        EXPECT_EQ(handleEvent(c.event, keyboard), c.action);
        std::vector<std::string> keys;
        // An empty string from take() means that no key is left, which is why the loop can stop on
        // it.
        for (std::string key = keyboard.take(); !key.empty(); key = keyboard.take()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(keyboard.takeBreaks(), c.breaks);
        EXPECT_EQ(keyboard.takeRefusals(), c.refusals);
    }
    // SDL_QUIT is an event type of its own, not a window event, and must close the program too.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Keyboard keyboard;
    EXPECT_EQ(handleEvent(quit, keyboard), WindowAction::Close);
}

// Presses of F11 between frames: the window changes at most once a frame, and a run of
// presses only if it is odd, however long (150 presses in one frame change nothing).
TEST(FullScreenRequests, ChangeTheWindowAtMostOnceAFrame) {
    const struct {
        const char* what;
        std::vector<int> pressesPerFrame;
        // One entry per frame, as take() is called once even for a frame without presses, so this
        // must be as long as pressesPerFrame.
        std::vector<bool> changes;
    } cases[] = {
        {"one press", {1, 0}, {true, false}},
        {"two presses in a frame", {2}, {false}},
        {"150 presses in a frame", {150, 0}, {false, false}},
        {"151 presses in a frame", {151, 0}, {true, false}},
        {"a press every frame", {1, 1, 1}, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FullScreenRequests requests;
        std::vector<bool> changes;
        for (const int presses : c.pressesPerFrame) {
            for (int i = 0; i < presses; ++i) {
                // Each request flips the pending flag: 151 flips from false end at true, 150 at
                // false.
                requests.request();
            }
            // Taking also clears the flag, so after 151 presses the next frame, with none, reports
            // false.
            changes.push_back(requests.take());
        }
        EXPECT_EQ(changes, c.changes);
    }
}

}  // namespace
}  // namespace brivantelo::window
