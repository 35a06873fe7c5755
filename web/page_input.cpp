#include "web/page_input.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace brivantelo::web {
namespace {

// The browser's names for keys that the model names otherwise; the rest go by the model's.
constexpr std::array<std::pair<std::string_view, Key>, 6> browserKeyNames{{
    {"Escape", Key::Esc},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Del", Key::Delete},
}};

// Keys with Ctrl that reach the program as the character they give, as on the PC: Ctrl+Z is
// 26 (what F1 gives too).
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 1> controlKeys{{
    {"Ctrl+z", 26},
}};

std::optional<std::uint8_t> controlCode(std::string_view name) {
    for (const auto& [controlName, code] : controlKeys) {
        if (controlName == name) {
            return code;
        }
    }
    return std::nullopt;
}

// The key of that DOM name, if the game has one.
std::optional<Key> namedKey(std::string_view name) {
    for (const auto& [browserName, key] : browserKeyNames) {
        if (browserName == name) {
            return key;
        }
    }
    return keyNamed(name);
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
            return namedKey(body).has_value() || controlCode(body).has_value() || isCharacter(body);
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
    } else if (const auto code = event.front() == 'K' ? controlCode(body) : std::nullopt) {
        keyboard.typeCode(*code);
    } else {
        // A character outside the code page reaches the keyboard too: it refuses it with a
        // beep, as every front end does.
        for (const char32_t character : cp437::decodeUtf8(body)) {
            keyboard.type(character);
        }
    }
    return true;
}

bool closesProgram(std::string_view event) {
    return event == "X";
}

}  // namespace brivantelo::web
