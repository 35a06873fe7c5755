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

// Each wait ends at the first tick at which the single-precision clock reads its start's
// reading plus its length, also late in the day, where the reading itself moves in steps of
// 1/128 s, and across midnight, where it is counted on past 86,400.
TEST(Clock, TimedWaitsEndAtTheFirstTickThatReadsTheirEnd) {
    struct Case {
        double timeOfDay;
        float seconds;
        double lasts;  // the ticks' own times, reckoned apart from the program
        float readsAtEnd;
    };
    const Case cases[] = {
        {1000.001, 0.4F, 0.438560440, static_cast<float>(18208 / 18.2)},  // 8 ticks
        {1000.054, 0.4F, 0.385560440, static_cast<float>(18208 / 18.2)},  // late in its tick
        {1000.001, 3.0F, 3.020978022, static_cast<float>(18255 / 18.2)},  // 55 ticks
        {1000.001, 1.0F, 1.042956044, static_cast<float>(18219 / 18.2)},  // 19 ticks
        {1000.001, 2.5F, 2.526472527, static_cast<float>(18246 / 18.2)},  // 46 ticks
        {1000.001, 5.0F, 4.999000000, static_cast<float>(18291 / 18.2)},  // 91 ticks
        {86389.3, 0.4F, 0.425274725, 86389.7265625F},                     // 1/128 s steps
        {86399.8, 0.4F, 0.419780220, static_cast<float>(4 / 18.2)},       // past midnight
        {86399.8, 3.0F, 3.002197802, static_cast<float>(51 / 18.2)},
        {86399.99, 5.0F, 5.010000000, 5.0F},
    };
    for (const Case& c : cases) {
        double lasted = -1;
        float reading = -1;
        GameDriver driver(test::machineProgram([&](Machine& machine, Console&, Canvas& canvas) {
                              canvas.timedWait(c.seconds);
                              lasted = machine.clock.elapsedSeconds();
                              reading = canvas.clockSeconds();
                          }),
                          c.timeOfDay);
        ASSERT_TRUE(driver.runUntilFinished());
        EXPECT_NEAR(lasted, c.lasts, 1e-6) << c.timeOfDay << " + " << c.seconds;
        EXPECT_EQ(reading, c.readsAtEnd) << c.timeOfDay << " + " << c.seconds;
    }
}

// A paced clock moves in whole milliseconds: the wait ends at the first one into its tick.
// A recording made before the waits went by the ticks is replayed with exact ones.
TEST(Clock, PacedAndExactWaits) {
    Clock clock;
    clock.setTimeOfDayAtStart(1000);
    clock.pace();
    EXPECT_DOUBLE_EQ(clock.timedWaitEnd(0.4F), 0.440);  // the tick begins at 0.43956
    clock.catchUpTo(0.440);
    EXPECT_DOUBLE_EQ(clock.timedWaitEnd(0.4F), 0.880);  // and the next at 0.87912
    clock.setTimedWaits(Clock::TimedWaits::Exact);
    EXPECT_DOUBLE_EQ(clock.timedWaitEnd(0.4F), 0.440 + 0.4);
    EXPECT_DOUBLE_EQ(clock.timedWaitEnd(0), 0.440);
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
