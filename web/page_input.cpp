#include "web/page_input.h"

#include <array>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace brivantelo::web {
namespace {

constexpr std::array<std::pair<std::string_view, Key>, 26> keyNames{{
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"Escape", Key::Esc},
    {"Esc", Key::Esc},
    {"Enter", Key::Enter},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"Del", Key::Delete},
}};

// The key of that DOM name, if the game has one.
std::optional<Key> namedKey(std::string_view name) {
    for (const auto& [keyName, key] : keyNames) {
        if (keyName == name) {
            return key;
        }
    }
    return std::nullopt;
}

// A key whose name is one character types it.
bool isCharacter(std::string_view name) {
    return cp437::decodeUtf8(name).size() == 1;
}

}  // namespace

bool meansInput(std::string_view event) {
    if (event.empty()) {
        return false;
    }
    const std::string_view body = event.substr(1);
    switch (event.front()) {
        case 'B':
            return true;
        case 'C':
            return !body.empty();
        case 'K':
            return namedKey(body).has_value() || isCharacter(body);
        default:
            return false;
    }
}

bool deliverInput(std::string_view event, Keyboard& keyboard) {
    if (!meansInput(event)) {
        return false;
    }
    const std::string_view body = event.substr(1);
    if (event.front() == 'B') {
        keyboard.pressBreak();
    } else if (const auto key = event.front() == 'K' ? namedKey(body) : std::nullopt) {
        keyboard.press(*key);
    } else {
        // A character outside the code page reaches the keyboard too: it refuses it with a
        // beep, as every front end does.
        for (const char32_t character : cp437::decodeUtf8(body)) {
            keyboard.type(character);
        }
    }
    return true;
}

}  // namespace brivantelo::web
