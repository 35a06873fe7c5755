#include "window/key_mapping.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/cp437.h"

namespace brivantelo::window {
namespace {

std::optional<Key> keyOf(SDL_Keycode symbol) {
    switch (symbol) {
        case SDLK_F1:
            return Key::F1;
        case SDLK_F2:
            return Key::F2;
        case SDLK_F3:
            return Key::F3;
        case SDLK_F4:
            return Key::F4;
        case SDLK_F5:
            return Key::F5;
        case SDLK_F6:
            return Key::F6;
        case SDLK_F7:
            return Key::F7;
        case SDLK_F8:
            return Key::F8;
        case SDLK_F9:
            return Key::F9;
        case SDLK_F10:
            return Key::F10;
        case SDLK_ESCAPE:
            return Key::Esc;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_DELETE:
            return Key::Delete;
        default:
            return std::nullopt;
    }
}

// A malformed sequence decodes to U+FFFD, which the keyboard refuses.
void typeUtf8(std::string_view text, Keyboard& keyboard) {
    for (const char32_t character : cp437::decodeUtf8(text)) {
        keyboard.type(character);
    }
}

}  // namespace

WindowAction handleEvent(const SDL_Event& event, Keyboard& keyboard) {
    switch (event.type) {
        case SDL_QUIT:
            return WindowAction::Close;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return WindowAction::Close;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    return WindowAction::Redraw;
                default:
                    return WindowAction::None;
            }
        case SDL_TEXTINPUT:
            typeUtf8(event.text.text, keyboard);
            return WindowAction::Input;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            const bool ctrl = (key.mod & KMOD_CTRL) != 0;
            const bool alt = (key.mod & KMOD_ALT) != 0;
            if (key.sym == SDLK_F11 ||
                (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
                return event.key.repeat != 0 ? WindowAction::None : WindowAction::ToggleFullScreen;
            }
            // Ctrl+Break: Pause with Ctrl, or Scroll Lock or C with Ctrl where the system
            // gives those instead.
            if (ctrl &&
                (key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_SCROLLLOCK ||
                 key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL || key.sym == SDLK_c)) {
                keyboard.pressBreak();
                return WindowAction::Input;
            }
            if (const auto mapped = keyOf(key.sym)) {
                keyboard.press(*mapped);
                return WindowAction::Input;
            }
            return WindowAction::None;
        }
        default:
            return WindowAction::None;
    }
}

}  // namespace brivantelo::window
