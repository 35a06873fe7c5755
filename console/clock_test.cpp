/*
 * Checks the clock's tick rounding, timed waits across midnight and the random generator's
 * repeatability. The first and last tests use bare objects, while the midnight test runs a small
 * program under `GameDriver`, whose start time is set just before the day ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "console/canvas.h"
#include "console/clock.h"
#include "console/random.h"
#include "testing/game_driver.h"
#include "testing/phase_program.h"

namespace brivantelo {
namespace {

TEST(Clock, ReadsTheTimeOfDayInWholeTicks) {
    Clock clock;
    clock.setTimeOfDayAtStart(100);
    clock.advanceTo(0.03);
    // 100.03 * 18.2 is 1820.546, floored to tick 1820; at 100.06 it is 1821.092, the next tick.
    EXPECT_FLOAT_EQ(clock.clockSeconds(), static_cast<float>(1820 / 18.2));
    clock.advanceTo(0.06);
    EXPECT_FLOAT_EQ(clock.clockSeconds(), static_cast<float>(1821 / 18.2));
    clock.advanceTo(0.01);  // never goes back
    EXPECT_DOUBLE_EQ(clock.elapsedSeconds(), 0.06);
}

TEST(Clock, WaitsEndOnTimeWhenTheClockPassesMidnight) {
    float before = 0;
    float after = 0;
    std::vector<double> elapsed;
    GameDriver driver(test::machineProgram([&](Machine& machine, Console&, Canvas& canvas) {
                          before = canvas.clockSeconds();
                          // From 86399.8 the first wait crosses midnight and ends near 0.2, the
                          // second near 3.2, hence the bound of 3.5 below.
                          for (const double seconds : {0.4, 3.0}) {
                              const double start = machine.clock.elapsedSeconds();
                              canvas.wait(seconds);
                              elapsed.push_back(machine.clock.elapsedSeconds() - start);
                          }
                          after = canvas.clockSeconds();
                      }),
                      86399.8);
    ASSERT_TRUE(driver.runUntilFinished());
    EXPECT_GT(before, 86399.f);
    EXPECT_LT(after, 3.5f);
    ASSERT_EQ(elapsed.size(), 2u);
    EXPECT_DOUBLE_EQ(elapsed[0], 0.4);
    EXPECT_DOUBLE_EQ(elapsed[1], 3.0);
}

TEST(Random, GivesSinglePrecisionValuesInTheUnitIntervalAndRepeatsFromASeed) {
    RandomGenerator a;
    RandomGenerator b;
    a.reseed(12345.67);
    b.reseed(12345.67);
    std::set<float> seen;
    for (int i = 0; i < 100000; ++i) {
        const float value = a.next();
        ASSERT_GE(value, 0.f);
        ASSERT_LT(value, 1.f);
        ASSERT_EQ(value, b.next());
        // Holds only if the value is a whole multiple of 2^-24.
        ASSERT_EQ(value * 16777216.f, std::floor(value * 16777216.f));
        seen.insert(value);
    }
    // Leaves room for repeats: 100000 even draws from 2^24 values would collide about 300 times.
    EXPECT_GT(seen.size(), 99000u);
    b.reseed(12345.68);
    // Puts `a` back at its start, so first values of two close seeds are compared.
    a.reseed(12345.67);
    EXPECT_NE(a.next(), b.next());

    a.script({0.25f, 0.999f});
    EXPECT_EQ(a.next(), 0.25f);
    EXPECT_EQ(a.next(), 0.999f);
}

}  // namespace
}  // namespace brivantelo
