/*
 * Checks the interface helpers with small numbers worked out by hand, above all at their edges:
 * absent, endless and NaN steps, halves, integer limits, null strings and cut buffers. The tests
 * share only the frame length, the unit in which a tween applies its rate, so each stands alone.
 */
#include "engine/ui/core/lattice_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace
{
using Plinth::LatticeUtil;

constexpr float c_frame = 1.0f / 60.0f;

TEST(LatticeUtil, TweenWithDT)
{
    struct Case
    {
        float current, target, rate, dt, expected, tolerance;
    };
    // A tolerance of 0 marks results that come out exactly: one frame, no step, or a value already
    // on target. The others divide by or subtract the frame length in float and need slack.
    const Case cases[] = {
        {0, 10, 0.5f, c_frame, 5, 0},
        {0, 10, 0.5f, 2 * c_frame, 7.5f, 1e-3f},
        {0, 10, 0.5f, c_frame / 2, 2.5f, 1e-5f},
        {0, 10, 0.5f, 0, 0, 0},
        {0, 10, 0.5f, -1, 0, 0},
        {3, 3, 0.5f, 10, 3, 0},
        {0, 10, 0.5f, 3 * c_frame, 8.75f, 1e-3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LatticeUtil::TweenWithDT(c.current, c.target, c.rate, c.dt), c.expected, c.tolerance)
            << c.dt;
}

TEST(LatticeUtil, TweenWithAnEndlessStepReturns)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Each step halves the gap until float no longer changes the value, and that ends the loop.
    EXPECT_NEAR(LatticeUtil::TweenWithDT(0.0f, 10.0f, 0.5f, inf), 10.0f, 1e-4f);
    // A rate of 2 swings between 0 and 20 for ever: the step count ends it.
    const float swung = LatticeUtil::TweenWithDT(0.0f, 10.0f, 2.0f, inf);
    // Which end it stops on depends on whether the step count is even, so both are accepted.
    EXPECT_TRUE(swung == 0.0f || swung == 20.0f);
    // A NaN step is not above 0, so no step is taken.
    EXPECT_EQ(LatticeUtil::TweenWithDT(0.0f, 10.0f, 0.5f, std::nanf("")), 0.0f);
    EXPECT_EQ(LatticeUtil::TweenWithDT(0, 100, 0.5f, inf), 100);
}

TEST(LatticeUtil, TweenOfWholeNumbersAndColoursRoundsHalvesAway)
{
    EXPECT_EQ(LatticeUtil::TweenWithDT(0, 5, 0.5f, c_frame), 3);
    EXPECT_EQ(LatticeUtil::TweenWithDT(0, -5, 0.5f, c_frame), -3);
    EXPECT_EQ(LatticeUtil::TweenWithDT(0u, 5u, 0.5f, c_frame), 3u);
    // The top byte goes from 0 to 127.5 and rounds to 128 (0x80); the lowest goes from 0 to 50
    // (0x32).
    const Colour mixed = LatticeUtil::TweenWithDT(Colour(0x00000000u), Colour(0xFF000064u), 0.5f, c_frame);
    EXPECT_EQ(mixed.PlatformColour(), 0x80000032u);
}

TEST(LatticeUtil, CalculateTimeToTweenTarget)
{
    // The gap of 10 halves to 5, 2.5, 1.25, 0.625, 0.3125, 0.156 and 0.078; the seventh is the
    // first under 0.1.
    EXPECT_NEAR(LatticeUtil::CalculateTimeToTweenTarget(0, 10, 0.5f, 0.1f), 7 * c_frame, 1e-5f);
    EXPECT_EQ(LatticeUtil::CalculateTimeToTweenTarget(0, 10, 0, 0.1f), -1);
    EXPECT_EQ(LatticeUtil::CalculateTimeToTweenTarget(10, 10, 0.5f, 0.1f), 0);
    EXPECT_EQ(LatticeUtil::CalculateTimeToTweenTarget(0, 10, 0.5f, -1), -1);
    // No gap is below a tolerance of 0, so the search runs to its cap of 1024 steps.
    EXPECT_NEAR(LatticeUtil::CalculateTimeToTweenTarget(0, 10, 0.5f, 0), 1024 * c_frame, 1e-3f);
}

TEST(LatticeUtil, RoundingWrappingAndPowersOfTwo)
{
    EXPECT_EQ(LatticeUtil::Roundf(2.5f), 3.0f);
    EXPECT_EQ(LatticeUtil::Roundf(-2.5f), -3.0f);
    // This truncates to -0, which compares equal to 0.
    EXPECT_EQ(LatticeUtil::Roundf(-0.4f), 0.0f);
    EXPECT_EQ(LatticeUtil::Wrap(-1, 5), -1);
    EXPECT_EQ(LatticeUtil::Wrap(7, 0), 7);
    EXPECT_EQ(LatticeUtil::Wrap(INT32_MIN, -1), 0);
    EXPECT_FLOAT_EQ(LatticeUtil::Wrap(-1.0f, 5.0f), 4.0f);
    EXPECT_FLOAT_EQ(LatticeUtil::Wrap(12.0f, 5.0f), 2.0f);
    EXPECT_EQ(LatticeUtil::Wrap(3.5f, 0.0f), 3.5f);
    const unsigned int pow2[][2] = {{5, 8}, {8, 8}, {0, 0}, {1, 1}, {0x80000000u, 0x80000000u},
                                    {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : pow2)
        EXPECT_EQ(LatticeUtil::NextPow2(c[0]), c[1]) << c[0];
    // 1234.5 milliseconds is a half and rounds up.
    EXPECT_EQ(LatticeUtil::SecondsToMillis(1.2345f), 1235u);
    EXPECT_EQ(LatticeUtil::SecondsToMillis(-3.0f), 0u);
}

TEST(LatticeUtil, StringCompare)
{
    const char* same = "same";
    EXPECT_EQ(LatticeUtil::StringCompare("abc", "abd"), -1);
    EXPECT_EQ(LatticeUtil::StringCompare("abc", "ab"), 1);
    EXPECT_EQ(LatticeUtil::StringCompare("ab", "abc"), -1);
    EXPECT_EQ(LatticeUtil::StringCompare(same, same), 0);
    EXPECT_EQ(LatticeUtil::StringCompare(static_cast<const char*>(nullptr), nullptr), 0);
    EXPECT_EQ(LatticeUtil::StringCompare(nullptr, "a"), -1);
    EXPECT_EQ(LatticeUtil::StringCompare("a", nullptr), 1);
    // Bytes compare as signed characters, so high bytes sort first.
    EXPECT_EQ(LatticeUtil::StringCompare("\xC3", "a"), -1);
    // Case counts: B is 66 and a is 97.
    EXPECT_EQ(LatticeUtil::StringCompare(Plinth::AsciiString("B"), Plinth::AsciiString("a")), -1);
}

TEST(LatticeUtil, CreatePackedFloatStr)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Five decimals turn -0.000001 into -0.00000; trimming leaves the sign, hence -0.
    const Case cases[] = {{1.5f, "1.5"},  {2, "2"},           {100, "100"},   {0.123456f, "0.12346"},
                          {-0.000001f, "-0"}, {0.000001f, "0"}, {-1.25f, "-1.25"}};
    for (const Case& c : cases)
    {
        char buffer[64];
        LatticeUtil::CreatePackedFloatStr(buffer, sizeof(buffer), c.value, 5);
        EXPECT_STREQ(buffer, c.text);
    }
    char buffer[64];
    LatticeUtil::CreatePackedFloatStr(buffer, sizeof(buffer), std::numeric_limits<float>::infinity(), 5);
    EXPECT_STREQ(buffer, "inf");
    char small[4];
    // Four bytes hold 12. and the terminator, and trimming then takes the point.
    LatticeUtil::CreatePackedFloatStr(small, sizeof(small), 12.5f, 5);
    EXPECT_STREQ(small, "12");
}

TEST(LatticeUtil, FloatTolerancesAndPaths)
{
    EXPECT_EQ(LatticeUtil::FloatSign(0.5f, 0.1f), 1);
    EXPECT_EQ(LatticeUtil::FloatSign(-0.5f, 0.1f), -1);
    EXPECT_EQ(LatticeUtil::FloatSign(0.05f, 0.1f), 0);
    EXPECT_EQ(LatticeUtil::CompareFloats(1, 1.00001f, 1e-4f), 0);
    EXPECT_FALSE(LatticeUtil::FloatsEqual(std::nanf(""), 0, 1));
    EXPECT_TRUE(LatticeUtil::Vector3Uniform(_Vector3<float>(1, 1, 1.00001f), 1e-4f));
    EXPECT_TRUE(std::isnan(LatticeUtil::Clamp(std::nanf(""), 0, 1)));
    EXPECT_EQ(LatticeUtil::Clamp(5, 0, 1), 1);
    EXPECT_TRUE(LatticeUtil::IsComponentPathSeparator(':'));
    EXPECT_FALSE(LatticeUtil::IsComponentPathSeparator('/'));
    // Position 4 is the first dot, and both dots are skipped.
    EXPECT_STREQ(LatticeUtil::GetPathSubString(Plinth::AsciiString("this..child"), 4)._GetPtr(), "child");
    EXPECT_TRUE(LatticeUtil::GetPathSubString(Plinth::AsciiString("this"), 9).IsEmpty());
    // 128 * 0.5 + 0.5 is 64.5, cut to 64 (0x40); the top byte's 255 gives 128 (0x80).
    EXPECT_EQ(LatticeUtil::MultiplyColourLightnessAlpha(Colour(0xFF808080u), 0.5f, 0.5f).PlatformColour(),
              0x80404040u);
    EXPECT_EQ(LatticeUtil::CloneData("x", 0), nullptr);
}
TEST(LatticeUtil, AVertBatchVertexTakesEachValueInItsOwnSlot)
{
    Plinth::VertBatchVertex vertex{};
    // Every argument has its own value, so a swap shows; 6 to 8 are passed before the colour but
    // expected after it.
    LatticeUtil::InitVertBatchVertex(vertex, _Vector3<float>(1, 2, 3), _Vector2<float>(4, 5), 6, 7, 8, 9, 10, 11, 12);
    const float expected[] = {1, 2, 3, 4, 5, 9, 10, 11, 12, 6, 7, 8};
    const float actual[] = {vertex.x, vertex.y, vertex.z, vertex.u,  vertex.v,  vertex.r,
                            vertex.g, vertex.b, vertex.a, vertex.nx, vertex.ny, vertex.nz};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i]) << i;
}
} // namespace
