#include "engine/ui/core/ui_docking.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;
using Rect = PlinthRectangleT<float>;

void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-4f);
    EXPECT_NEAR(actual.top, expected.top, 1e-4f);
    EXPECT_NEAR(actual.right, expected.right, 1e-4f);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-4f);
}

TEST(UIDockNames, RoundTripExactlyAndRefuseEverythingElse)
{
    for (int value = 0; value < UIDock::c_count; ++value)
    {
        const AsciiString name = UIDock::Serialize(value);
        EXPECT_EQ(UIDock::Deserialize(name), value) << name._GetPtr();
    }
    EXPECT_STREQ(UIDock::ToString(UIDock::Top)._GetPtr(), "Top");
    EXPECT_STREQ(UIDock::ToString(UIDock::DistributeVReverse)._GetPtr(), "DistributeVReverse");
    for (int outside : {-1, 15, 1000, -7})
        EXPECT_STREQ(UIDock::ToString(outside)._GetPtr(), "Invalid") << outside;
    // Names compare with their case; "Invalid" names no dock of its own.
    for (const char* name : {"top", "TOP", "fill", " Top", "Top ", "", "Invalid", "DistributeHreverse"})
        EXPECT_EQ(UIDock::Deserialize(name), UIDock::Invalid) << name;
    EXPECT_EQ(UIDock::Deserialize("Top"), UIDock::Top);
    EXPECT_EQ(UIDock::Deserialize(static_cast<const char*>(nullptr)), UIDock::Invalid);
}

TEST(UIDockingWorkingBounds, StartFromTheBoundsLessTheMargins)
{
    const UIDocking::WorkingBounds b(Rect(0, 0, 200, 100), Rect(10, 20, 30, 40));
    ExpectRect(b.GetWorking(), Rect(10, 20, 170, 60));
    ExpectRect(Rect(b.fullLeft, b.fullTop, b.fullRight, b.fullBottom), Rect(10, 20, 170, 60));
    // The edges run corner to corner until corner docks shorten them.
    EXPECT_EQ(b.topEdgeLeft[0], 10);
    EXPECT_EQ(b.topEdgeRight[0], 170);
    EXPECT_EQ(b.leftEdgeTop[1], 20);
    EXPECT_EQ(b.leftEdgeBottom[1], 60);
    EXPECT_EQ(b.rightEdgeTop[1], 20);
    EXPECT_EQ(b.rightEdgeBottom[1], 60);
    EXPECT_EQ(b.bottomEdgeLeft[0], 10);
    EXPECT_EQ(b.bottomEdgeRight[0], 170);
}

TEST(UIDockingFillKeepAspect, FitsTheLargestCentredRectangleOfTheSameAspect)
{
    struct Case
    {
        Rect area;
        Rect child;
        Rect expected;
    };
    const Case cases[] = {
        // 2:1 in a square: full width, centred vertically.
        {Rect(0, 0, 100, 100), Rect(0, 0, 40, 20), Rect(0, 25, 100, 75)},
        // 1:2 in a square: full height, centred horizontally.
        {Rect(0, 0, 100, 100), Rect(5, 5, 15, 25), Rect(25, 0, 75, 100)},
        // Wide area, tall child: the width-first fit overflows and is scaled back to the height.
        {Rect(10, 20, 210, 120), Rect(0, 0, 10, 10), Rect(60, 20, 160, 120)},
        // Tall area, wide child.
        {Rect(0, 0, 50, 300), Rect(0, 0, 100, 50), Rect(0, 137.5f, 50, 162.5f)},
        // No height: left as it was.
        {Rect(0, 0, 100, 100), Rect(3, 4, 50, 4), Rect(3, 4, 50, 4)},
    };
    for (const Case& test : cases)
    {
        const UIDocking::WorkingBounds bounds(test.area, Rect());
        Rect r = test.child;
        UIDocking::DockComponentFillKeepAspect(r, bounds);
        ExpectRect(r, test.expected);
    }
}

TEST(UIDockingFillKeepAspect, AnEmptyAreaGivesAFiniteRectangle)
{
    // Areas of no size are taken as 0.001 across, so nothing divides by zero.
    const UIDocking::WorkingBounds bounds(Rect(5, 5, 5, 5), Rect());
    Rect r(0, 0, 30, 10);
    UIDocking::DockComponentFillKeepAspect(r, bounds);
    EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
                std::isfinite(r.bottom));
    EXPECT_GE(r.left, 5.0f);
    EXPECT_LE(r.right, 5.0011f);
}
} // namespace
