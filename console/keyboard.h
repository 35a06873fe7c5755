// The keyboard buffer: what the front ends deliver, read by the game as BASIC-style key texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brivantelo {

// The characters key reads give for keys that are not letters.
namespace keyChar {
inline constexpr char esc = '\x1b';
inline constexpr char enter = '\r';
inline constexpr char backspace = '\b';
inline constexpr char tab = '\t';
}  // namespace keyChar

// Keys that arrive as keys rather than typed characters.
enum class Key {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    Esc,
    Enter,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
};

// A key's name as the model gives it ("F1", "Esc", "Enter", "Up", "PageDown" ...), and the
// key of such a name.
std::string_view keyName(Key key);
std::optional<Key> keyNamed(std::string_view name);

class Keyboard {
  public:
    // The PC buffer holds 15 keys; ours is larger so that pasted lines survive, and bounded
    // so that nothing a front end delivers can grow it without end.
    static constexpr std::size_t capacity = 256;

    // Front ends: a key, a typed Unicode character, a Ctrl+Break.
    void press(Key key);
    void type(char32_t character);
    void pressBreak() { ++pendingBreaks_; }
    // A character by its code, as Ctrl with a letter gives 1 to 26 (Ctrl+Z is 26, like F1).
    void typeCode(std::uint8_t code);

    // F1 to F10 give these texts instead of their scan codes once defined (an empty text
    // restores the scan code).
    void defineFunctionKey(int number, std::string text);

    // The next key as the game reads it: its character, or 0 and the scan code; "" if none.
    std::string take();
    bool empty() const { return buffer_.empty(); }
    void clear() { buffer_.clear(); }

    // Events the machine serves with a beep at its next service point.
    int takeBreaks();
    int takeRefusals();

    // Told of what the program takes, as it takes it: each key's text, then the Ctrl+Breaks
    // and refused characters it serves (with "" as the key). A recording listens here.
    using TakeListener = std::function<void(const std::string& key, int breaks, int refusals)>;
    void listen(TakeListener listener) { listener_ = std::move(listener); }

    // Two keyboards trade what they hold without a copy or an allocation: a replay's viewer
    // and its game take turns at one front end.
    void swap(Keyboard& other) noexcept {
        buffer_.swap(other.buffer_);
        functionKeyTexts_.swap(other.functionKeyTexts_);
        std::swap(pendingBreaks_, other.pendingBreaks_);
        std::swap(pendingRefusals_, other.pendingRefusals_);
        listener_.swap(other.listener_);
    }

  private:
    void push(std::string key);

    std::deque<std::string> buffer_;
    std::array<std::string, 10> functionKeyTexts_{};
    int pendingBreaks_ = 0;
    int pendingRefusals_ = 0;
    TakeListener listener_;
};

}  // namespace brivantelo
