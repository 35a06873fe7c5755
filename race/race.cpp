#include "race/race.h"

#include <cassert>
#include <cmath>
#include <string>
#include <string_view>

#include "race/private/course.h"
#include "race/private/race_step.h"

namespace brivantelo {
namespace race {

float stepLength(float x, float previousX, float rnd) {
    // The product is rounded to single precision before INT, as the game computes it; the
    // sum is exact in double precision and rounded once when stored.
    const float scaled = rnd * 4.8f;
    const double randomPart = std::floor(static_cast<double>(scaled));
    const double momentum = (static_cast<double>(x) - static_cast<double>(previousX)) / 2;
    return static_cast<float>(randomPart + 4 + momentum);
}

void findWinner(GameState& state) {
    state.winner = noWinner;
    for (int slot = 0; slot < horseCount; ++slot) {
        // While no horse has finished, `noWinner` points at slot 5, which always holds 0.
        const int leader = roundHalfEven(state.winner) - 1;
        assert(leader >= 0 && leader <= horseCount);
        if (state.horseX[slot] > finishX && state.horseX[slot] > state.horseX[leader]) {
            state.winner = static_cast<float>(slot + 1);
            state.raceFinished = true;
        }
    }
}

void advanceHorses(GameState& state, Canvas& canvas) {
    for (int slot = 0; slot < horseCount; ++slot) {
        const float stride =
            stepLength(state.horseX[slot], state.horsePrevX[slot], canvas.random());
        state.horsePrevX[slot] = state.horseX[slot];
        state.horseX[slot] = static_cast<float>(static_cast<double>(state.horseX[slot]) +
                                                static_cast<double>(stride));
    }
}

}  // namespace race

namespace {

constexpr float gallopHighHz = 500;
constexpr float gallopLowHz = 200;
constexpr float gallopToneTicks = 0.5f;

// The countdown's words at the top of the page.
struct CountdownTexts {
    std::string_view ready;
    std::string_view go;
};
constexpr CountdownTexts italianCountdown{.ready = "Pronti ...", .go = "Via !!!!!!"};
constexpr CountdownTexts englishCountdown{.ready = "Ready ... ", .go = "Go !!!!!!!"};
constexpr int countdownRow = 1;
constexpr int countdownColumn = 15;

// Both words are as long, so the second covers the first, and as long in every language:
// the cells they paint over the markers, mended after them, make the same page.
constexpr bool fits(const CountdownTexts& texts) {
    return cellCount(texts.ready) == cellCount(italianCountdown.ready) &&
           cellCount(texts.go) == cellCount(italianCountdown.ready);
}
static_assert(fits(italianCountdown));
static_assert(fits(englishCountdown));
static_assert(isPlainText(englishCountdown.ready) && isPlainText(englishCountdown.go));
constexpr float readySeconds = 3;
constexpr float goSeconds = 1;
// How far down the mended marker tops are drawn again.
constexpr float mendedMarkerBottom = 12;

void countDown(GameState& state, Console& console, Canvas& canvas) {
    const CountdownTexts& texts = textsIn(state.language(), italianCountdown, englishCountdown);
    console.locate(countdownRow, countdownColumn);
    console.println({texts.ready});
    canvas.timedWait(readySeconds);
    console.locate(countdownRow, countdownColumn);
    console.println({texts.go});
    canvas.timedWait(goSeconds);
    const int wordLength = cellCount(texts.go);
    console.locate(countdownRow, countdownColumn);
    console.println({std::string(static_cast<std::size_t>(wordLength), ' ')});
    // The word's cells have painted over the tops of the markers under it (x 125, 157, 189).
    const float wordLeft = race::cellLeft(countdownColumn);
    const float wordRight = race::cellLeft(countdownColumn + wordLength) - 1;
    for (float x = race::firstMarkerX; x <= race::markerLimitX; x += race::markerSpacing) {
        if (x >= wordLeft && x <= wordRight) {
            canvas.drawLine(x, race::courseTop, x, mendedMarkerBottom, race::lineColor);
        }
    }
    state.currentFrame = state.gallopFrame1;
}

}  // namespace

void runRace(GameState& state, Console& console, Canvas& canvas) {
    countDown(state, console, canvas);
    for (;;) {
        state.previousFrame = state.currentFrame;
        race::findWinner(state);
        // The last step still moves every horse, but its positions are never drawn.
        race::advanceHorses(state, canvas);
        if (state.raceFinished) {
            state.raceFinished = false;
            return;
        }
        state.currentFrame =
            state.currentFrame == state.gallopFrame1 ? state.gallopFrame2 : state.gallopFrame1;
        drawHorses(state, canvas);
        if (state.isSoundOn()) {
            canvas.playTone(gallopHighHz, gallopToneTicks);
            canvas.playTone(gallopLowHz, gallopToneTicks);
        }
    }
}

GamePhase raceHorses(GameState& state, Console& console, Canvas& canvas) {
    drawRaceCourse(state, console, canvas);
    runRace(state, console, canvas);
    return GamePhase::Result;
}

}  // namespace brivantelo
