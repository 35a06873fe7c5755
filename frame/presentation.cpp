/*
 * Fits a 4:3 picture into an area of pixels and resamples the 640 × 400 frame to that size. Both
 * public size functions go through one fitting step. A Scaler fits once, when made, and builds one
 * table per axis that names the two frame pixels behind a shown pixel and the weight of the
 * second. Drawing reads these tables forwards, from window to frame, and the reach functions
 * search them the other way, from frame to window. Since both use the same tables, a partial draw
 * can be told exactly which window pixels depend on a changed area.
 */
#include "frame/presentation.h"

#include <algorithm>
#include <cmath>

#include "frame/frame_renderer.h"

namespace brivantelo::frame {
namespace {

// Rounded to the nearest pixel: 600 lines give 800, and 400 lines give 533 (from 533.33).
int widthFor(int height) {
    return static_cast<int>(std::lround(height * 4.0 / 3.0));
}

// Gives a size only, with x and y left at 0 for the caller to place. With whole multiples an area
// of 1000 × 1080 starts at 800 lines, which need 1067 pixels across, so it steps down to 400 lines
// and 533 pixels.
Rect fit(int width, int height, bool wholeMultiples) {
    int lines = 0;
    if (wholeMultiples) {
        lines = height / frameHeight * frameHeight;
        while (lines > 0 && widthFor(lines) > width) {
            lines -= frameHeight;
        }
    }
    // Reached with 0 lines when no whole multiple fits in height or width, and whenever none was
    // asked for.
    if (lines <= 0) {
        // The largest 4:3 that fits (also where whole multiples are asked for and the area
        // is too small for 400 lines).
        lines = std::min(height, static_cast<int>(std::lround(width * 3.0 / 4.0)));
        // At least one line, so that the size has a height even for an area of no size.
        lines = std::max(lines, 1);
    }
    // Rounding twice can overshoot by a pixel: an area 642 wide allows 482 lines (from 481.5), and
    // these ask for 643 pixels. The width is therefore cut to the area.
    return {0, 0, std::min(width, widthFor(lines)), lines};
}

}  // namespace

// An odd pixel left over goes to the right or the bottom: in 1024 × 646 the frame is 861 wide,
// with 81 pixels of border on its left and 82 on its right.
Rect frameRect(int width, int height, bool wholeMultiples) {
    Rect rect = fit(width, height, wholeMultiples);
    rect.x = (width - rect.width) / 2;
    rect.y = (height - rect.height) / 2;
    return rect;
}

Rect startSize(int desktopWidth, int desktopHeight, bool wholeMultiples) {
    // A desktop of 1920 × 1080 leaves 1728 × 972 to fit in, which gives 1296 × 972, or 1067 × 800
    // in whole multiples.
    const Rect rect = fit(desktopWidth * 9 / 10, desktopHeight * 9 / 10, wholeMultiples);
    return {0, 0, rect.width, rect.height};
}

namespace {

// The weight is the share of `b` in 256ths, so 0 gives `a` and 256 gives exactly `b`. The channels
// are mixed apart so that none carries into the next. The shift rounds down for negative
// differences too: halfway between 0 and 255 is 127 from either side.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0 || a == b) {
        return a;
    }
    const auto mix = [&](int shift) {
        const int x = static_cast<int>((a >> shift) & 255);
        const int y = static_cast<int>((b >> shift) & 255);
        return static_cast<std::uint32_t>(x + (((y - x) * weight) >> 8)) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

}  // namespace

// One entry for each shown pixel. With 400 frame rows on 600, row 0 is all frame row 0, row 1
// covers the end of row 0 and the start of row 1 at weight 128, row 2 is all frame row 1, and the
// pattern repeats.
std::vector<Scaler::Tap> Scaler::taps(int shownSize, int frameSize) {
    if (shownSize >= frameSize) {
        // Enlarged: each window pixel is what it covers of the frame, at most two pixels, so
        // whole factors repeat pixels exactly, an edge is at most one window pixel soft and
        // every frame pixel is at least half of some window pixel. Counted in units of
        // 1/shownSize of a frame pixel, so that edges land exactly.
        std::vector<Tap> result(static_cast<std::size_t>(shownSize));
        for (int i = 0; i < shownSize; ++i) {
            const long long begin = 1LL * i * frameSize;
            const long long end = begin + frameSize;
            Tap& tap = result[static_cast<std::size_t>(i)];
            tap.first = static_cast<int>(begin / shownSize);
            // The end is exclusive, hence the 1 taken off: a pixel that ends exactly on an edge
            // must not count the frame pixel beyond it.
            tap.second = static_cast<int>((end - 1) / shownSize);
            const long long edge = 1LL * tap.second * shownSize;
            tap.weight = tap.first == tap.second
                             ? 0
                             : static_cast<int>(((end - edge) * 256 + frameSize / 2) / frameSize);
        }
        return result;
    }
    // Made smaller (a tiny window): as if enlarged by a whole factor past the shown size and
    // smoothed down to it.
    const int factor = std::max(1, (shownSize + frameSize - 1) / frameSize);
    // Sizes that get here are below `frameSize`, so the factor comes to 1 and the enlarged picture
    // is the frame itself.
    const int enlarged = frameSize * factor;
    std::vector<Tap> result(static_cast<std::size_t>(std::max(shownSize, 0)));
    for (int i = 0; i < shownSize; ++i) {
        // The centre of shown pixel i on the enlarged picture, between two of its pixels;
        // worked out in whole numbers so that centres land exactly.
        const long long numerator = (2LL * i + 1) * enlarged - shownSize;
        // The centre (i + 1/2) × enlarged / shownSize − 1/2 as a fraction over 2 × shownSize. For
        // 250 shown of 400, pixel 1 is 950 / 500: left is 1, and the remainder 450 gives weight
        // 230.
        const long long denominator = 2LL * shownSize;
        long long left = numerator < 0 ? 0 : numerator / denominator;
        long long weight =
            numerator < 0 ? 0 : (numerator % denominator * 256 + denominator / 2) / denominator;
        // Rounding can reach a full 256, which means the next pixel alone. For 399 shown of 400,
        // pixel 398 lies at 398 + 797/798 and becomes pixel 399 with weight 0.
        if (weight >= 256) {
            ++left;
            weight = 0;
        }
        // Keeps both neighbours on the picture; at its last pixel they coincide, and the weight is
        // then dropped.
        left = std::min<long long>(left, enlarged - 1);
        const long long right = std::min<long long>(left + 1, enlarged - 1);
        Tap& tap = result[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(left / factor);
        tap.second = static_cast<int>(right / factor);
        tap.weight = tap.first == tap.second ? 0 : static_cast<int>(weight);
    }
    return result;
}

// The members are set in the order they are declared, and each step needs the ones before: the
// place comes from the clamped size, and the tables from the place.
Scaler::Scaler(int width, int height, bool wholeMultiples)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      shown_(frameRect(width_, height_, wholeMultiples)),
      columns_(taps(shown_.width, frameWidth)),
      rows_(taps(shown_.height, frameHeight)) {}

std::pair<int, int> Scaler::reach(const std::vector<Tap>& taps, int offset, int from, int to) {
    int first = -1;
    int last = -1;
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        const Tap& tap = taps[static_cast<std::size_t>(i)];
        // `second` is part of the tap while `to` is not part of the range, hence the two different
        // comparisons. With 600 lines shown from y 0, frame rows 64 to 80 give window rows 96 to
        // 120.
        if (tap.second >= from && tap.first < to) {
            first = first < 0 ? offset + i : first;
            last = offset + i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
}

std::pair<int, int> Scaler::windowRows(int from, int to) const {
    return reach(rows_, shown_.y, from, to);
}

Rect Scaler::windowRect(const Rect& area) const {
    const auto [top, bottom] = reach(rows_, shown_.y, area.y, area.y + area.height);
    const auto [left, right] = reach(columns_, shown_.x, area.x, area.x + area.width);
    if (top >= bottom || left >= right) {
        return {};
    }
    return {left, top, right - left, bottom - top};
}

// `pixels` is the window's first pixel, not that of row `from`, and the pitch counts pixels, not
// bytes. Rows outside the window are cut off.
void Scaler::draw(const Frame& frame, std::uint32_t border, int from, int to, std::uint32_t* pixels,
                  int pitchPixels) const {
    for (int y = std::max(from, 0); y < std::min(to, height_); ++y) {
        drawRow(frame, border, y, 0, width_, pixels + static_cast<std::ptrdiff_t>(y) * pitchPixels);
    }
}

void Scaler::draw(const Frame& frame, std::uint32_t border, const Rect& area, std::uint32_t* pixels,
                  int pitchPixels) const {
    const int from = std::max(area.x, 0);
    const int to = std::min(area.x + area.width, width_);
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, height_); ++y) {
        drawRow(frame, border, y, from, to, pixels + static_cast<std::ptrdiff_t>(y) * pitchPixels);
    }
}

void Scaler::drawRow(const Frame& frame, std::uint32_t border, int y, int from, int to,
                     std::uint32_t* out) const {
    // Clipping can leave nothing or a reversed range, which the fills below could not take.
    if (from >= to) {
        return;
    }
    const int row = y - shown_.y;
    if (row < 0 || row >= shown_.height) {
        std::fill(out + from, out + to, border);
        return;
    }
    const int inFrom = std::clamp(from, shown_.x, shown_.x + shown_.width);
    const int inTo = std::clamp(to, shown_.x, shown_.x + shown_.width);
    std::fill(out + from, out + std::max(from, inFrom), border);
    std::fill(out + std::min(to, inTo), out + to, border);
    const Tap& down = rows_[static_cast<std::size_t>(row)];
    const std::uint32_t* upper = &frame.pixels[static_cast<std::size_t>(down.first) * frameWidth];
    const std::uint32_t* lower = &frame.pixels[static_cast<std::size_t>(down.second) * frameWidth];
    // Moves the origin to the frame's left edge, so that `x` indexes both the column table and the
    // output.
    std::uint32_t* inside = out + shown_.x;
    // A pixel's colour depends on its own taps and never on `from` or `to`, which is why a part
    // drawn alone matches a whole draw. The blend goes across first and then down; the other order
    // could round differently.
    for (int x = inFrom - shown_.x; x < inTo - shown_.x; ++x) {
        const Tap& across = columns_[static_cast<std::size_t>(x)];
        const std::uint32_t top = blend(upper[across.first], upper[across.second], across.weight);
        if (down.weight == 0) {
            inside[x] = top;
        } else {
            const std::uint32_t bottom =
                blend(lower[across.first], lower[across.second], across.weight);
            inside[x] = blend(top, bottom, down.weight);
        }
    }
}

}  // namespace brivantelo::frame
