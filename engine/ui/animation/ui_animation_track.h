/*
 * Turns a point in time into a property value and writes it to a component. ApplyAtTime finds and
 * caches the property entry, captures the base value and chooses what happens before the first
 * keyframe. The static Apply then finds the keyframes on either side of the time, shapes the
 * progress with LerpFactor and mixes the two values with the Blend overload for the type.
 * Keyframes, name and ghost easing sit in a reference-counted data object shared between a track
 * and its clones, so an edit through one shows in the others. Name and animation must be set
 * before the first ApplyAtTime that finds the property, because the cached entry is not looked up
 * again.
 */
#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/property_map.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/ui_animation.h"
#include "engine/ui/core/ui_animation_time.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Plinth
{
// One keyframe of a track: its time, the easing on the way to the next keyframe and its value. A
// ghost keyframe stands for the value the property had when the animation started.
template <typename T>
struct UIValueKeyFrame : public UIGenericKeyFrame
{
    // Apply reads the easing from the earlier keyframe of a pair, so the one on the last keyframe
    // has no effect.
    UIAnimationLerp::UIAnimationLerp lerp = UIAnimationLerp::Linear;
    T value = T();
    // Only 1 counts as a ghost. Both copy operations turn other values into 0, so a 2 is lost as
    // soon as AddKeyFrame copies the keyframe into the vector.
    int isGhost = 0;

    UIValueKeyFrame() = default;
    UIValueKeyFrame(uint32_t timeMillis, const T& keyValue, UIAnimationLerp::UIAnimationLerp easing)
        : UIGenericKeyFrame(timeMillis), lerp(easing), value(keyValue)
    {
    }
    // Declaring the copy operations leaves the type without implicit moves, so a growing vector
    // also passes its keyframes through here.
    UIValueKeyFrame(const UIValueKeyFrame& other)
        : UIGenericKeyFrame(other), lerp(other.lerp), value(other.value), isGhost(other.isGhost == 1 ? 1 : 0)
    {
    }
    UIValueKeyFrame& operator=(const UIValueKeyFrame& other)
    {
        UIGenericKeyFrame::operator=(other);
        lerp = other.lerp;
        value = other.value;
        isGhost = other.isGhost == 1 ? 1 : 0;
        return *this;
    }
};

namespace UIAnimationUnderRangeBehaviour
{
// What a track writes before its first keyframe.
enum Type : int
{
    LeaveUnchanged = 0,
    BlendFromBase = 1,
    HoldFirstKeyframe = 2,
};
} // namespace UIAnimationUnderRangeBehaviour

namespace UIAnimationTrackBlend
{
// Eased blends from a toward b by e, one rule per value type.
inline float Blend(float a, float b, float e) { return a + e * (b - a); }
inline _Vector2<float> Blend(const _Vector2<float>& a, const _Vector2<float>& b, float e)
{
    return _Vector2<float>(Blend(a.x, b.x, e), Blend(a.y, b.y, e));
}
inline _Vector3<float> Blend(const _Vector3<float>& a, const _Vector3<float>& b, float e)
{
    return _Vector3<float>(Blend(a.x, b.x, e), Blend(a.y, b.y, e), Blend(a.z, b.z, e));
}
inline _Vector4<float> Blend(const _Vector4<float>& a, const _Vector4<float>& b, float e)
{
    return _Vector4<float>(Blend(a.x, b.x, e), Blend(a.y, b.y, e), Blend(a.z, b.z, e), Blend(a.w, b.w, e));
}
// Angles blend as plain numbers: no wrapping.
inline ComponentRotation Blend(const ComponentRotation& a, const ComponentRotation& b, float e)
{
    return ComponentRotation(Blend(a.x, b.x, e), Blend(a.y, b.y, e), Blend(a.z, b.z, e));
}
// Rounded toward a. The difference is taken wide, so keyframes further apart than the int range
// still blend the right way; overshooting easings are held at the range's ends.
inline int Blend(int a, int b, float e)
{
    // From INT_MIN to INT_MAX the difference is 4294967295, which an int cannot hold.
    const int64_t d = static_cast<int64_t>(b) - static_cast<int64_t>(a);
    const float x = static_cast<float>(a) + e * static_cast<float>(d);
    // Floor when rising and ceil when falling: 0 to 10 at 0.55 gives 5.5 and then 5, while 10 to 0
    // gives 4.5 and then 5.
    const float rounded = d >= 0 ? std::floor(x) : std::ceil(x);
    // True only for NaN, which must not reach the cast below.
    if (!(rounded == rounded))
        return a;
    if (rounded <= static_cast<float>(INT_MIN))
        return INT_MIN;
    // INT_MAX has no exact float and would round up to this number. The next float below it is
    // 2147483520, which fits an int, so what passes both checks can be cast.
    if (rounded >= 2147483648.0f)
        return INT_MAX;
    return static_cast<int>(rounded);
}
// Each byte, alpha included, truncated; overshoot is held within 0 to 255.
inline Colour Blend(const Colour& a, const Colour& b, float e)
{
    // The same byte is taken from both colours and put back in its place, so the blend does not
    // depend on the channel order.
    const uint32_t from = a.PlatformColour();
    const uint32_t to = b.PlatformColour();
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ac = static_cast<float>((from >> shift) & 0xFFu);
        const float bc = static_cast<float>((to >> shift) & 0xFFu);
        // Anchored at b, so e = 1 gives bc exactly. From 0 to 255 at e = 0.5 the result is 127.5,
        // stored as 127.
        float c = bc - (bc - ac) * (1.0f - e);
        // Negated so that NaN also becomes 0; a negative float must not be cast to an unsigned
        // type.
        if (!(c > 0.0f))
            c = 0.0f;
        // A larger value would spill into the neighbouring byte when shifted.
        if (c > 255.0f)
            c = 255.0f;
        out |= static_cast<uint32_t>(c) << shift;
    }
    return Colour(out);
}
// Kinds that do not blend hold the earlier value.
inline bool Blend(bool a, bool, float) { return a; }
// Needs its own overload: an unsigned argument converts equally well to int, float and bool, so
// the call would be ambiguous.
inline unsigned int Blend(unsigned int a, unsigned int, float) { return a; }
inline AsciiString Blend(const AsciiString& a, const AsciiString&, float) { return a; }
} // namespace UIAnimationTrackBlend

// The keyframe data of a track, shared by every copy of its animation.
class UIAnimationTrackDataGeneric : public virtual ReferenceCounter
{
public:
    ~UIAnimationTrackDataGeneric() override = default;
    virtual unsigned int GetKeyFrameCount() const = 0;
    virtual void GetTimeRange(uint32_t& earliest, uint32_t& latest) const = 0;
    virtual UIAnimationTrackDataGeneric* Clone() const = 0;
    virtual AsciiString GetDebugStr() const = 0;
};

namespace UIAnimationTrackDebug
{
// "track\n{  Name:" name "\n" then one "  k{Time <12 right>ms, val: <12 left>, lerp: name}\n" per
// keyframe.
AsciiString Header(const AsciiString& propertyName);
// Appends to out. A 32-bit time has at most ten digits and is never cut, but a value longer than
// twelve characters keeps only its first twelve.
void AppendKeyframe(std::string& out, uint32_t timeMillis, const AsciiString& value,
                    UIAnimationLerp::UIAnimationLerp lerp);
} // namespace UIAnimationTrackDebug

template <typename T>
class UIAnimationTrackData : public UIAnimationTrackDataGeneric
{
public:
    using PropertyName = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;

    UIAnimationTrackData() = default;
    // The reference count starts afresh, since the owners of the other object do not own this one.
    // ReferenceCounter is a virtual base, so the most derived class constructs it.
    UIAnimationTrackData(const UIAnimationTrackData& other) : ReferenceCounter(), UIAnimationTrackDataGeneric()
    {
        Set(other);
    }
    // Replaces the contents and leaves the reference count alone; every track sharing this object
    // sees the new keyframes.
    void Set(const UIAnimationTrackData& other)
    {
        propertyName = other.propertyName;
        propertyType = other.propertyType;
        ghostInterpolation = other.ghostInterpolation;
        keyframes = other.keyframes;
    }

    // Appends: keyframes are neither sorted nor merged.
    void AddKeyFrame(const UIValueKeyFrame<T>& keyframe) { keyframes.push_back(keyframe); }

    unsigned int GetKeyFrameCount() const override { return static_cast<unsigned int>(keyframes.size()); }
    void GetTimeRange(uint32_t& earliest, uint32_t& latest) const override
    {
        // Starting from the two extremes leaves earliest above latest when there are no keyframes.
        // The whole list is scanned because it may be out of order: 750 and then 250 gives 250 to
        // 750.
        earliest = UIAnimationTime::c_infinityMillis;
        latest = 0;
        for (const UIValueKeyFrame<T>& keyframe : keyframes)
        {
            if (keyframe.GetTimeMillis() < earliest)
                earliest = keyframe.GetTimeMillis();
            if (keyframe.GetTimeMillis() > latest)
                latest = keyframe.GetTimeMillis();
        }
    }
    // Copies the keyframes themselves, unlike the track's Clone, which shares them. The caller
    // takes over the new object.
    UIAnimationTrackDataGeneric* Clone() const override { return new UIAnimationTrackData(*this); }
    AsciiString GetDebugStr() const override
    {
        std::string out = UIAnimationTrackDebug::Header(propertyName.GetValue())._GetPtr();
        for (const UIValueKeyFrame<T>& keyframe : keyframes)
            UIAnimationTrackDebug::AppendKeyframe(out, keyframe.GetTimeMillis(), Serialize(keyframe.value),
                                                  keyframe.lerp);
        return AsciiString(out.c_str());
    }

    PropertyName propertyName;
    UIPropertyType::UIPropertyType propertyType = UIPropertyType::GetPropertyTypeId<T>();
    // Eases the stretch from time 0 to the first keyframe under BlendFromBase, where there is no
    // earlier keyframe to supply an easing.
    UIAnimationLerp::UIAnimationLerp ghostInterpolation = UIAnimationLerp::Linear;
    // Apply expects ascending times. With 750 before 250, a time of 300 stops at 750 and finds
    // nothing earlier, so the keyframe at 250 is ignored.
    std::vector<UIValueKeyFrame<T>> keyframes;
};

// How an animation holds its tracks of mixed types.
class UIAnimationTrackGeneric
{
public:
    using PropertyName = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;

    virtual ~UIAnimationTrackGeneric() = default;
    virtual unsigned int GetKeyFrameCount() const = 0;
    virtual void ApplyAtTime(const UIAnimationTime& time) = 0;
    virtual UIAnimationTrackGeneric* Clone() const = 0;
    virtual AsciiString GetDebugStr() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual const PropertyName& GetPropertyName() const = 0;
    virtual void SetPropertyName(const PropertyName& name) = 0;
    virtual UIAnimation* GetAnimation() const = 0;
    virtual void SetAnimation(UIAnimation* animation) = 0;
    virtual UIPropertyType::UIPropertyType GetPropertyType() const = 0;
    virtual void GetTimeRange(uint32_t& earliest, uint32_t& latest) const = 0;
};

// One animated property of one component: the shared keyframes plus what this component's copy
// keeps (the cached property entry and the base value captured from it).
template <typename T>
class UIAnimationTrack : public UIAnimationTrackGeneric
{
public:
    UIAnimationTrack() : m_data(new UIAnimationTrackData<T>()) {}

    unsigned int GetKeyFrameCount() const override { return m_data->GetKeyFrameCount(); }
    bool IsEmpty() const override { return m_data->GetKeyFrameCount() == 0; }
    const PropertyName& GetPropertyName() const override { return m_data->propertyName; }
    // The name is in the shared data, so it changes for the clones too. An entry already cached
    // stays in use.
    void SetPropertyName(const PropertyName& name) override { m_data->propertyName = name; }
    UIAnimation* GetAnimation() const override { return m_animation; }
    // The pointer is not owned, and a cached property entry is kept, so set the animation before
    // the first apply.
    void SetAnimation(UIAnimation* animation) override { m_animation = animation; }
    UIPropertyType::UIPropertyType GetPropertyType() const override { return m_data->propertyType; }
    void GetTimeRange(uint32_t& earliest, uint32_t& latest) const override
    {
        m_data->GetTimeRange(earliest, latest);
    }
    AsciiString GetDebugStr() const override { return m_data->GetDebugStr(); }

    // Shares the keyframes; the copy finds its property again on its own component.
    UIAnimationTrackGeneric* Clone() const override
    {
        // The property entry stays null in the copy. The copy still points at the original's
        // animation, so one meant for another component needs SetAnimation before it is applied.
        UIAnimationTrack* copy = new UIAnimationTrack(m_data);
        copy->m_animation = m_animation;
        copy->m_baseValue = m_baseValue;
        copy->m_isEnabledProperty = m_isEnabledProperty;
        return copy;
    }

    UIAnimationTrackData<T>& GetData() { return *m_data; }
    const UIAnimationTrackData<T>& GetData() const { return *m_data; }
    const T& GetBaseValue() const { return m_baseValue; }

    void ApplyAtTime(const UIAnimationTime& time) override
    {
        const bool atZero = time.IsZero();
        if (m_propertyEntry == nullptr)
        {
            Component* parent = m_animation ? m_animation->GetParent() : nullptr;
            if (parent != nullptr)
            {
                m_propertyEntry = parent->GetPropertyMap().template GetProperty<T>(m_data->propertyName.GetValue());
                m_isEnabledProperty = m_data->propertyName.EqualsI("enabled");
                // Captured before Apply writes, at whatever time the first successful lookup
                // happens, so the base is the value from before this track touched it.
                if (m_propertyEntry != nullptr)
                    m_baseValue = m_propertyEntry->GetValue();
            }
        }
        else if (atZero)
        {
            // Each apply at time zero takes the current value as the new base, so a restart blends
            // from where the property stands.
            m_baseValue = m_propertyEntry->GetValue();
        }
        // A property that is not found is no error: nothing is written, and the next call looks
        // again.
        if (m_propertyEntry == nullptr)
            return;
        UIAnimationUnderRangeBehaviour::Type behaviour = UIAnimationUnderRangeBehaviour::HoldFirstKeyframe;
        // Takes precedence over the ghost flag.
        if (m_isEnabledProperty)
            behaviour = UIAnimationUnderRangeBehaviour::LeaveUnchanged;
        else if (m_animation != nullptr && m_animation->GetData().GetHasGhostFrame())
            behaviour = UIAnimationUnderRangeBehaviour::BlendFromBase;
        Apply(*m_data, m_propertyEntry, time, behaviour, m_baseValue);
    }

    static void Apply(const UIAnimationTrackData<T>& data, UIPropertyMapEntry<T>* entry, const UIAnimationTime& time,
                      UIAnimationUnderRangeBehaviour::Type behaviour, const T& base)
    {
        const std::vector<UIValueKeyFrame<T>>& keyframes = data.keyframes;
        const size_t count = keyframes.size();
        if (count == 0 || entry == nullptr)
            return;
        const uint32_t t = time.Millis();
        size_t next = count;
        for (size_t i = 0; i < count; ++i)
        {
            // Strictly later, so a keyframe exactly at t counts as reached. With times 0, 500, 500
            // and 1000 at t = 500, the pair is the second 500 and 1000.
            if (keyframes[i].GetTimeMillis() > t)
            {
                next = i;
                break;
            }
        }
        const bool pastEnd = next == count;
        size_t prev = count; // none
        if (pastEnd)
        {
            next = count - 1;
            // Past the end nothing is blended; prev only records that an earlier keyframe exists,
            // for the check below.
            if (count >= 2)
                prev = count - 2;
        }
        else if (next > 0)
        {
            prev = next - 1;
        }
        const bool hasPrev = prev != count;
        // A track with a single keyframe has no earlier one even past its time, so under
        // LeaveUnchanged it never writes.
        if (!hasPrev && behaviour == UIAnimationUnderRangeBehaviour::LeaveUnchanged)
            return;
        const UIValueKeyFrame<T>& nextKey = keyframes[next];
        const T& nextValue = nextKey.isGhost == 1 ? base : nextKey.value;
        if (pastEnd)
        {
            entry->SetValue(nextValue);
            return;
        }
        if (hasPrev)
        {
            const UIValueKeyFrame<T>& prevKey = keyframes[prev];
            const T& prevValue = prevKey.isGhost == 1 ? base : prevKey.value;
            // Everything before next is at or before t, and next is after t. So neither
            // subtraction wraps and the divisor is at least 1, even with equal times or an
            // unsorted list.
            const float f = Clamp01(static_cast<float>(t - prevKey.GetTimeMillis()) /
                                    static_cast<float>(nextKey.GetTimeMillis() - prevKey.GetTimeMillis()));
            const float e = UIAnimationLerp::LerpFactor(prevKey.lerp, f);
            // e may lie outside 0 to 1 for curves that overshoot. This qualified call finds only
            // overloads declared above it, so a new value type needs its Blend there.
            entry->SetValue(UIAnimationTrackBlend::Blend(prevValue, nextValue, e));
            return;
        }
        if (behaviour == UIAnimationUnderRangeBehaviour::BlendFromBase)
        {
            // The first keyframe is later than t, so its time is not 0. Base 4, first keyframe 8
            // at 200 and t = 100 give 6.
            const float f = Clamp01(static_cast<float>(t) / static_cast<float>(nextKey.GetTimeMillis()));
            const float e = UIAnimationLerp::LerpFactor(data.ghostInterpolation, f);
            entry->SetValue(UIAnimationTrackBlend::Blend(base, nextValue, e));
            return;
        }
        entry->SetValue(nextValue);
    }

private:
    explicit UIAnimationTrack(const SmartPtr<UIAnimationTrackData<T>>& data) : m_data(data) {}

    static float Clamp01(float f)
    {
        // Written negated so that NaN becomes 0.
        if (!(f > 0.0f))
            return 0.0f;
        return f >= 1.0f ? 1.0f : f;
    }

    SmartPtr<UIAnimationTrackData<T>> m_data;
    UIAnimation* m_animation = nullptr;
    T m_baseValue = T();
    bool m_isEnabledProperty = false;
    // Not owned and never cleared once found, so the entry must outlive the track's use of it.
    UIPropertyMapEntry<T>* m_propertyEntry = nullptr;
};
} // namespace Plinth
