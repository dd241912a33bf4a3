/*
 * Checks the easing curves in two ways: kinds 0 to 38 against a second implementation in double
 * precision, and chosen kinds and inputs against literal numbers. Reference picks the formula by
 * kind number and leaves the longer curves to BounceOut, the elastic helpers and Table. Its case
 * numbers must match the enum's values, because the tests cast plain integers to kinds. Table
 * knows only the samples around the inputs of the first test, so a new input there needs its
 * neighbouring samples added to c_samples.
 */
#include "engine/ui/animation/ui_animation_lerp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace
{
using namespace Plinth;
namespace Lerp = Plinth::UIAnimationLerp;

// The curves again, in double precision, written from their definitions rather than from the
// library, so a slip in either shows as a mismatch.
const double pi = 3.14159265358979323846;

// Four parabolas of the same steepness, 7.5625 (2.75 squared), so the first reaches 1 at r = 1 /
// 2.75. For r = 0.5 the second applies: 7.5625 * (0.5 - 0.54545)^2 + 0.75 = 0.765625. Negative r
// stays in the first.
double BounceOut(double r)
{
    if (r < 1 / 2.75)
        return 7.5625 * r * r;
    if (r < 2 / 2.75)
        return 7.5625 * (r - 1.5 / 2.75) * (r - 1.5 / 2.75) + 0.75;
    if (r < 2.5 / 2.75)
        return 7.5625 * (r - 2.25 / 2.75) * (r - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (r - 2.625 / 2.75) * (r - 2.625 / 2.75) + 0.984375;
}
double ElasticIn(double x)
{
    // The ends are returned as they are because the formula does not hit 0 at the start: for x = 0
    // it gives about -0.0005.
    if (x == 0 || x == 1)
        return x;
    const double p = 0.3, s = p / 4, u = x - 1;
    return std::pow(2, 10 * u) * std::sin((u - s) * -2 * pi / p);
}
double ElasticOut(double x)
{
    if (x == 0 || x == 1)
        return x;
    // s is a quarter period. For x = 0.5 the sine is that of 150 degrees after a full turn, 0.5,
    // so the result is 1 + 0.03125 * 0.5 = 1.015625.
    const double p = 0.3, s = p / 4;
    return 1 + std::pow(2, -10 * x) * std::sin((x - s) * 2 * pi / p);
}
double ElasticInOut(double x)
{
    // Both halves share the wave w and differ in envelope and sign. At r = 1, u is 0 and w is -1,
    // so both formulas give 0.5 and the halves meet.
    const double r = 2 * x;
    if (x == 0 || r == 2)
        return x == 0 ? 0 : 1;
    const double p = 0.45, s = p / 4, u = r - 1, w = std::sin((u - s) * 2 * pi / p);
    return r < 1 ? std::pow(2, 10 * u) * w * -0.5 : 1 + std::pow(2, -10 * u) * w * 0.5;
}

// The samples of the table curves that x = 0, 0.25, 0.5, 0.75, 1, -0.1 and 1.1 fall between.
const std::map<int, std::map<int, int>> c_samples = {
    {4, {{0, 0}, {1, 0}, {24, 25}, {25, 27}, {49, 126}, {50, 135}, {74, 231}, {75, 233}, {99, 255}}},
    {5, {{0, 0}, {1, 0}, {24, 3}, {25, 3}, {49, 19}, {50, 20}, {74, 64}, {75, 67}, {99, 255}}},
    {6, {{0, 0}, {1, 0}, {24, 14}, {25, 16}, {49, 67}, {50, 71}, {74, 162}, {75, 166}, {99, 255}}},
    {7, {{0, 0}, {1, 34}, {24, 188}, {25, 191}, {49, 236}, {50, 237}, {74, 253}, {75, 253}, {99, 255}}},
    {8, {{0, 0}, {1, 4}, {24, 93}, {25, 97}, {49, 189}, {50, 192}, {74, 238}, {75, 240}, {99, 255}}},
};

// Linear between samples on a grid of 99 steps. Kind 4 at x = 0.25 has p = 24.75, between the
// samples 25 and 27, which gives 26.5 / 255 = 0.103922. Below zero the index stays 0 while p - i
// turns negative, so the first step is extended backwards: kind 7 at -0.1 gives -9.9 * 34 / 255 =
// -1.32.
double Table(int kind, double x)
{
    const std::map<int, int>& s = c_samples.at(kind);
    const double p = 99 * x;
    const int i = p > 0 ? static_cast<int>(p) : 0;
    // Must come before the lookup of i + 1: there is no sample past 99, and at() would throw.
    if (i >= 99)
        return s.at(99) / 255.0;
    return s.at(i) / 255.0 + (p - i) * (s.at(i + 1) - s.at(i)) / 255.0;
}

double Reference(int kind, double x)
{
    const double t = 2 * x;
    switch (kind)
    {
    case 0: return x;
    case 1: return (std::sin((x + 1.5) * pi) + 1) / 2;
    case 2: return 1 / (std::exp((1 - 2 * x) * 6) + 1);
    case 3: return 0;
    case 4: case 5: case 6: case 7: case 8: return Table(kind, x);
    case 9: return 1 - std::cos(x * pi / 2);
    case 10: return x * x * x;
    case 11: return std::pow(x, 5);
    // The value under the root is negative for x = 1.1 here and for x = -0.1 in kind 22, so both
    // give NaN.
    case 12: return 1 - std::sqrt(1 - x * x);
    case 13: return x * x * (2.70158 * x - 1.70158);
    case 14: return x * x;
    case 15: return std::pow(x, 4);
    case 16: return x == 0 ? 0 : std::pow(2, 10 * (x - 1));
    case 17: return ElasticIn(x);
    case 18: return 1 - BounceOut(1 - x);
    case 19: return std::sin(x * pi / 2);
    case 20: return std::pow(x - 1, 3) + 1;
    case 21: return std::pow(x - 1, 5) + 1;
    case 22: return std::sqrt(1 - (x - 1) * (x - 1));
    case 23: return (x - 1) * (x - 1) * (2.70158 * (x - 1) + 1.70158) + 1;
    case 24: return x * (2 - x);
    case 25: return 1 - std::pow(x - 1, 4);
    case 26: return x == 1 ? 1 : 1 - std::pow(2, -10 * x);
    case 27: return ElasticOut(x);
    case 28: return BounceOut(x);
    case 29: return (1 - std::cos(pi * x)) / 2;
    case 30: return t < 1 ? t * t * t / 2 : (std::pow(t - 2, 3) + 2) / 2;
    case 31: return t < 1 ? std::pow(t, 5) / 2 : (std::pow(t - 2, 5) + 2) / 2;
    case 32: return t < 1 ? (1 - std::sqrt(1 - t * t)) / 2 : (std::sqrt(1 - (t - 2) * (t - 2)) + 1) / 2;
    case 33:
    {
        const double s = 1.70158 * 1.525;
        return t < 1 ? t * t * ((s + 1) * t - s) / 2 : ((t - 2) * (t - 2) * ((s + 1) * (t - 2) + s) + 2) / 2;
    }
    case 34: return t < 1 ? t * t / 2 : -((t - 1) * (t - 3) - 1) / 2;
    case 35: return t < 1 ? std::pow(t, 4) / 2 : -(std::pow(t - 2, 4) - 2) / 2;
    case 36:
        if (x == 0 || x == 1)
            return x;
        return t < 1 ? std::pow(2, 10 * (t - 1)) / 2 : (2 - std::pow(2, -10 * (t - 1))) / 2;
    case 37: return ElasticInOut(x);
    case 38: return x < 0.5 ? (1 - BounceOut(1 - t)) / 2 : BounceOut(t - 1) / 2 + 0.5;
    default: return x;
    }
}

TEST(UIAnimationLerp, EveryKindMatchesItsCurveInsideAndOutsideTheUnitRange)
{
    const float xs[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.1f, 1.1f};
    for (int kind = 0; kind < 39; ++kind)
    {
        for (float x : xs)
        {
            // x widens from the same float the library receives, so the rounding of 0.1 does not
            // count as a difference.
            const double expected = Reference(kind, x);
            const float actual = Lerp::LerpFactor(static_cast<Lerp::UIAnimationLerp>(kind), x);
            const AsciiString name = Lerp::Serialize(static_cast<Lerp::UIAnimationLerp>(kind));
            // NaN compares unequal to everything, so EXPECT_NEAR cannot judge it.
            if (std::isnan(expected))
            {
                EXPECT_TRUE(std::isnan(actual)) << name._GetPtr() << " at " << x;
                continue;
            }
            // The tolerance is absolute up to a magnitude of 1 and grows with the expected value
            // beyond that.
            EXPECT_NEAR(actual, expected, 2e-5 * std::max(1.0, std::fabs(expected))) << name._GetPtr() << " at " << x;
        }
    }
}

TEST(UIAnimationLerp, ExactValuesAndEnds)
{
    struct Case
    {
        Lerp::UIAnimationLerp kind;
        float x;
        float expected;
        // Zero demands an exact match.
        float tolerance;
    };
    const Case cases[] = {
        {Lerp::EaseOutEaseIn, 0.5f, 0.511765f, 1e-6f},
        {Lerp::EaseOutEaseIn, 0.25f, 0.103922f, 1e-6f},
        {Lerp::HardOutEaseIn, 0.25f, 0.746078f, 1e-6f},
        {Lerp::HardOutEaseIn, -0.1f, -1.32f, 1e-5f},
        {Lerp::EaseOutHardIn, 17.0f / 99.0f, 0.0f, 0.0f},
        {Lerp::EaseOutHardIn, 0.75f, 0.253922f, 1e-6f},
        {Lerp::LinearOutEaseIn, -0.1f, -0.155294f, 1e-6f},
        {Lerp::EaseOutBounce, 0.5f, 0.765625f, 0.0f},
        {Lerp::EaseOutElastic, 0.5f, 1.015625f, 1e-6f},
        {Lerp::EaseInBack, 0.5f, -0.0876975f, 1e-6f},
        {Lerp::EaseOutBack, 0.5f, 1.0876975f, 1e-6f},
        {Lerp::SCurve, 0.0f, 0.0024726f, 1e-7f},
        {Lerp::SCurve, 0.5f, 0.5f, 0.0f},
        {Lerp::SCurve, 1.0f, 0.9975274f, 1e-7f},
        {Lerp::EaseInExpo, 0.0f, 0.0f, 0.0f},
        {Lerp::EaseInExpo, 1.0f, 1.0f, 0.0f},
        {Lerp::EaseOutExpo, 1.0f, 1.0f, 0.0f},
        {Lerp::EaseInQuad, 2.0f, 4.0f, 0.0f},
        {Lerp::Snap, 0.99f, 0.0f, 0.0f},
        {Lerp::Invalid, 0.3f, 0.3f, 0.0f},
        {static_cast<Lerp::UIAnimationLerp>(39), 0.3f, 0.3f, 0.0f},
        {static_cast<Lerp::UIAnimationLerp>(-7), 0.3f, 0.3f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Lerp::LerpFactor(c.kind, c.x), c.expected, c.tolerance) << c.kind << " at " << c.x;
    // The elastic ends must be exact, since an animation that ends a hair off its target would
    // show here.
    for (Lerp::UIAnimationLerp elastic : {Lerp::EaseInElastic, Lerp::EaseOutElastic, Lerp::EaseInOutElastic})
    {
        EXPECT_EQ(Lerp::LerpFactor(elastic, 0.0f), 0.0f);
        EXPECT_EQ(Lerp::LerpFactor(elastic, 1.0f), 1.0f);
    }
    EXPECT_TRUE(std::isnan(Lerp::LerpFactor(Lerp::EaseInCirc, 2.0f)));
    // Table curves: held at the last sample however far past the end, never an out-of-range index.
    for (int kind = 4; kind <= 8; ++kind)
    {
        for (float x : {1.5f, 1.0e10f, std::numeric_limits<float>::infinity()})
            EXPECT_EQ(Lerp::LerpFactor(static_cast<Lerp::UIAnimationLerp>(kind), x), 1.0f) << kind;
        // Kinds 7 and 8 are left out because their second sample is above 0, so they run below
        // zero: kind 7 at -0.5 gives -49.5 * 34 / 255 = -6.6.
        if (kind <= 6)
        {
            EXPECT_EQ(Lerp::LerpFactor(static_cast<Lerp::UIAnimationLerp>(kind), -0.5f), 0.0f) << kind;
        }
    }
}
} // namespace
