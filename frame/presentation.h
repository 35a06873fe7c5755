// Where the 640 × 400 frame goes in a window: shown at 4:3 (each pixel 1.2 times as tall as
// it is wide), as large as fits, or at whole multiples of 400 lines only where asked.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace brivantelo::frame {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

// The frame's place in a drawable area of `width` × `height` pixels, centred; the rest is
// border. The frame is the largest 4:3 that fits; with `wholeMultiples`, the largest whole
// multiple of 400 lines that fits (a smaller 4:3 where not even 400 lines fit).
Rect frameRect(int width, int height, bool wholeMultiples = false);

// The window's first size on a desktop of `width` × `height`: the frame's size in nine
// tenths of it.
Rect startSize(int desktopWidth, int desktopHeight, bool wholeMultiples = false);

struct Frame;

// The frame drawn into a window's pixels with sharp scaling: as if enlarged by whole
// factors to at least the shown size and then smoothed down to it, so pixel edges stay
// crisp and no column is wider than its neighbours. Pixels are 0xRRGGBB in 32 bits.
class Scaler {
  public:
    Scaler(int width, int height, bool wholeMultiples = false);

    const Rect& shown() const { return shown_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The window rows that frame rows [from, to) reach (a row of blend on either side).
    std::pair<int, int> windowRows(int from, int to) const;
    // The window's pixels that frame rectangle `area` reaches; empty where none.
    Rect windowRect(const Rect& area) const;
    // Draws window rows [from, to): the border around the frame, the frame scaled inside.
    void draw(const Frame& frame, std::uint32_t border, int from, int to, std::uint32_t* pixels,
              int pitchPixels) const;
    // The same for the window's pixels in `area` only, which come out as they would in a
    // draw of their whole rows.
    void draw(const Frame& frame, std::uint32_t border, const Rect& area, std::uint32_t* pixels,
              int pitchPixels) const;

  private:
    struct Tap {
        int first = 0;
        int second = 0;
        int weight = 0;  // of the second, 0 to 256
    };
    static std::vector<Tap> taps(int shownSize, int frameSize);
    // The window pixels [first, last) along one axis whose taps reach frame pixels [from, to).
    static std::pair<int, int> reach(const std::vector<Tap>& taps, int offset, int from, int to);
    // Window row `y`'s pixels [from, to).
    void drawRow(const Frame& frame, std::uint32_t border, int y, int from, int to,
                 std::uint32_t* out) const;

    int width_ = 0;
    int height_ = 0;
    Rect shown_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
};

}  // namespace brivantelo::frame
