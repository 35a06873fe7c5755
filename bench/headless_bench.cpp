// How much faster than real time the headless machine runs timed waits and page drawing:
// a race-like loop of redraws with a 0.4 s wait after each, under the test driver.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "console/canvas.h"
#include "console/console.h"
#include "testing/game_driver.h"

namespace {

using brivantelo::Canvas;
using brivantelo::Console;
using brivantelo::Machine;

// The 0.4 s waits alone ask for 3000 * 0.4 = 1200 s of model time in each run.
constexpr int steps = 3000;

void raceLikeProgram(Machine& machine) {
    Console console(machine);
    Canvas canvas(machine);
    canvas.enterGraphics();
    canvas.setGraphicsColors(10, 0);
    // Nine vertical lines, at x = 29, 61 and so on up to 285.
    for (int x = 29; x <= 288; x += 32) {
        canvas.drawLine(static_cast<float>(x), 1, static_cast<float>(x), 176, 1);
    }
    for (int step = 0; step < steps; ++step) {
        for (int lane = 0; lane < 5; ++lane) {
            // The modulo keeps x between 10 and 309: lane 0 is at 307 in step 27 and wraps to 18
            // in step 28.
            const float x = static_cast<float>(10 + (step * 11 + lane * 7) % 300);
            const float y = static_cast<float>(lane * 40);
            // Except after a wrap, x - 11 is where this lane stood one step earlier: in step 1
            // lane 0 has x = 21 and goes back to 10 here.
            canvas.setPixel(x - 11, y, 0);
            canvas.drawShape("c0dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld");
            canvas.setPixel(x, y, 1);
            canvas.drawShape("c2dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl");
        }
        console.locate(1, 15);
        console.print({"Pronti ..."});
        canvas.timedWait(0.4F);
        canvas.playTone(500, 0.5f);
        canvas.playTone(200, 0.5f);
    }
}

}  // namespace

int main() {
    std::vector<double> ratios;
    for (int run = 0; run < 5; ++run) {
        // A new driver for each run keeps model time from adding up across runs; it is built
        // before the clock starts, so its construction is not measured.
        brivantelo::GameDriver driver(raceLikeProgram);
        const auto start = std::chrono::steady_clock::now();
        if (!driver.runUntilFinished(1e9)) {
            std::puts("the program did not finish");
            return 1;
        }
        const double realSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ratios.push_back(driver.now() / realSeconds);
        std::printf("run %d: %.1f s of model time in %.3f s: %.0f times real time\n", run + 1,
                    driver.now(), realSeconds, ratios.back());
    }
    // Index 2 is the median only because the five ratios are sorted first; another number of runs
    // needs another index.
    std::sort(ratios.begin(), ratios.end());
    std::printf("median: %.0f times faster than real time (target at least 10000)\n", ratios[2]);
    return 0;
}
