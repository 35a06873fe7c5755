// Where the pieces of the course stand on the page: shared by the drawing of the course and
// by the countdown, which mends the markers its word painted over.
#pragma once

#include "console/display.h"
#include "game/game_state.h"

namespace brivantelo::race {

// Horse h runs on pixel row laneSpacing × (h - 1).
constexpr int laneSpacing = 40;

// The distance markers: vertical lines every markerSpacing pixels from firstMarkerX while x
// is at most markerLimitX (nine of them, the last at 285).
constexpr float firstMarkerX = 29;
constexpr float markerSpacing = 32;
constexpr float markerLimitX = 288;

// Every line of the course runs from courseTop down to courseBottom.
constexpr float courseTop = 1;
constexpr float courseBottom = 176;

// Page colours: 0 the light green ground, 1 green lines, 2 red horses, 3 brown lines.
constexpr int groundColor = 0;
constexpr int lineColor = 1;

// The x of a page cell's first pixel, for columns counted from 1.
constexpr float cellLeft(int column) {
    return static_cast<float>((column - 1) * GraphicsPage::cellSize);
}

}  // namespace brivantelo::race
