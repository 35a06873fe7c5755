// The counts of the shape and tune languages: a whole number after a command letter.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brivantelo {

// Reads a whole number at `position`, blanks before it allowed, moving past it; none if no
// digit stands there. Counts stop growing at a million, more than any move or note needs.
inline std::optional<int> readCount(std::string_view text, std::size_t& position) {
    while (position < text.size() && text[position] == ' ') {
        ++position;
    }
    if (position >= text.size() || !std::isdigit(static_cast<unsigned char>(text[position]))) {
        return std::nullopt;
    }
    long value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        value = std::min(value * 10 + (text[position] - '0'), 1'000'000L);
        ++position;
    }
    return static_cast<int>(value);
}

}  // namespace brivantelo
