#include "race/race.h"

#include <cmath>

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
    state.winner = 6;
    for (int slot = 0; slot < horseCount; ++slot) {
        // While no horse has finished, `winner` 6 points at slot 5, which always holds 0.
        const int leader = roundHalfEven(state.winner) - 1;
        if (state.horseX[slot] > finishX && state.horseX[slot] > state.horseX[leader]) {
            state.winner = static_cast<float>(slot + 1);
            state.raceFinished = 1;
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

void countDown(GameState& state, Console& console, Canvas& canvas) {
    console.locate(1, 15);
    console.println({"Pronti ..."});
    canvas.wait(3);
    console.locate(1, 15);
    console.println({"Via !!!!!!"});
    canvas.wait(1);
    console.locate(1, 15);
    console.println({"          "});
    // The word's cells have painted over the tops of the three markers under it.
    for (const float x : {125.0f, 157.0f, 189.0f}) {
        canvas.drawLine(x, 1, x, 12, 1);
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
        if (state.raceFinished == 1) {
            state.raceFinished = 0;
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
