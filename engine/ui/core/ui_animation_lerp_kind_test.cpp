/*
 * Checks that easing kinds and their names convert both ways, directly and through the general
 * property text functions, and that unknown names and numbers end as Invalid.
 */
#include "engine/ui/core/ui_animation_lerp_kind.h"

#include "engine/ui/core/property_types.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Plinth;
namespace Lerp = Plinth::UIAnimationLerp;

TEST(UIAnimationLerpNames, EveryKindRoundTripsByItsExactName)
{
    const std::vector<AsciiString> names = Lerp::GetSerializedLerpFunctions();
    // Must hold before the loop, which indexes the names by kind.
    ASSERT_EQ(names.size(), 39u);
    EXPECT_STREQ(names.front()._GetPtr(), "Linear");
    EXPECT_STREQ(names.back()._GetPtr(), "EaseInOutBounce");
    for (int kind = 0; kind < 39; ++kind)
    {
        const auto k = static_cast<Lerp::UIAnimationLerp>(kind);
        EXPECT_STREQ(Lerp::Serialize(k)._GetPtr(), names[kind]._GetPtr());
        EXPECT_EQ(Lerp::Deserialize(names[kind]), k) << names[kind]._GetPtr();
        // The property text forms route through the same table.
        EXPECT_EQ(Deserialize<Lerp::UIAnimationLerp>(Plinth::Serialize(k)._GetPtr()), k);
    }
    EXPECT_EQ(Lerp::Deserialize(AsciiString("LinearOutEaseIn")), Lerp::LinearOutEaseIn);
    // Fixes the number as well as the name, so a kind inserted earlier in the enum shows up here.
    EXPECT_EQ(Lerp::LinearOutEaseIn, 8);
}

TEST(UIAnimationLerpNames, AnythingButAnExactNameIsInvalid)
{
    // Wrong case, swapped letters, no text, a trailing space and a known name with a letter added:
    // near misses must not match.
    for (const char* text : {"linear", "LienarOutEaseIn", "", "Linear ", "EASEINBACK", "Invalidx"})
        EXPECT_EQ(Lerp::Deserialize(AsciiString(text)), Lerp::Invalid) << text;
    EXPECT_EQ(Deserialize<Lerp::UIAnimationLerp>(nullptr), Lerp::Invalid);
    EXPECT_EQ(Lerp::Deserialize(AsciiString("Invalid")), Lerp::Invalid);
    // The enum is based on int, so these casts are well defined. 39 is the first value past the
    // table and -2 the first before it.
    for (int kind : {-1, 39, 57, -2, 1 << 30})
        EXPECT_STREQ(Lerp::Serialize(static_cast<Lerp::UIAnimationLerp>(kind))._GetPtr(), "Invalid") << kind;
    EXPECT_STREQ(Plinth::Serialize(Lerp::EaseInOutBounce)._GetPtr(), "EaseInOutBounce");
}
} // namespace
