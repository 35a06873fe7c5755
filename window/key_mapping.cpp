#include "window/key_mapping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/cp437.h"

namespace brivantelo::window {
namespace {

struct KeyOfSymbol {
    SDL_Keycode symbol;
    Key key;
};

// The keys the game knows by their SDL names; the rest come as the characters they type.
constexpr std::array<KeyOfSymbol, 26> keysBySymbol{{
    {SDLK_F1, Key::F1},         {SDLK_F2, Key::F2},          {SDLK_F3, Key::F3},
    {SDLK_F4, Key::F4},         {SDLK_F5, Key::F5},          {SDLK_F6, Key::F6},
    {SDLK_F7, Key::F7},         {SDLK_F8, Key::F8},          {SDLK_F9, Key::F9},
    {SDLK_F10, Key::F10},       {SDLK_ESCAPE, Key::Esc},     {SDLK_RETURN, Key::Enter},
    {SDLK_RETURN2, Key::Enter}, {SDLK_KP_ENTER, Key::Enter}, {SDLK_BACKSPACE, Key::Backspace},
    {SDLK_TAB, Key::Tab},       {SDLK_UP, Key::Up},          {SDLK_DOWN, Key::Down},
    {SDLK_LEFT, Key::Left},     {SDLK_RIGHT, Key::Right},    {SDLK_HOME, Key::Home},
    {SDLK_END, Key::End},       {SDLK_PAGEUP, Key::PageUp},  {SDLK_PAGEDOWN, Key::PageDown},
    {SDLK_INSERT, Key::Insert}, {SDLK_DELETE, Key::Delete},
}};

std::optional<Key> keyOf(SDL_Keycode symbol) {
    const auto* found = std::find_if(keysBySymbol.begin(), keysBySymbol.end(),
                                     [symbol](const KeyOfSymbol& k) { return k.symbol == symbol; });
    return found != keysBySymbol.end() ? std::optional<Key>(found->key) : std::nullopt;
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
            // Ctrl with a letter types its code, 1 to 26, as on the PC: Ctrl+Z is 26, as F1
            // is. SDL types no text for it.
            if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
                keyboard.typeCode(static_cast<std::uint8_t>(key.sym - SDLK_a + 1));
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
