// Helpers for the race tests: a prepared game state and a page painted as the course's table
// describes it, to compare with what the program drew.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/glyphs.h"
#include "game/game_state.h"

namespace brivantelo::test {

// A state as start-up leaves it: the two poses, the horses at the start line.
inline GameState startedState() {
    GameState state;
    state.gallopFrame1 = gallopFrame1Shape;
    state.gallopFrame2 = gallopFrame2Shape;
    state.soundOn = 0;
    return state;
}

// The two poses as pictures: 'O' the reference point, 'X' a drawn pixel; columns x -10 to +3.
inline const std::vector<std::string> pose1Picture{
    "..........O...", "..........XXXX", ".XX..XXXX.XXXX", ".X.XXXX.XXX...",
    "...X....X.....", "..XX....X.....", "..X.....XX....", "..X......X....",
};
inline const std::vector<std::string> pose2Picture{
    "..........O...", "XXX..XXXX.XXXX", "...XXXX.XXXXXX", "..X.....X.....",
    "..X.....X.....", ".X.......X....", ".XX....XXX....",
};

// A page painted by hand, in the same drawing order as the program.
class ExpectedPage {
  public:
    void verticalLine(int x, int y1, int y2, int color) {
        for (int y = y1; y <= y2; ++y) {
            set(x, y, color);
        }
    }
    void horizontalLine(int y, int x1, int x2, int color) {
        for (int x = x1; x <= x2; ++x) {
            set(x, y, color);
        }
    }
    void cell(int row, int column, std::uint8_t code) {
        const auto& glyph = glyphs::font8x8()[code];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                set((column - 1) * 8 + x, (row - 1) * 8 + y, (glyph[y] & (0x80 >> x)) ? 3 : 0);
            }
        }
    }
    void text(int row, int column, std::string_view codes) {
        for (const char c : codes) {
            cell(row, column++, static_cast<std::uint8_t>(c));
        }
    }
    void sprite(const std::vector<std::string>& picture, int x, int y, int color) {
        for (int dy = 0; dy < static_cast<int>(picture.size()); ++dy) {
            for (int dx = 0; dx < 14; ++dx) {
                if (picture[dy][dx] != '.') {
                    set(x + dx - 10, y + dy, color);
                }
            }
        }
    }
    void set(int x, int y, int color) {
        if (x >= 0 && x < GraphicsPage::width && y >= 0 && y < GraphicsPage::height) {
            pixels_[y * GraphicsPage::width + x] = static_cast<std::uint8_t>(color);
        }
    }
    int at(int x, int y) const { return pixels_[y * GraphicsPage::width + x]; }

  private:
    std::array<std::uint8_t, GraphicsPage::width * GraphicsPage::height> pixels_{};
};

// Compares every pixel and names the first few that differ.
inline testing::AssertionResult samePixels(const GraphicsPage& page, const ExpectedPage& expected) {
    std::ostringstream differences;
    int count = 0;
    for (int y = 0; y < GraphicsPage::height; ++y) {
        for (int x = 0; x < GraphicsPage::width; ++x) {
            if (page.pixel(x, y) != expected.at(x, y)) {
                if (++count <= 10) {
                    differences << " (" << x << ", " << y << ") is " << int{page.pixel(x, y)}
                                << " not " << expected.at(x, y) << ";";
                }
            }
        }
    }
    if (count == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << count << " pixels differ:" << differences.str();
}

}  // namespace brivantelo::test
