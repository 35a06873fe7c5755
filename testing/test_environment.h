// The environment a test sets for what it starts, whatever the shell that ran the tests had:
// each variable is set (or unset) for the helper's lifetime and given back after it.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivantelo::test {

class TestEnvironment {
  public:
    // Each pair is a name and its value; a null value unsets the variable.
    TestEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name);
            saved_.emplace_back(
                name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
            put(name, value);
        }
    }
    ~TestEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            put(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
        }
    }
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

  private:
    static void put(const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A plain terminal emulator outside any multiplexer or display, with no sound card: the
// front end's start-up then depends on the test alone. The terminal's own cases (tmux,
// screen, the Linux console) set TERM, TMUX and STY themselves.
inline TestEnvironment plainTerminal(const char* term = "xterm-256color") {
    return {{"TERM", term},
            {"COLORTERM", nullptr},
            {"TMUX", nullptr},
            {"STY", nullptr},
            {"DISPLAY", nullptr},
            {"WAYLAND_DISPLAY", nullptr},
            {"SSH_CONNECTION", nullptr},
            {"SSH_TTY", nullptr},
            {"SDL_AUDIODRIVER", "dummy"}};
}

}  // namespace brivantelo::test
