#include "console/display_timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/glyphs.h"

namespace brivantelo {

namespace {

// The half of the blink (counted from 0) that `elapsedSeconds` falls in. At a change itself
// the quotient can round down by one; the half is then the one that has begun, so that a
// front end woken at the change shows it and sleeps until the next.
double blinkHalf(double elapsedSeconds) {
    const double half = std::floor(elapsedSeconds / blinkHalfPeriodSeconds);
    return (half + 1) * blinkHalfPeriodSeconds <= elapsedSeconds ? half + 1 : half;
}

}  // namespace

bool blinkVisible(double elapsedSeconds) {
    return static_cast<long long>(blinkHalf(elapsedSeconds)) % 2 == 0;
}

double nextBlinkChange(double elapsedSeconds) {
    return (blinkHalf(elapsedSeconds) + 1) * blinkHalfPeriodSeconds;
}

bool blinksVisibly(const TextCell& cell) {
    const ShownColors shown = shownColors(cell);
    if (!shown.blinking || shown.foreground == shown.background) {
        return false;
    }
    const auto& glyph = glyphs::font8x16()[cell.character];
    return std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits != 0; });
}

int cursorRow(const Display& display) {
    if (display.mode != VideoMode::Text || !display.cursorVisible) {
        return -1;
    }
    return display.cursor.row - 1;
}

int cursorColumn(const Display& display) {
    if (cursorRow(display) < 0) {
        return -1;
    }
    return std::min(display.cursor.column, display.text.width) - 1;
}

bool changesWithBlink(const Display& display) {
    if (display.mode != VideoMode::Text) {
        return false;
    }
    if (display.cursorVisible) {
        return true;
    }
    for (const auto& row : display.text.cells) {
        if (std::any_of(row.begin(), row.begin() + display.text.width, blinksVisibly)) {
            return true;
        }
    }
    return false;
}

std::optional<double> nextChangeByItself(const Display& display, double elapsedSeconds) {
    if (!changesWithBlink(display)) {
        return std::nullopt;
    }
    return nextBlinkChange(elapsedSeconds);
}

bool showsSame(const Display& a, const Display& b) {
    if (a.mode != b.mode) {
        return false;
    }
    if (a.mode == VideoMode::Graphics) {
        // The border shows the page's background colour here.
        return a.page.backgroundColor == b.page.backgroundColor &&
               a.page.palette == b.page.palette && a.page.pixels == b.page.pixels &&
               a.page.intactText == b.page.intactText;
    }
    if (a.text.width != b.text.width || a.border != b.border || cursorRow(a) != cursorRow(b) ||
        cursorColumn(a) != cursorColumn(b)) {
        return false;
    }
    // Called at every wake-up of the terminal and at every poll of an idle program: a row is
    // compared as bytes, and a screen of full rows in one go.
    static_assert(sizeof a.text.cells ==
                  sizeof(TextCell) * TextScreen::rows * TextScreen::maxColumns);
    if (a.text.width == TextScreen::maxColumns) {
        return std::memcmp(a.text.cells.data(), b.text.cells.data(), sizeof a.text.cells) == 0;
    }
    const auto rowBytes = static_cast<std::size_t>(a.text.width) * sizeof(TextCell);
    for (int row = 0; row < TextScreen::rows; ++row) {
        if (std::memcmp(a.text.cells[static_cast<std::size_t>(row)].data(),
                        b.text.cells[static_cast<std::size_t>(row)].data(), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

void copyWhatShows(const Display& display, Display& shown) {
    shown.mode = display.mode;
    if (display.mode == VideoMode::Graphics) {
        shown.page = display.page;
    } else {
        shown.text = display.text;
    }
    shown.cursor = display.cursor;
    shown.foreground = display.foreground;
    shown.background = display.background;
    shown.border = display.border;
    shown.cursorVisible = display.cursorVisible;
}

bool samePicture(const Display& a, bool aBlinkVisible, const Display& b, bool bBlinkVisible) {
    return showsSame(a, b) && (aBlinkVisible == bBlinkVisible || !changesWithBlink(a));
}

}  // namespace brivantelo
