/*
 * Tests how tracks pick, blend and write values, at two levels. The first two tests call the
 * static Apply through ApplyAt, which sets a property to a known value, applies one time and reads
 * the property back. The last two go through an animation on a component, which covers base
 * capture, the special handling of "enabled", track lookup, cloning and debug text. Starting
 * values mostly differ from the expected ones, so that a write that did not happen shows up.
 */
#include "engine/ui/animation/ui_animation_track.h"

#include "engine/ui/animation/animation_test_fixture.h"

namespace
{
using namespace Plinth;
using Behaviour = UIAnimationUnderRangeBehaviour::Type;

class AnimationTracks : public AnimationTest::Fixture
{
protected:
    // Builds a track's data from pairs of time and value, in the order given and with linear
    // easing. Tests that need another easing change the keyframe afterwards.
    template <typename T>
    static UIAnimationTrackData<T> Data(std::initializer_list<std::pair<uint32_t, T>> keys)
    {
        UIAnimationTrackData<T> data;
        for (const auto& key : keys)
            data.AddKeyFrame(UIValueKeyFrame<T>(key.first, key.second, UIAnimationLerp::Linear));
        return data;
    }
    // base is what ghosts and BlendFromBase would use; before is what the property holds when
    // nothing is written.
    template <typename T>
    T ApplyAt(const UIAnimationTrackData<T>& data, uint32_t millis, Behaviour behaviour, const T& base,
              const T& before)
    {
        // One property per value type: an entry of another type would not take the value.
        const std::string name = "value" + std::to_string(UIPropertyType::GetPropertyTypeId<T>());
        UIPropertyMapEntry<T>* entry = Property<T>(component, name.c_str(), before);
        // Calls with the same type share one property name on one component, so the value left by
        // an earlier call has to be replaced.
        entry->SetValue(before);
        UIAnimationTrack<T>::Apply(data, entry, UIAnimationTime::FromMillis(millis), behaviour, base);
        return entry->GetValue();
    }

    // Googletest builds a new fixture for each test, so properties and animations do not carry
    // over between tests.
    Component* component = Make("c");
};

TEST_F(AnimationTracks, FloatTrackBeforeBetweenAndPastItsKeyframes)
{
    const UIAnimationTrackData<float> fromZero = Data<float>({{0, 0.0f}, {1000, 10.0f}});
    const UIAnimationTrackData<float> fromLater = Data<float>({{200, 8.0f}, {1000, 10.0f}});
    struct Case
    {
        const char* title;
        const UIAnimationTrackData<float>* data;
        uint32_t t;
        Behaviour behaviour;
        float expected;
    };
    // Outside the range of both tracks and different from the base of 4, so it can only be read
    // back if Apply did not write.
    const float untouched = -1.0f;
    const Case cases[] = {
        {"at the first", &fromZero, 0, Behaviour::HoldFirstKeyframe, 0.0f},
        {"halfway", &fromZero, 500, Behaviour::HoldFirstKeyframe, 5.0f},
        {"at the last", &fromZero, 1000, Behaviour::HoldFirstKeyframe, 10.0f},
        {"past the end", &fromZero, 5000, Behaviour::HoldFirstKeyframe, 10.0f},
        {"hold before the first", &fromLater, 100, Behaviour::HoldFirstKeyframe, 8.0f},
        {"blend from the base", &fromLater, 100, Behaviour::BlendFromBase, 4.0f + 0.5f * (8.0f - 4.0f)},
        {"leave before the first", &fromLater, 100, Behaviour::LeaveUnchanged, untouched},
        {"leave writes once past the first", &fromLater, 600, Behaviour::LeaveUnchanged, 9.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ApplyAt<float>(*c.data, c.t, c.behaviour, 4.0f, untouched), c.expected) << c.title;

    // Two keyframes at one time: from that time on, the later one in the list is the earlier end.
    const UIAnimationTrackData<float> same = Data<float>({{0, 0.0f}, {500, 5.0f}, {500, 7.0f}, {1000, 10.0f}});
    // At 500 both middle keyframes are reached and the later one, 7, starts the next stretch. At
    // 750 that stretch is half done: 7 + 0.5 * 3 = 8.5.
    EXPECT_FLOAT_EQ(ApplyAt<float>(same, 500, Behaviour::HoldFirstKeyframe, 0.0f, untouched), 7.0f);
    EXPECT_FLOAT_EQ(ApplyAt<float>(same, 750, Behaviour::HoldFirstKeyframe, 0.0f, untouched), 8.5f);
}

TEST_F(AnimationTracks, EachValueTypeBlendsByItsRule)
{
    // The rising case computes 5.5 and the falling one 4.5, and both must give 5. Plain truncation
    // would turn the second into 4.
    EXPECT_EQ(ApplyAt<int>(Data<int>({{0, 0}, {1000, 10}}), 550, Behaviour::HoldFirstKeyframe, 0, -1), 5);
    EXPECT_EQ(ApplyAt<int>(Data<int>({{0, 10}, {1000, 0}}), 550, Behaviour::HoldFirstKeyframe, 0, -1), 5);
    // Half of 255 is 127.5, cut to 127 (0x7F) in all four bytes, alpha included.
    EXPECT_EQ(ApplyAt<Colour>(Data<Colour>({{0, Colour(0u)}, {1000, Colour(0xFFFFFFFFu)}}), 500,
                              Behaviour::HoldFirstKeyframe, Colour(0u), Colour(0x12345678u))
                  .PlatformColour(),
              0x7F7F7F7Fu);
    const UIAnimationTrackData<bool> flag = Data<bool>({{0, false}, {1000, true}});
    // The property starts as true, so reading false proves that the earlier keyframe was written
    // and held until 1000.
    EXPECT_FALSE(ApplyAt<bool>(flag, 999, Behaviour::HoldFirstKeyframe, false, true));
    EXPECT_TRUE(ApplyAt<bool>(flag, 1000, Behaviour::HoldFirstKeyframe, false, false));
    const UIAnimationTrackData<unsigned int> count = Data<unsigned int>({{0, 3u}, {1000, 9u}});
    EXPECT_EQ(ApplyAt<unsigned int>(count, 900, Behaviour::HoldFirstKeyframe, 0u, 0u), 3u);
    const UIAnimationTrackData<_Vector3<float>> move =
        Data<_Vector3<float>>({{0, _Vector3<float>(0, 10, -4)}, {1000, _Vector3<float>(10, 0, 4)}});
    // A quarter of the way, with each axis on its own: y falls from 10 to 7.5 while z rises from
    // -4 to -2.
    const _Vector3<float> halfway =
        ApplyAt<_Vector3<float>>(move, 250, Behaviour::HoldFirstKeyframe, {}, _Vector3<float>());
    EXPECT_FLOAT_EQ(halfway.x, 2.5f);
    EXPECT_FLOAT_EQ(halfway.y, 7.5f);
    EXPECT_FLOAT_EQ(halfway.z, -2.0f);
    // Rotations are plain numbers: 350 to 10 degrees goes the long way round.
    const UIAnimationTrackData<ComponentRotation> turn =
        Data<ComponentRotation>({{0, ComponentRotation(0, 0, 350)}, {1000, ComponentRotation(0, 0, 10)}});
    // 350 + 0.5 * (10 - 350) = 180.
    EXPECT_FLOAT_EQ(ApplyAt<ComponentRotation>(turn, 500, Behaviour::HoldFirstKeyframe, {}, {}).z, 180.0f);
    // Overshooting easings stay within the colour channel and the int range.
    UIAnimationTrackData<Colour> back = Data<Colour>({{0, Colour(0u)}, {1000, Colour(0xFFFFFFFFu)}});
    // At 0.2 this curve gives about -0.046, which would put each channel near -12. It is held at
    // 0, and the non-zero starting colour shows that it was written.
    back.keyframes[0].lerp = UIAnimationLerp::EaseInBack;
    EXPECT_EQ(ApplyAt<Colour>(back, 200, Behaviour::HoldFirstKeyframe, Colour(0u), Colour(0x01010101u))
                  .PlatformColour(),
              0u);
    // The widest possible span. At 0.7 the easing is about 1.08, which lands near 2.49 billion and
    // is held at INT_MAX.
    UIAnimationTrackData<int> wide = Data<int>({{0, INT_MIN}, {1000, INT_MAX}});
    wide.keyframes[0].lerp = UIAnimationLerp::EaseOutBack;
    EXPECT_EQ(ApplyAt<int>(wide, 700, Behaviour::HoldFirstKeyframe, 0, 0), INT_MAX);
}

TEST_F(AnimationTracks, GhostKeyframesAndTheEnabledPropertyWorkThroughTheAnimation)
{
    UIPropertyMapEntry<float>* alpha = Property<float>(component, "alpha", 0.25f);
    UIComponentAnimation* animation = Add(component, "Fade");
    UIAnimationTrack<float>& track = animation->GetOrCreateAnimationTrack<float>(AsciiString("alpha"));
    // The 99 must never appear: a ghost's own value is ignored in favour of the captured base.
    UIValueKeyFrame<float> ghost(0, 99.0f, UIAnimationLerp::Linear);
    ghost.isGhost = 1;
    track.GetData().AddKeyFrame(ghost);
    track.GetData().AddKeyFrame(UIValueKeyFrame<float>(1000, 1.0f, UIAnimationLerp::Linear));
    // The first apply finds the property and captures 0.25 as the base. At progress 0 it writes
    // the same value back.
    track.ApplyAtTime(UIAnimationTime::Zero);
    EXPECT_FLOAT_EQ(alpha->GetValue(), 0.25f);
    // 0.25 + 0.5 * (1 - 0.25) = 0.625.
    track.ApplyAtTime(UIAnimationTime::FromMillis(500));
    EXPECT_FLOAT_EQ(alpha->GetValue(), 0.625f);
    // A later capture happens only at zero.
    alpha->SetValue(0.5f);
    // The property was changed to 0.5, yet the result is the same, because the base is still 0.25.
    track.ApplyAtTime(UIAnimationTime::FromMillis(500));
    EXPECT_FLOAT_EQ(alpha->GetValue(), 0.625f);
    // Back at zero the base becomes the value the property holds now, the 0.625 written by the
    // last apply.
    track.ApplyAtTime(UIAnimationTime::Zero);
    EXPECT_FLOAT_EQ(track.GetBaseValue(), 0.625f);

    // "enabled" never writes before its first keyframe, so a one-keyframe track never writes.
    Component* other = Make("other");
    UIComponentAnimation* toggle = Add(other, "Toggle");
    // Spelled with a capital to show that the special case ignores letter case.
    UIAnimationTrack<bool>& single = toggle->GetOrCreateAnimationTrack<bool>(AsciiString("Enabled"));
    single.GetData().AddKeyFrame(UIValueKeyFrame<bool>(0, false, UIAnimationLerp::Linear));
    // The keyframe at 0 is reached at all three times, but no keyframe comes before it, so its
    // false is not written.
    for (uint32_t t : {0u, 100u, 5000u})
    {
        single.ApplyAtTime(UIAnimationTime::FromMillis(t));
        EXPECT_TRUE(Value<bool>(other, "enabled")) << t;
    }
    // With two keyframes, a time of 100 is before the first and leaves the property alone. At 500
    // there is an earlier one, and a bool holds that value, so false is written.
    single.GetData().keyframes[0].SetTimeMillis(200);
    single.GetData().AddKeyFrame(UIValueKeyFrame<bool>(1000, true, UIAnimationLerp::Linear));
    single.ApplyAtTime(UIAnimationTime::FromMillis(100));
    EXPECT_TRUE(Value<bool>(other, "enabled"));
    single.ApplyAtTime(UIAnimationTime::FromMillis(500));
    EXPECT_FALSE(Value<bool>(other, "enabled"));
}

TEST_F(AnimationTracks, LookupsRangesCopiesAndDebugText)
{
    UIComponentAnimation* animation = Add(component, "A");
    UIAnimationTrack<float>& alpha = animation->GetOrCreateAnimationTrack<float>(AsciiString("alpha"));
    // Same name but another value type, so this is a second track. Lookups match on type as well
    // as name and ignore case.
    UIAnimationTrack<int>& alphaInt = animation->GetOrCreateAnimationTrack<int>(AsciiString("alpha"));
    EXPECT_EQ(animation->GetAnimationTrack<float>(AsciiString("Alpha")), &alpha);
    EXPECT_EQ(animation->GetAnimationTrack<int>(AsciiString("ALPHA")), &alphaInt);
    EXPECT_EQ(animation->GetAnimationTrack<bool>(AsciiString("alpha")), nullptr);
    // Asking again in other letters returns the existing track, so the count stays at two.
    EXPECT_EQ(&animation->GetOrCreateAnimationTrack<float>(AsciiString("ALPHA")), &alpha);
    EXPECT_EQ(animation->GetTrackCount(), 2u);

    // Preset to values that an empty track must overwrite.
    uint32_t earliest = 0, latest = 1;
    alpha.GetTimeRange(earliest, latest);
    EXPECT_EQ(earliest, 0xFFFFFFFFu);
    EXPECT_EQ(latest, 0u);
    // Added out of time order on purpose: the range must still be 250 to 750, and the debug text
    // below lists them as added.
    alpha.GetData().AddKeyFrame(UIValueKeyFrame<float>(750, 0.5f, UIAnimationLerp::EaseInQuad));
    alpha.GetData().AddKeyFrame(UIValueKeyFrame<float>(250, 1.0f, UIAnimationLerp::Linear));
    alpha.GetTimeRange(earliest, latest);
    EXPECT_EQ(earliest, 250u);
    EXPECT_EQ(latest, 750u);

    // A copy shares the keyframes but looks its property up again.
    std::unique_ptr<UIAnimationTrackGeneric> copy(alpha.Clone());
    // Comparing addresses proves that the data is shared and not merely equal. The cast fits
    // because the copy was made from a float track.
    EXPECT_EQ(&static_cast<UIAnimationTrack<float>*>(copy.get())->GetData(), &alpha.GetData());

    // Times are padded on the left and values on the right, to twelve characters each.
    EXPECT_STREQ(alpha.GetDebugStr()._GetPtr(), "track\n{  Name:alpha\n"
                                                "  k{Time          750ms, val: 0.5         , lerp: EaseInQuad}\n"
                                                "  k{Time          250ms, val: 1           , lerp: Linear}\n");
}
} // namespace
