/*
 * Checks that an animation time keeps its seconds and milliseconds in step, through conversion,
 * arithmetic and the infinite time, and that keyframe stamps round the same way. The expected
 * milliseconds come from rounding to the nearest, halves up, with negative input held at 0 and
 * large input at the highest 32-bit value.
 */
#include "engine/ui/core/ui_animation_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Plinth::UIAnimationTime;
using Plinth::UIGenericKeyFrame;

TEST(UIAnimationTime, SecondsAndMillisecondsAgreeByTheRoundingRule)
{
    struct Case
    {
        const char* title;
        float seconds;
        uint32_t millis;
        bool zero;
    };
    // 0.0004 s is 0.4 ms and rounds to 0, yet is not zero because the seconds decide that. 1.0e12
    // s would be 1.0e15 ms, far beyond 32 bits, so it stops at the top value.
    const Case cases[] = {
        {"negative is zero", -0.5f, 0, true},
        {"NaN is zero", std::numeric_limits<float>::quiet_NaN(), 0, true},
        {"under half a millisecond has none but is not zero", 0.0004f, 0, false},
        {"half a millisecond rounds up", 0.0005f, 1, false},
        {"plain", 1.25f, 1250, false},
        {"huge saturates", 1.0e12f, 0xFFFFFFFFu, false},
        {"infinite saturates", std::numeric_limits<float>::infinity(), 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        const UIAnimationTime time = UIAnimationTime::FromSeconds(c.seconds);
        EXPECT_EQ(time.Millis(), c.millis) << c.title;
        EXPECT_EQ(time.IsZero(), c.zero) << c.title;
        EXPECT_FALSE(std::isnan(time.Seconds())) << c.title;
        EXPECT_GE(time.Seconds(), 0.0f) << c.title;
    }

    const UIAnimationTime fromMillis = UIAnimationTime::FromMillis(1234);
    EXPECT_EQ(fromMillis.Millis(), 1234u);
    EXPECT_FLOAT_EQ(fromMillis.Seconds(), 1.234f);
}

TEST(UIAnimationTime, ArithmeticRunsOnTheSecondsAndClampsAtZero)
{
    UIAnimationTime time = UIAnimationTime::FromSeconds(0.3f);
    time += 0.3f;
    EXPECT_EQ(time.Millis(), 600u);
    // 0.6 - 5 is below zero, so the seconds are set to 0 and the overshoot is forgotten: the next
    // addition starts from 0 and gives 250 ms.
    time -= 5.0f;
    EXPECT_TRUE(time.IsZero());
    EXPECT_EQ(time.Seconds(), 0.0f);
    EXPECT_EQ((time + 0.25f).Millis(), 250u);

    // The infinite time stays infinite whatever is added: its milliseconds saturate.
    EXPECT_TRUE(UIAnimationTime::Infinity.IsInfinity());
    EXPECT_TRUE((UIAnimationTime::Infinity + 1.0f).IsInfinity());
    UIAnimationTime infinity = UIAnimationTime::Infinity;
    // At about 4.29 million seconds neighbouring floats are half a second apart, so a frame step
    // of 0.016 is lost in rounding and the time stays where it was.
    infinity += 0.016f;
    EXPECT_TRUE(infinity.IsInfinity());
    EXPECT_TRUE(UIAnimationTime::Zero.IsZero());
    EXPECT_FALSE(UIAnimationTime::Zero.IsInfinity());
}

TEST(UIAnimationTime, KeyframeTimes)
{
    struct Case
    {
        float seconds;
        uint32_t millis;
    };
    // 2000.4 rounds down, 2000.6 up, and 12.5 up to 13.
    const Case cases[] = {{-1.0f, 0}, {2.0004f, 2000}, {2.0006f, 2001}, {0.0125f, 13}};
    for (const Case& c : cases)
    {
        UIGenericKeyFrame keyframe;
        keyframe.SetTimeSeconds(c.seconds);
        EXPECT_EQ(keyframe.GetTimeMillis(), c.millis) << c.seconds;
    }
    UIGenericKeyFrame a(500);
    UIGenericKeyFrame b(500);
    // Equal times come before each other in neither order, as the standard sorts require of a
    // comparison.
    EXPECT_FALSE(UIGenericKeyFrame::SortPredicate_KeyframeTimes(a, b));
    EXPECT_FALSE(UIGenericKeyFrame::SortPredicate_KeyframeTimes(b, a));
    b.SetTimeMillis(501);
    EXPECT_TRUE(UIGenericKeyFrame::SortPredicate_KeyframeTimes(a, b));
    EXPECT_FLOAT_EQ(b.GetTimeSeconds(), 0.501f);
}
} // namespace
