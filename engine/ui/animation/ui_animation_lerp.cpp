/*
 * Turns a progress value x, normally 0 to 1, into a blend factor along a chosen easing curve.
 * LerpFactor picks the function by indexing a table with the kind, so table order and enum order
 * must agree. Simple curves are computed in place, five read a lookup curve, and the elastic and
 * bounce curves and some in-out ones call general forms taking time t, start b, change c and
 * duration d, here with 0, 1 and 1. Inputs are not clamped, and some curves leave the 0 to 1 range
 * on purpose.
 */
#include "engine/ui/animation/ui_animation_lerp.h"

#include "engine/ui/animation/ui_lerp_function_memory_lookup.h"

#include <cmath>

namespace Plinth
{
namespace UIAnimationLerp
{
namespace
{
// Single precision throughout; the transcendental parts run in double on the float argument and
// round back, so every platform gives the same factors.
constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_twoPi = 6.2831855f;
constexpr float c_e = 2.7182817f;
// Sets the depth of the back curves: ease-in dips to about -0.1 near x = 0.42. The coefficient one
// larger makes the curve end at 1, since 2.70158 - 1.70158 = 1.
constexpr float c_back = 1.70158f;
constexpr float c_backPlusOne = 2.70158f;
// This is c_back times 1.525. Each half of the in-out curve is scaled by 0.5, and the larger value
// keeps its dip at about 0.1 as well.
constexpr float c_backInOut = 2.5949094f;
constexpr float c_backInOutPlusOne = 3.5949094f;

float SinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float CosF(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float SqrtF(float a) { return static_cast<float>(std::sqrt(static_cast<double>(a))); }
float Exp2F(float a) { return static_cast<float>(std::exp2(static_cast<double>(a))); }

using Function = float (*)(float);

// Indexed by kind.
const Function c_functions[c_kindCount] = {
    &LerpFunctionLinear,           &LerpFunctionSin,           &LerpFunctionSCurve,
    &LerpFunctionSnap,             &LerpFunctionEaseOutEaseIn, &LerpFunctionEaseOutHardIn,
    &LerpFunctionEaseOutLinearIn,  &LerpFunctionHardOutEaseIn, &LerpFunctionLienarOutEaseIn,
    &LerpFunctionEaseInSine,       &LerpFunctionEaseInCubic,   &LerpFunctionEaseInQuint,
    &LerpFunctionEaseInCirc,       &LerpFunctionEaseInBack,    &LerpFunctionEaseInQuad,
    &LerpFunctionEaseInQuart,      &LerpFunctionEaseInExpo,    &LerpFunctionEaseInElastic,
    &LerpFunctionEaseInBounce,     &LerpFunctionEaseOutSine,   &LerpFunctionEaseOutCubic,
    &LerpFunctionEaseOutQuint,     &LerpFunctionEaseOutCirc,   &LerpFunctionEaseOutBack,
    &LerpFunctionEaseOutQuad,      &LerpFunctionEaseOutQuart,  &LerpFunctionEaseOutExpo,
    &LerpFunctionEaseOutElastic,   &LerpFunctionEaseOutBounce, &LerpFunctionEaseInOutSine,
    &LerpFunctionEaseInOutCubic,   &LerpFunctionEaseInOutQuint, &LerpFunctionEaseInOutCirc,
    &LerpFunctionEaseInOutBack,    &LerpFunctionEaseInOutQuad, &LerpFunctionEaseInOutQuart,
    &LerpFunctionEaseInOutExpo,    &LerpFunctionEaseInOutElastic, &LerpFunctionEaseInOutBounce,
};
} // namespace

// A negative kind becomes a huge unsigned index, so one comparison rejects both ends. An unknown
// kind or an empty table slot falls back to linear.
float LerpFactor(UIAnimationLerp kind, float x)
{
    const unsigned int index = static_cast<unsigned int>(kind);
    if (index >= static_cast<unsigned int>(c_kindCount) || c_functions[index] == nullptr)
        return x;
    return c_functions[index](x);
}

float LerpFunctionLinear(float x) { return x; }
// Mathematically the same curve as LerpFunctionEaseInOutSine: the sine runs from -1 at x = 0
// through 0 at 0.5 to 1 at x = 1.
float LerpFunctionSin(float x) { return (SinF((x + 1.5f) * c_pi) + 1.0f) * 0.5f; }
// A logistic curve that does not quite reach its ends: x = 0 gives about 0.0025, 0.5 gives 0.5 and
// 1 gives about 0.9975.
float LerpFunctionSCurve(float x) { return 1.0f / (std::pow(c_e, (x * -2.0f + 1.0f) * 6.0f) + 1.0f); }
// The factor is 0 even at x = 1, so a blend using it stays at its starting value.
float LerpFunctionSnap(float) { return 0.0f; }

float LerpFunctionEaseOutEaseIn(float x)
{
    // The curve object is built once, on the first call, and shared by later calls; the four
    // functions below work the same way.
    static const UILerp::LerpFunctionEaseOutEaseIn s_curve;
    return s_curve.Lerp(x);
}
float LerpFunctionEaseOutHardIn(float x)
{
    static const UILerp::LerpFunctionEaseOutHardIn s_curve;
    return s_curve.Lerp(x);
}
float LerpFunctionEaseOutLinearIn(float x)
{
    static const UILerp::LerpFunctionEaseOutLinearIn s_curve;
    return s_curve.Lerp(x);
}
float LerpFunctionHardOutEaseIn(float x)
{
    static const UILerp::LerpFunctionHardOutEaseIn s_curve;
    return s_curve.Lerp(x);
}
float LerpFunctionLienarOutEaseIn(float x)
{
    static const UILerp::LerpFunctionLinearOutEaseIn s_curve;
    return s_curve.Lerp(x);
}

float LerpFunctionEaseInSine(float x) { return 1.0f - CosF(x * c_halfPi); }
float LerpFunctionEaseInCubic(float x) { return x * x * x; }
float LerpFunctionEaseInQuint(float x) { return x * x * x * x * x; }
// Needs x within -1 to 1; beyond that the root of a negative number gives NaN.
float LerpFunctionEaseInCirc(float x) { return -(SqrtF(1.0f - x * x) - 1.0f); }
float LerpFunctionEaseInBack(float x) { return x * x * (c_backPlusOne * x - c_back); }
float LerpFunctionEaseInQuad(float x) { return x * x; }
float LerpFunctionEaseInQuart(float x) { return x * x * x * x; }
// The formula gives 2^-10, about 0.001, at x = 0, so the start is pinned to an exact 0.
float LerpFunctionEaseInExpo(float x) { return x == 0.0f ? 0.0f : Exp2F(10.0f * (x - 1.0f)); }
float LerpFunctionEaseInElastic(float x) { return Elastic::easeIn(x, 0.0f, 1.0f, 1.0f); }
// Ease-out played backwards and upside down, so both bounce curves share one set of arcs.
float LerpFunctionEaseInBounce(float x) { return 1.0f - Bounce::easeOut(1.0f - x, 0.0f, 1.0f, 1.0f); }

float LerpFunctionEaseOutSine(float x) { return SinF(x * c_halfPi); }
float LerpFunctionEaseOutCubic(float x)
{
    // Shifting by 1 makes y run from -1 to 0. An odd power keeps the sign, so adding 1 is enough:
    // x = 0.5 gives -0.125 + 1 = 0.875.
    const float y = x - 1.0f;
    return y * y * y + 1.0f;
}
float LerpFunctionEaseOutQuint(float x)
{
    const float y = x - 1.0f;
    return y * y * y * y * y + 1.0f;
}
float LerpFunctionEaseOutCirc(float x)
{
    const float y = x - 1.0f;
    return SqrtF(1.0f - y * y);
}
float LerpFunctionEaseOutBack(float x)
{
    // Rises above 1, to about 1.1 near x = 0.58, before settling back to 1.
    const float y = x - 1.0f;
    return y * y * (c_backPlusOne * y + c_back) + 1.0f;
}
float LerpFunctionEaseOutQuad(float x) { return -(x - 2.0f) * x; }
float LerpFunctionEaseOutQuart(float x)
{
    // An even power loses the sign of y, hence the negation here that the cubic and quintic forms
    // do without.
    const float y = x - 1.0f;
    return -(y * y * y * y - 1.0f);
}
// Without the test x = 1 would give 1 - 2^-10, about 0.999, and the blend would stop short.
float LerpFunctionEaseOutExpo(float x) { return x == 1.0f ? 1.0f : 1.0f - Exp2F(-10.0f * x); }
float LerpFunctionEaseOutElastic(float x) { return Elastic::easeOut(x, 0.0f, 1.0f, 1.0f); }
float LerpFunctionEaseOutBounce(float x) { return Bounce::easeOut(x, 0.0f, 1.0f, 1.0f); }

float LerpFunctionEaseInOutSine(float x) { return (CosF(c_pi * x) - 1.0f) * -0.5f; }
float LerpFunctionEaseInOutCubic(float x)
{
    const float t = x * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t;
    // For the second half u runs from -1 to 0. Both branches give 0.5 at x = 0.5, so the curve has
    // no step there; x = 0.75 gives (-0.125 + 2) / 2 = 0.9375.
    const float u = t - 2.0f;
    return (u * u * u + 2.0f) * 0.5f;
}
float LerpFunctionEaseInOutQuint(float x)
{
    const float t = x * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t * t * t;
    const float u = t - 2.0f;
    return (u * u * u * u * u + 2.0f) * 0.5f;
}
float LerpFunctionEaseInOutCirc(float x) { return Circ::easeInOut(x, 0.0f, 1.0f, 1.0f); }
float LerpFunctionEaseInOutBack(float x)
{
    const float t = x * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * (c_backInOutPlusOne * t - c_backInOut);
    const float u = t - 2.0f;
    return 0.5f * (u * u * (c_backInOutPlusOne * u + c_backInOut) + 2.0f);
}
float LerpFunctionEaseInOutQuad(float x)
{
    const float t = x * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t;
    // At t = 1 the product is 0 and the result 0.5, meeting the first branch; at t = 2 it is -1
    // and the result 1.
    return -0.5f * ((t - 1.0f) * (t - 3.0f) - 1.0f);
}
float LerpFunctionEaseInOutQuart(float x)
{
    const float t = x * 2.0f;
    if (t < 1.0f)
        return 0.5f * t * t * t * t;
    const float u = t - 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}
float LerpFunctionEaseInOutExpo(float x) { return Expo::easeInOut(x, 0.0f, 1.0f, 1.0f); }
float LerpFunctionEaseInOutElastic(float x) { return Elastic::easeInOut(x, 0.0f, 1.0f, 1.0f); }
float LerpFunctionEaseInOutBounce(float x) { return Bounce::easeInOut(x, 0.0f, 1.0f, 1.0f); }

namespace Elastic
{
float easeIn(float t, float b, float c, float d)
{
    // Tested before the division, so a zero t returns the start even when d is zero. The formula
    // itself would be off by about 0.0005 * c here.
    if (t == 0.0f)
        return b;
    const float r = t / d;
    if (r == 1.0f)
        return b + c;
    const float p = d * 0.3f;
    // A quarter period of phase puts the sine at its peak when u is 0, so the swing grows into
    // exactly b + c.
    const float s = p / 4.0f;
    const float u = r - 1.0f;
    return b + c * Exp2F(10.0f * u) * SinF((u * d - s) * -c_twoPi / p);
}

float easeOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    const float r = t / d;
    if (r == 1.0f)
        return b + c;
    const float p = d * 0.3f;
    const float s = p / 4.0f;
    // The swing decays around b + c and overshoots it: with d = 1, t = 0.15 gives 1 + 2^-1.5,
    // about 1.35. At the end a remainder of about 0.0005 * c would be left, which the early return
    // removes.
    return b + (c + c * Exp2F(-10.0f * r) * SinF((r * d - s) * c_twoPi / p));
}

float easeInOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    // Here r runs from 0 to 2, so the end is tested against 2 and u changes sign at the midpoint.
    // There w is -1 and both branches give b + c * 0.5.
    const float r = t / (d * 0.5f);
    if (r == 2.0f)
        return b + c;
    const float p = d * 0.45000002f;
    const float s = p / 4.0f;
    const float u = r - 1.0f;
    const float w = SinF((u * d - s) * c_twoPi / p);
    if (r < 1.0f)
        return b + c * Exp2F(10.0f * u) * w * -0.5f;
    return b + (c + c * Exp2F(-10.0f * u) * w * 0.5f);
}
} // namespace Elastic

namespace Bounce
{
// Four parabolas of equal steepness, split at 4/11, 8/11 and 10/11 of the duration. Each touches 1
// at the splits, and the added constants 0.75, 0.9375 and 0.984375 are the low points of ever
// smaller bounces. Changing one number alone would break the joins.
float easeOut(float t, float b, float c, float d)
{
    const float r = t / d;
    float value;
    if (r < 0.36363637f)
    {
        value = 7.5625f * r * r;
    }
    else if (r < 0.72727275f)
    {
        const float y = r - 0.54545456f;
        value = 7.5625f * y * y + 0.75f;
    }
    else if (static_cast<double>(r) < 0.9090909090909091)
    {
        const float y = r - 0.8181818f;
        value = 7.5625f * y * y + 0.9375f;
    }
    else
    {
        const float y = r - 0.95454544f;
        value = 7.5625f * y * y + 0.984375f;
    }
    return value * c + b;
}

float easeInOut(float t, float b, float c, float d)
{
    // The first half is the ease-out mirrored, the second the ease-out itself, each at half
    // height. The inner calls start from 0 so that b is added once. With c and d at 1 and b at 0,
    // t = 0.25 gives (1 - 0.765625) / 2, about 0.117.
    if (t < d * 0.5f)
        return (c - easeOut(d - 2.0f * t, 0.0f, c, d)) * 0.5f + b;
    return easeOut(2.0f * t - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}
} // namespace Bounce

namespace Circ
{
float easeInOut(float t, float b, float c, float d)
{
    // Two quarter circles that meet at r = 1 with half the change. The roots stay real for t from
    // -0.5 * d to 1.5 * d and give NaN outside that.
    const float r = t / (d * 0.5f);
    if (r < 1.0f)
        return b + (c * -0.5f) * (SqrtF(1.0f - r * r) - 1.0f);
    const float y = r - 2.0f;
    return b + (c * 0.5f) * (SqrtF(1.0f - y * y) + 1.0f);
}
} // namespace Circ

namespace Expo
{
float easeInOut(float t, float b, float c, float d)
{
    // An exponential never reaches its limits, so both ends are pinned; otherwise each would miss
    // by 0.5 * 2^-10 of c. The halves meet at r = 1 with b + c * 0.5.
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    const float r = t / (d * 0.5f);
    if (r < 1.0f)
        return b + c * 0.5f * Exp2F(10.0f * (r - 1.0f));
    return b + c * 0.5f * (2.0f - Exp2F(-10.0f * (r - 1.0f)));
}
} // namespace Expo
} // namespace UIAnimationLerp
} // namespace Plinth
