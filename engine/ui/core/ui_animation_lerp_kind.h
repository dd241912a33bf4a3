#pragma once

#include "engine/core/ascii_string.h"

#include <vector>

namespace Plinth
{
namespace UIAnimationLerp
{
// The easing kinds. Files carry them by their exact names; the curves themselves belong to the
// animation library, which the component and the property text forms never need.
enum UIAnimationLerp : int
{
    Invalid = -1,
    Linear = 0,
    Sin,
    SCurve,
    Snap,
    EaseOutEaseIn,
    EaseOutHardIn,
    EaseOutLinearIn,
    HardOutEaseIn,
    LinearOutEaseIn,
    EaseInSine,
    EaseInCubic,
    EaseInQuint,
    EaseInCirc,
    EaseInBack,
    EaseInQuad,
    EaseInQuart,
    EaseInExpo,
    EaseInElastic,
    EaseInBounce,
    EaseOutSine,
    EaseOutCubic,
    EaseOutQuint,
    EaseOutCirc,
    EaseOutBack,
    EaseOutQuad,
    EaseOutQuart,
    EaseOutExpo,
    EaseOutElastic,
    EaseOutBounce,
    EaseInOutSine,
    EaseInOutCubic,
    EaseInOutQuint,
    EaseInOutCirc,
    EaseInOutBack,
    EaseInOutQuad,
    EaseInOutQuart,
    EaseInOutExpo,
    EaseInOutElastic,
    EaseInOutBounce,
};

constexpr int c_kindCount = 39;

// "Invalid" for a kind that has no name.
AsciiString Serialize(UIAnimationLerp kind);
// Exact, case-sensitive names only; anything else is Invalid.
UIAnimationLerp Deserialize(const AsciiString& name);
// The names of kinds 0 to 38 in kind order, for editors' drop-down lists.
std::vector<AsciiString> GetSerializedLerpFunctions();
} // namespace UIAnimationLerp
} // namespace Plinth
