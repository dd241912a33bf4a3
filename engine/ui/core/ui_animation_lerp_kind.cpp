/*
 * Turns easing kinds into their names and back through one table. A kind's name stands at its
 * value plus one, and a name found at a slot gives the kind one below it, so the table must keep
 * the enum's order: LinearOutEaseIn is 8 and stands at slot 9.
 */
#include "engine/ui/core/ui_animation_lerp_kind.h"

#include <cstring>

namespace Plinth
{
namespace UIAnimationLerp
{
namespace
{
// Indexed by kind + 1, so "Invalid" comes first, as it is registered first.
const char* const c_names[c_kindCount + 1] = {
    "Invalid",        "Linear",          "Sin",             "SCurve",          "Snap",
    "EaseOutEaseIn",  "EaseOutHardIn",   "EaseOutLinearIn", "HardOutEaseIn",   "LinearOutEaseIn",
    "EaseInSine",     "EaseInCubic",     "EaseInQuint",     "EaseInCirc",      "EaseInBack",
    "EaseInQuad",     "EaseInQuart",     "EaseInExpo",      "EaseInElastic",   "EaseInBounce",
    "EaseOutSine",    "EaseOutCubic",    "EaseOutQuint",    "EaseOutCirc",     "EaseOutBack",
    "EaseOutQuad",    "EaseOutQuart",    "EaseOutExpo",     "EaseOutElastic",  "EaseOutBounce",
    "EaseInOutSine",  "EaseInOutCubic",  "EaseInOutQuint",  "EaseInOutCirc",   "EaseInOutBack",
    "EaseInOutQuad",  "EaseInOutQuart",  "EaseInOutExpo",   "EaseInOutElastic", "EaseInOutBounce",
};
} // namespace

AsciiString Serialize(UIAnimationLerp kind)
{
    const int index = static_cast<int>(kind);
    // Checked before the table is indexed: -1 is allowed, as it has slot 0, and 38 reaches the
    // last slot, 39.
    if (index < -1 || index >= c_kindCount)
        return AsciiString(c_names[0]);
    return AsciiString(c_names[index + 1]);
}

UIAnimationLerp Deserialize(const AsciiString& name)
{
    const char* text = name._GetPtr();
    const size_t length = name.GetLength();
    if (text == nullptr)
        return Invalid;
    for (int index = 0; index <= c_kindCount; ++index)
    {
        // Equal lengths first, so memcmp stays inside both texts; "Linear " has 7 characters
        // against 6 and fails here.
        if (std::strlen(c_names[index]) == length && std::memcmp(c_names[index], text, length) == 0)
            return static_cast<UIAnimationLerp>(index - 1);
    }
    return Invalid;
}

std::vector<AsciiString> GetSerializedLerpFunctions()
{
    std::vector<AsciiString> names;
    names.reserve(c_kindCount);
    // Starts past "Invalid", so that element k of the result names kind k.
    for (int index = 1; index <= c_kindCount; ++index)
        names.emplace_back(c_names[index]);
    return names;
}
} // namespace UIAnimationLerp
} // namespace Plinth
