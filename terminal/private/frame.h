// A frame of terminal cells: what one picture of the game looks like in the terminal.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace brivantelo::terminal {

// The colour of a cell: a PC text colour 0 to 15, or the terminal's own default.
constexpr std::int8_t defaultColor = -1;

struct TermCell {
    char32_t glyph = U' ';
    std::int8_t foreground = defaultColor;
    std::int8_t background = defaultColor;
    // Covered by an image: the cell writer leaves it alone.
    bool image = false;
    // No padding: rows of cells compare as bytes.
    std::uint8_t unused = 0;

    bool operator==(const TermCell&) const = default;
};
static_assert(std::has_unique_object_representations_v<TermCell>);

struct Frame {
    int columns = 0;
    int rows = 0;
    std::vector<TermCell> cells;
    // Rows shown as DEC double-width lines: each even column's cell then fills itself and the
    // odd column after it, whose own cell is not shown.
    std::vector<std::uint8_t> doubleWidth;
    // Rows and columns count from 0 here.
    bool cursorVisible = false;
    int cursorRow = 0;
    int cursorColumn = 0;

    Frame() = default;
    Frame(int frameColumns, int frameRows)
        : columns(frameColumns),
          rows(frameRows),
          cells(static_cast<std::size_t>(frameColumns) * static_cast<std::size_t>(frameRows)),
          doubleWidth(static_cast<std::size_t>(frameRows)) {}

    TermCell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
    const TermCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
    bool wideRow(int row) const { return doubleWidth[static_cast<std::size_t>(row)] != 0; }
    bool contains(int row, int column) const {
        return row >= 0 && row < rows && column >= 0 && column < columns;
    }

    bool operator==(const Frame&) const = default;
};

enum class ColorMode { TrueColor, Palette256, Palette16 };

}  // namespace brivantelo::terminal
