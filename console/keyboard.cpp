#include "console/keyboard.h"

#include "console/cp437.h"
#include "console/pc_colors.h"

namespace brivantelo {
namespace {

// F1 to F10 have the scan codes from this one on.
constexpr int firstFunctionKeyScanCode = 59;

std::string extended(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

}  // namespace

void Keyboard::press(Key key) {
    const int index = static_cast<int>(key);
    if (key >= Key::F1 && key <= Key::F10) {
        const std::string& text = functionKeyTexts_[index];
        push(text.empty() ? extended(static_cast<std::uint8_t>(firstFunctionKeyScanCode + index))
                          : text);
        return;
    }
    switch (key) {
        case Key::Esc:
            push(std::string(1, keyChar::esc));
            break;
        case Key::Enter:
            push(std::string(1, keyChar::enter));
            break;
        case Key::Backspace:
            push(std::string(1, keyChar::backspace));
            break;
        case Key::Tab:
            push("\t");
            break;
        case Key::Up:
            push(extended(72));
            break;
        case Key::Down:
            push(extended(80));
            break;
        case Key::Left:
            push(extended(75));
            break;
        case Key::Right:
            push(extended(77));
            break;
        case Key::Home:
            push(extended(71));
            break;
        case Key::End:
            push(extended(79));
            break;
        case Key::PageUp:
            push(extended(73));
            break;
        case Key::PageDown:
            push(extended(81));
            break;
        case Key::Insert:
            push(extended(82));
            break;
        case Key::Delete:
            push(extended(83));
            break;
        default:
            break;
    }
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
