// The languages the game's texts are written in, and what a table of texts is checked for.
#pragma once

#include <optional>
#include <string_view>

namespace brivantelo {

// Italian is the game's own; English is a translation laid out on the same screens.
enum class Language { Italian, English };

// The language a short name stands for ("it", "en"); nothing for any other name.
constexpr std::optional<Language> languageNamed(std::string_view name) {
    if (name == "it") {
        return Language::Italian;
    }
    if (name == "en") {
        return Language::English;
    }
    return std::nullopt;
}

// Where a text starts on its screen; rows and columns count from 1.
struct Place {
    int row;
    int column;
};

// A screen's table of texts in the language chosen.
template <typename Texts>
constexpr const Texts& textsIn(Language language, const Texts& italian, const Texts& english) {
    return language == Language::English ? english : italian;
}

// The cells a text written in UTF-8 takes on the screen: one per character, as every
// character of the tables is one code page 437 code.
constexpr int cellCount(std::string_view utf8) {
    int cells = 0;
    for (const char byte : utf8) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++cells;
        }
    }
    return cells;
}

// Printable ASCII only, which code page 437 holds as it is: what the English texts keep to.
constexpr bool isPlainText(std::string_view text) {
    for (const char character : text) {
        if (character < ' ' || character > '~') {
            return false;
        }
    }
    return true;
}

// A translation takes no more cells than the text it stands for, so that it stays inside
// the field that text has on its screen.
constexpr bool fitsField(std::string_view translation, std::string_view original) {
    return cellCount(translation) <= cellCount(original);
}

// `cells` printed from `column` end on that row of a screen `width` columns wide.
constexpr bool endsWithinRow(int column, int cells, int width) {
    return column + cells - 1 <= width;
}
constexpr bool endsWithinRow(int column, std::string_view text, int width) {
    return endsWithinRow(column, cellCount(text), width);
}

}  // namespace brivantelo
