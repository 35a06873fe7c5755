/*
 * Checks parseShape's segments, not its pixels.
 */
#include "console/shape_language.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivantelo {
namespace {

TEST(ShapeParsing, ASpriteBecomesItsMovesWithColourAndBlindness) {
    // The d without a count moves 1; b blinds only u5; C1 recolours only the final l.
    const Shape shape = parseShape("c2dR3bu5C1l");
    const std::vector<ShapeSegment> expected = {
        {0, 1, true, 2, 1}, {1, 0, true, 2, 3}, {0, -1, false, 2, 5}, {-1, 0, true, 1, 1}};
    EXPECT_EQ(shape.segments, expected);
}

}  // namespace
}  // namespace brivantelo
