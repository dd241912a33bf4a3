/*
 * Holds an animation as plain data and copies it, type by type, into the animation that a
 * component plays. Each animated property has one track in a case-insensitive map; the typed track
 * keeps its keyframes by value, and a generic base lets callers read or edit them as text without
 * knowing the value type. GetOrCreateTrack finds or makes the typed track for a name, using the
 * type id stored in each track to decide whether a generic pointer may be cast.
 * GiveTrackToComponent then passes values, times, easings and ghost flags on in stored order.
 */
#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"
#include "engine/ui/core/ui_animation_time.h"
#include "engine/ui/core/ui_event_command.h"

#include <algorithm>
#include <type_traits>
#include <cstdint>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class Component;
class ComponentDefinition;

namespace Lattice
{
namespace UIValueKeyFrameUtil
{
// The keyframe value that stands for the property's value when the animation starts.
const AsciiString& GhostValueStr();
}
} // namespace Lattice

// One named animation of a component instantiation definition for one SKU, as loaded: each
// property's keyframes, the keyframe events, the loop setting, the follow-up and the ghost-frame
// switch. It never plays; GiveToComponent turns it into the component's run-time animation.
class ComponentInstantiationAnimation
{
public:
    using AnimationName = Lattice::Internal::IDString<Lattice::Internal::AnimationNameTable>;
    using SkuName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using PropertyName = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;

    // Commands that run when play passes one time. Events read at the same time share one entry,
    // so a time keeps a list of commands, which may be empty.
    struct KeyframeEvent
    {
        explicit KeyframeEvent(uint32_t millis) : time(millis) {}
        UIGenericKeyFrame time;
        std::vector<UIEventCommand> commands;
    };

    // Type-free face of a keyframe, so text values can be read and written through Serialize and
    // Deserialize. propertyType is set by the typed subclass and must keep naming its T.
    class GenericKeyFrameType
    {
    public:
        explicit GenericKeyFrameType(UIPropertyType::UIPropertyType type) : propertyType(type) {}
        virtual ~GenericKeyFrameType() = default;
        virtual void Deserialize(const AsciiString& text) = 0;
        virtual AsciiString Serialize() const = 0;
        virtual void SetIsGhost(bool ghost) = 0;
        virtual bool IsGhost() const = 0;

        void SetInterpolation(UIAnimationLerp::UIAnimationLerp kind) { interpolation = kind; }
        UIAnimationLerp::UIAnimationLerp GetInterpolation() const { return interpolation; }

        UIGenericKeyFrame time;
        UIPropertyType::UIPropertyType propertyType;
        UIAnimationLerp::UIAnimationLerp interpolation = UIAnimationLerp::Linear;
    };

    template <typename T>
    class Keyframe : public GenericKeyFrameType
    {
    public:
        Keyframe() : GenericKeyFrameType(UIPropertyType::GetPropertyTypeId<T>()), value(StartValue()) {}
        Keyframe(uint32_t millis, const T& keyValue, UIAnimationLerp::UIAnimationLerp kind)
            : GenericKeyFrameType(UIPropertyType::GetPropertyTypeId<T>()), value(keyValue)
        {
            time.SetTimeMillis(millis);
            interpolation = kind;
        }
        Keyframe(const Keyframe& other) : GenericKeyFrameType(other), value(other.value), isGhost(other.isGhost == 1 ? 1 : 0)
        {
        }
        Keyframe& operator=(const Keyframe& other)
        {
            GenericKeyFrameType::operator=(other);
            value = other.value;
            isGhost = other.isGhost == 1 ? 1 : 0;
            return *this;
        }

        static Keyframe Deserialize(uint32_t millis, const AsciiString& text, UIAnimationLerp::UIAnimationLerp kind)
        {
            Keyframe keyframe;
            keyframe.time.SetTimeMillis(millis);
            keyframe.Deserialize(text);
            keyframe.interpolation = kind;
            return keyframe;
        }

        void Deserialize(const AsciiString& text) override
        {
            // Only the exact marker makes a ghost; the length test just spares the full
            // comparison. The return leaves value alone, so a keyframe holding 5 that turns into a
            // ghost still holds 5.
            if (text.GetLength() == Lattice::UIValueKeyFrameUtil::GhostValueStr().GetLength() &&
                text.Equals(Lattice::UIValueKeyFrameUtil::GhostValueStr()))
            {
                isGhost = 1;
                return;
            }
            value = ::Plinth::Deserialize<T>(text._GetPtr());
            // Clears an earlier ghost mark, or new text on a former ghost would be stored but
            // still serialized as the marker.
            isGhost = 0;
        }
        AsciiString Serialize() const override
        {
            return isGhost == 1 ? Lattice::UIValueKeyFrameUtil::GhostValueStr() : ::Plinth::Serialize(value);
        }
        void SetIsGhost(bool ghost) override { isGhost = ghost ? 1 : 0; }
        bool IsGhost() const override { return isGhost == 1; }

        T value;
        int isGhost = 0;

    private:
        // Opaque black for colours; zero or the empty text for the rest.
        static T StartValue()
        {
            if constexpr (std::is_same_v<T, Colour>)
                return Colour(0xFF000000u);
            else
                return T();
        }
    };

    // Lets tracks of different value types share one map. The virtual destructor matters because
    // tracks are deleted through this type.
    class KeyframeTrackGeneric
    {
    public:
        KeyframeTrackGeneric(UIPropertyType::UIPropertyType type, const PropertyName& name)
            : propertyType(type), propertyName(name)
        {
        }
        virtual ~KeyframeTrackGeneric() = default;
        virtual unsigned int GetNumKeyframes() const = 0;
        // Null past the end.
        virtual GenericKeyFrameType* GetKeyframe(unsigned int index) = 0;
        // Returned keyframe pointers, here and from GetKeyframe and SetKeyframeValue, point into
        // the track's vector; adding, sorting or removing keyframes can invalidate them or make
        // them show another keyframe.
        virtual GenericKeyFrameType* FindKeyframe(const UIAnimationTime& time) = 0;
        virtual bool HasKeyframe(const UIAnimationTime& time) = 0;
        virtual GenericKeyFrameType* SetKeyframeValue(const UIAnimationTime& time, const AsciiString& text) = 0;
        virtual void SortKeyframes() = 0;
        virtual void RemoveKeyframe(unsigned int index) = 0;
        virtual UIAnimationLerp::UIAnimationLerp GetGhostInterpolation() const = 0;
        virtual void SetGhostInterpolation(UIAnimationLerp::UIAnimationLerp kind) = 0;
        virtual KeyframeTrackGeneric* Clone() const = 0;

        UIPropertyType::UIPropertyType propertyType;
        PropertyName propertyName;
    };

    template <typename T>
    class KeyframeTrack : public KeyframeTrackGeneric
    {
    public:
        explicit KeyframeTrack(const PropertyName& name)
            : KeyframeTrackGeneric(UIPropertyType::GetPropertyTypeId<T>(), name)
        {
        }

        unsigned int GetNumKeyframes() const override { return static_cast<unsigned int>(keyframes.size()); }
        GenericKeyFrameType* GetKeyframe(unsigned int index) override
        {
            return index < keyframes.size() ? &keyframes[index] : nullptr;
        }
        GenericKeyFrameType* FindKeyframe(const UIAnimationTime& time) override
        {
            // Walks the list from the front because keyframes may be out of order after loading,
            // which rules out a binary search. Times match to the exact millisecond, and of
            // several at the same time the first is returned.
            for (Keyframe<T>& keyframe : keyframes)
            {
                if (keyframe.time.GetTimeMillis() == time.Millis())
                    return &keyframe;
            }
            return nullptr;
        }
        bool HasKeyframe(const UIAnimationTime& time) override { return FindKeyframe(time) != nullptr; }
        GenericKeyFrameType* SetKeyframeValue(const UIAnimationTime& time, const AsciiString& text) override
        {
            // An existing keyframe keeps its easing and place; only its value or ghost mark
            // changes.
            if (GenericKeyFrameType* existing = FindKeyframe(time))
            {
                existing->Deserialize(text);
                return existing;
            }
            // A new keyframe starts out linear. Sorting moves the elements, so the pointer is
            // looked up afresh by time rather than taken from the end: adding 250 to 0, 500 and
            // 1000 puts it at index 1.
            keyframes.push_back(Keyframe<T>::Deserialize(time.Millis(), text, UIAnimationLerp::Linear));
            SortKeyframes();
            return FindKeyframe(time);
        }
        void SortKeyframes() override
        {
            // std::sort is not stable, so keyframes with equal times may change places.
            std::sort(keyframes.begin(), keyframes.end(), [](const Keyframe<T>& a, const Keyframe<T>& b) {
                return UIGenericKeyFrame::SortPredicate_KeyframeTimes(a.time, b.time);
            });
        }
        void RemoveKeyframe(unsigned int index) override
        {
            if (index < keyframes.size())
                keyframes.erase(keyframes.begin() + index);
        }
        UIAnimationLerp::UIAnimationLerp GetGhostInterpolation() const override { return ghostInterpolation; }
        void SetGhostInterpolation(UIAnimationLerp::UIAnimationLerp kind) override { ghostInterpolation = kind; }
        KeyframeTrackGeneric* Clone() const override { return new KeyframeTrack(*this); }

        std::vector<Keyframe<T>> keyframes;
        // Easing away from the ghost start value, kept apart from the easing stored in each
        // keyframe.
        UIAnimationLerp::UIAnimationLerp ghostInterpolation = UIAnimationLerp::Linear;
    };

    using TrackMap = Lattice::UIIDStringValueMapCaseInsensitive<KeyframeTrackGeneric*, Lattice::Internal::PropertyNameTable>;

    explicit ComponentInstantiationAnimation(ComponentDefinition* definition = nullptr);
    ComponentInstantiationAnimation(const ComponentInstantiationAnimation& other);
    ComponentInstantiationAnimation& operator=(const ComponentInstantiationAnimation& other);
    ~ComponentInstantiationAnimation();

    void Set(const ComponentInstantiationAnimation& source);
    void ClearTracks();
    // Adds what the element holds to this object; the readers call it on a fresh one.
    void LoadFromXml(const TiXmlElement& element);
    template <typename T>
    KeyframeTrack<T>* GetOrCreateTrack(const AsciiString& propertyName);
    // Builds the component's run-time animation of this name, replacing one it had.
    void GiveToComponent(Component* component) const;

    int loop = 0;
    AnimationName name;
    SkuName sku;
    AnimationName nextAnimation;
    // Holds owning raw pointers: GetOrCreateTrack deletes a track it replaces, so two animations
    // must not share one, and copying has to clone each track.
    TrackMap tracks;
    std::vector<KeyframeEvent> keyframeEvents;
    // Source of the property types while loading; with null, no property resolves and no track is
    // made.
    ComponentDefinition* definition = nullptr;
    int hasGhostFrame = 0;

private:
    void LoadKeyframe(const TiXmlElement& element);
    void LoadKeyframeEvent(const TiXmlElement& element);
};

template <typename T>
ComponentInstantiationAnimation::KeyframeTrack<T>* ComponentInstantiationAnimation::GetOrCreateTrack(
    const AsciiString& propertyName)
{
    const PropertyName key(propertyName);
    // A new name gets a null slot here. The slot is a reference so that the assignment below
    // changes the map entry itself.
    KeyframeTrackGeneric*& slot = tracks[key];
    // A track of the same type is handed back with its keyframes, so "Alpha" after "alpha" adds to
    // the same track.
    if (slot != nullptr && slot->propertyType == UIPropertyType::GetPropertyTypeId<T>())
        return static_cast<KeyframeTrack<T>*>(slot);
    // On a type change, say float to int for one name, the old track and its keyframes are dropped
    // and earlier pointers to it dangle; for a new name this deletes null, which does nothing.
    delete slot;
    KeyframeTrack<T>* track = new KeyframeTrack<T>(key);
    slot = track;
    return track;
}

// Copies one definition track into the run-time animation.
template <typename T>
void GiveTrackToComponent(UIComponentAnimation& animation, ComponentInstantiationAnimation::KeyframeTrack<T>& track)
{
    const ComponentInstantiationAnimation::PropertyName name(track.propertyName.GetValue());
    UIAnimationTrack<T>& target = animation.GetOrCreateAnimationTrack<T>(name.GetValue());
    UIAnimationTrackData<T>& data = target.GetData();
    data.ghostInterpolation = track.GetGhostInterpolation();
    data.keyframes.reserve(data.keyframes.size() + track.keyframes.size());
    for (const ComponentInstantiationAnimation::Keyframe<T>& keyframe : track.keyframes)
    {
        // Keyframes go over in stored order, unsorted; times 1000, 0 and 500 arrive in that order.
        UIValueKeyFrame<T> value(keyframe.time.GetTimeMillis(), keyframe.value, keyframe.interpolation);
        value.isGhost = keyframe.IsGhost() ? 1 : 0;
        data.AddKeyFrame(value);
        // Reports each time to the animation's own data as well, whose length for times 1000, 0
        // and 500 comes out as 1000.
        animation.GetData().KeyframeAdded(keyframe.time.GetTimeMillis());
    }
}
} // namespace Plinth
