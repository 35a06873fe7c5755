/*
 * Runs numberText and roundHalfEven over tables of inputs and expected results; no row depends on
 * another.
 */
#include <gtest/gtest.h>

#include <climits>

#include "console/console.h"

namespace brivantelo {
namespace {

// The leading blank stands where a minus sign would go, and negative zero prints like zero. Whole
// numbers keep all their digits below 1E+07. 1234567.5 is exact in a float, so the formatter
// settles the tie, to the even 1234568.
TEST(NumberText, PrintsLikeBasicInSinglePrecision) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0, " 0"},
        {-0.0f, " 0"},
        {1, " 1"},
        {500, " 500"},
        {-3, "-3"},
        {9999999, " 9999999"},
        {-9999999, "-9999999"},
        {1000000, " 1000000"},
        {9999998.5f, " 9999998"},  // held as 9999998 in single precision
        {1234567.5f, " 1234568"},
        {-1234567.5f, "-1234568"},
        {10000000, " 1E+07"},
        {-10000000, "-1E+07"},
        {23328000, " 2.3328E+07"},
        {16777217.0f, " 1.677722E+07"},  // held as 16777216 in single precision
        {123456789.0f, " 1.234568E+08"},
        {0.5f, " .5"},
        {-2.25f, "-2.25"},
        {27.5f, " 27.5"},
    };
    for (const auto& c : cases) {
        // Compares characters, not pointers, as numberText returns a std::string.
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
    }
}

// 0.49999999999999994 catches rounding by adding 0.5 and flooring, which gives 1. Values beyond
// int's range are clamped, so -1e300 gives INT_MIN.
TEST(NumberText, RoundsHalvesToEven) {
    const struct {
        double value;
        int rounded;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {3.5, 4},
                 {-0.5, 0},
                 {-1.5, -2},
                 {2.4999, 2},
                 {7, 7},
                 {-2.5000001, -3},
                 {0.49999999999999994, 0},
                 {1073741823.5, 1073741824},
                 {1073741824.5, 1073741824},
                 {-1073741825.5, -1073741826},
                 {4503599627370497.0, INT_MAX},
                 {-1e300, INT_MIN}};
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
    }
}

}  // namespace
}  // namespace brivantelo
