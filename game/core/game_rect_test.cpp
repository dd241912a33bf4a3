/*
 * Pins the edge ordering, centre rounding, hit tests and clamping of GameRect and TruncateToInt
 * with hand-worked numbers. The rectangle takes its arguments as top, left, bottom, right, while
 * PointInside takes x before y, so the two orders must be kept apart when reading the cases. The
 * tests share no state and can run in any order.
 */
#include "game/core/game_rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(GameRect, SetPutsTheEdgesInOrderAndDerivesTheRest)
{
    struct Case
    {
        int top, left, bottom, right;
        int expectTop, expectLeft, expectBottom, expectRight, width, height;
        float centreX, centreY;
    };
    // The first row swaps both pairs: 20 and 5 become left 5 and right 20, width 15, centre 5 + 15
    // / 2 = 12. The last row gives -9 + 9 / 2 = -5, where halving the sum of the edges would give
    // -4.
    const Case cases[] = {
        {10, 20, 0, 5, 0, 5, 10, 20, 15, 10, 12.0f, 5.0f},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f},
        {-3, -7, 4, 2, -3, -7, 4, 2, 9, 7, -3.0f, 0.0f},
        // Halves are integer divisions that truncate towards zero.
        {-9, -9, 0, 0, -9, -9, 0, 0, 9, 9, -5.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        const GameRect rect(c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(rect.top, c.expectTop);
        EXPECT_EQ(rect.left, c.expectLeft);
        EXPECT_EQ(rect.bottom, c.expectBottom);
        EXPECT_EQ(rect.right, c.expectRight);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height);
        EXPECT_EQ(rect.centreX, c.centreX) << c.top << "," << c.left;
        EXPECT_EQ(rect.centreY, c.centreY) << c.top << "," << c.left;
        EXPECT_EQ(rect.widthF, static_cast<float>(c.width));
        EXPECT_EQ(rect.heightF, static_cast<float>(c.height));
    }
}

TEST(GameRect, PointsOnTheEdgesAreInsideButAnEmptyRectangleHoldsNone)
{
    const GameRect empty(0, 0, 0, 0);
    EXPECT_FALSE(empty.PointInside(0, 0));
    // No height but a width of 5, so its six points still count; both sizes must be zero for a
    // rectangle to be empty.
    const GameRect line(0, 0, 0, 5);
    for (int x = 0; x <= 5; ++x)
        EXPECT_TRUE(line.PointInside(x, 0)) << x;
    EXPECT_FALSE(line.PointInside(6, 0));
    EXPECT_FALSE(line.PointInside(0, 1));
    const GameRect box(10, 20, 30, 40);
    EXPECT_TRUE(box.PointInside(20, 10));
    EXPECT_TRUE(box.PointInside(40, 30));
    EXPECT_FALSE(box.PointInside(19, 20));
    EXPECT_FALSE(box.PointInside(30, 31));
}

TEST(GameRect, RectanglesSharingOnlyAnEdgeIntersect)
{
    const GameRect a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersect(GameRect(0, 10, 10, 20)));
    EXPECT_TRUE(a.Intersect(GameRect(10, 0, 20, 10)));
    EXPECT_TRUE(a.Intersect(GameRect(10, 10, 20, 20)));
    EXPECT_FALSE(a.Intersect(GameRect(0, 11, 10, 20)));
    EXPECT_FALSE(a.Intersect(GameRect(11, 0, 20, 10)));
    EXPECT_TRUE(a.Intersect(GameRect(2, 2, 3, 3)));
}

TEST(GameRect, ResizeMovesEachEdgeAndReordersThem)
{
    GameRect rect(0, 0, 10, 10);
    // The left edge moves to 3 and the right edge to 10 - 20 = -10, so the two change places and
    // the width is 13.
    rect.Resize(-2, 3, 4, -20);
    EXPECT_EQ(rect.top, -2);
    EXPECT_EQ(rect.left, -10);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 14);
    EXPECT_EQ(rect.width, 13);
    // Edges at the ends of the range stay there instead of overflowing.
    GameRect far(0, 0, INT_MAX, INT_MAX);
    far.Resize(0, 0, 10, 10);
    EXPECT_EQ(far.right, INT_MAX);
    EXPECT_EQ(far.bottom, INT_MAX);
}

TEST(GameRect, TruncationOfScreenPositionsIsHeldToTheIntRange)
{
    EXPECT_EQ(TruncateToInt(12.9f), 12);
    EXPECT_EQ(TruncateToInt(-12.9f), -12);
    EXPECT_EQ(TruncateToInt(1e20f), INT_MAX);
    EXPECT_EQ(TruncateToInt(-1e20f), INT_MIN);
    EXPECT_EQ(TruncateToInt(__builtin_nanf("")), 0);
}
} // namespace
