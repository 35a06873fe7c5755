#include "console/keyboard.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/cp437.h"

namespace brivantelo {
namespace {

// A key's name, and what reading it gives: its character, or for a key without one
// (character 0), 0 and the PC's scan code. F1 to F10 give theirs until they are given a text.
struct KeyReading {
    Key key;
    std::string_view name;
    char character = 0;
    std::uint8_t scanCode = 0;
};
constexpr auto keyReadings = std::to_array<KeyReading>({
    {Key::F1, "F1", 0, 59},
    {Key::F2, "F2", 0, 60},
    {Key::F3, "F3", 0, 61},
    {Key::F4, "F4", 0, 62},
    {Key::F5, "F5", 0, 63},
    {Key::F6, "F6", 0, 64},
    {Key::F7, "F7", 0, 65},
    {Key::F8, "F8", 0, 66},
    {Key::F9, "F9", 0, 67},
    {Key::F10, "F10", 0, 68},
    {Key::Esc, "Esc", keyChar::esc},
    {Key::Enter, "Enter", keyChar::enter},
    {Key::Backspace, "Backspace", keyChar::backspace},
    {Key::Tab, "Tab", keyChar::tab},
    {Key::Up, "Up", 0, 72},
    {Key::Down, "Down", 0, 80},
    {Key::Left, "Left", 0, 75},
    {Key::Right, "Right", 0, 77},
    {Key::Home, "Home", 0, 71},
    {Key::End, "End", 0, 79},
    {Key::PageUp, "PageUp", 0, 73},
    {Key::PageDown, "PageDown", 0, 81},
    {Key::Insert, "Insert", 0, 82},
    {Key::Delete, "Delete", 0, 83},
});

// Every key has its row, at the place of its number.
constexpr bool readingsInKeyOrder() {
    for (std::size_t i = 0; i < keyReadings.size(); ++i) {
        if (static_cast<std::size_t>(keyReadings[i].key) != i) {
            return false;
        }
    }
    return keyReadings.size() == static_cast<std::size_t>(Key::Delete) + 1;
}
static_assert(readingsInKeyOrder());

}  // namespace

std::string_view keyName(Key key) {
    const auto index = static_cast<std::size_t>(key);
    return index < keyReadings.size() ? keyReadings[index].name : std::string_view();
}

std::optional<Key> keyNamed(std::string_view name) {
    for (const KeyReading& reading : keyReadings) {
        if (reading.name == name) {
            return reading.key;
        }
    }
    return std::nullopt;
}

void Keyboard::press(Key key) {
    const auto index = static_cast<std::size_t>(key);
    if (index >= keyReadings.size()) {
        return;
    }
    if (key >= Key::F1 && key <= Key::F10 && !functionKeyTexts_[index].empty()) {
        push(functionKeyTexts_[index]);
        return;
    }
    const KeyReading& reading = keyReadings[index];
    push(reading.character != 0 ? std::string(1, reading.character)
                                : std::string{'\0', static_cast<char>(reading.scanCode)});
}

void Keyboard::type(char32_t character) {
    const auto code = cp437::fromUnicode(character);
    // The glyphs of the control codes cannot be typed on a PC keyboard; refuse them too.
    if (!code || *code < 32) {
        ++pendingRefusals_;
        return;
    }
    push(std::string(1, static_cast<char>(*code)));
}

void Keyboard::typeCode(std::uint8_t code) {
    if (code == 0) {
        return;
    }
    push(std::string(1, static_cast<char>(code)));
}

void Keyboard::defineFunctionKey(int number, std::string text) {
    if (number >= 1 && number <= static_cast<int>(functionKeyTexts_.size())) {
        functionKeyTexts_[number - 1] = std::move(text);
    }
}

std::string Keyboard::take() {
    if (buffer_.empty()) {
        return {};
    }
    std::string key = std::move(buffer_.front());
    buffer_.pop_front();
    if (listener_) {
        listener_(key, 0, 0);
    }
    return key;
}

int Keyboard::takeBreaks() {
    const int breaks = pendingBreaks_;
    pendingBreaks_ = 0;
    if (listener_ && breaks > 0) {
        listener_({}, breaks, 0);
    }
    return breaks;
}

int Keyboard::takeRefusals() {
    const int refusals = pendingRefusals_;
    pendingRefusals_ = 0;
    if (listener_ && refusals > 0) {
        listener_({}, 0, refusals);
    }
    return refusals;
}

void Keyboard::push(std::string key) {
    // A full buffer refuses the key with a beep, as the PC's does.
    if (buffer_.size() >= capacity) {
        ++pendingRefusals_;
        return;
    }
    buffer_.push_back(std::move(key));
}

}  // namespace brivantelo
