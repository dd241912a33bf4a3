#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/ui_animation_time.h"
#include "engine/ui/core/ui_event_command.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
class Component;

// A script that runs on the animation's component when the play passes its time.
struct UIKeyframeEvent
{
    UIGenericKeyFrame time;
    Lattice::CRUDScript script;
};

// What an animation is, shared by every copy of it (cloned components share it too): its name,
// loop setting, length, follow-up and keyframe events.
class UIAnimationData : public virtual ReferenceCounter
{
public:
    using Name = Lattice::Internal::IDString<Lattice::Internal::AnimationNameTable>;

    explicit UIAnimationData(const Name& name) : m_name(name) {}

    const Name& GetName() const { return m_name; }
    // 0 plays once, n > 0 plays n further passes, negative repeats forever.
    void SetLoop(int loop) { m_loop = loop; }
    int GetLoop() const { return m_loop; }
    uint32_t GetLengthMillis() const { return m_lengthMillis; }
    const Name& GetNextAnimation() const { return m_nextAnimation; }
    void SetNextAnimation(const AsciiString& name) { m_nextAnimation = name; }
    bool GetHasGhostFrame() const { return m_hasGhostFrame == 1; }
    void SetHasGhostFrame(bool value) { m_hasGhostFrame = value ? 1 : 0; }

    // The length covers every keyframe added; the infinite time does not count.
    void KeyframeAdded(uint32_t millis)
    {
        if (millis != UIAnimationTime::c_infinityMillis && millis > m_lengthMillis)
            m_lengthMillis = millis;
    }
    // Events keep the order of the calls; they are not sorted.
    void AddKeyframeEvent(float seconds, const std::vector<UIEventCommand>& commands);
    size_t GetKeyframeEventCount() const { return m_keyframeEvents.size(); }
    UIKeyframeEvent& GetKeyframeEvent(size_t index) { return *m_keyframeEvents[index]; }
    const UIKeyframeEvent& GetKeyframeEvent(size_t index) const { return *m_keyframeEvents[index]; }

private:
    int m_loop = 0;
    uint32_t m_lengthMillis = 0;
    Name m_name;
    Name m_nextAnimation;
    int m_hasGhostFrame = 0;
    // Each script stays where it is while queued runs point at it.
    std::vector<std::unique_ptr<UIKeyframeEvent>> m_keyframeEvents;
};

// One playable animation of one component, as the component sees it. The playback itself (tracks,
// easing, keyframe events) lives in the animation library above this one, which installs the
// factory that makes them.
class UIAnimation
{
public:
    using Name = UIAnimationData::Name;

    virtual ~UIAnimation() = default;

    // A copy with its own play state and tracks over the same shared data.
    virtual UIAnimation* Clone() const = 0;
    // Takes the other's play state, parent and data; the tracks are cloned.
    virtual void Set(const UIAnimation& other) = 0;
    virtual void SetParent(Component* parent) = 0;
    virtual Component* GetParent() const = 0;
    virtual UIAnimationData& GetData() = 0;
    virtual const UIAnimationData& GetData() const = 0;

    virtual bool IsRunning() const = 0;
    virtual bool IsFinished() const = 0;
    virtual void PlayDelayedFromTo(uint32_t delayMillis, UIAnimationTime from, UIAnimationTime to) = 0;
    virtual void Update(float dt) = 0;
    virtual void Apply() = 0;
    virtual void Stop() = 0;
    virtual void JumpTo(const UIAnimationTime& time, bool fireEvents) = 0;
    virtual float GetDurationSeconds() const = 0;
    virtual AsciiString GetDebugStr() const = 0;
    // Tells the library's own animations from any other kind.
    virtual uint32_t GetImplementationId() const = 0;

    const Name& GetName() const { return GetData().GetName(); }
};

namespace Lattice
{
// A component's animations by name, compared without case, in insertion order. Owns them.
class AnimationPtrMap : public UIIDStringValueMapCaseInsensitive<UIAnimation*, Internal::AnimationNameTable>
{
public:
    AnimationPtrMap() = default;
    ~AnimationPtrMap() { Clear(); }
    AnimationPtrMap(const AnimationPtrMap&) = delete;
    AnimationPtrMap& operator=(const AnimationPtrMap&) = delete;

    void Clear()
    {
        for (auto& pair : *this)
            delete pair.second;
        clear();
    }
    // The first whose name equals the text without regard to case; interns nothing.
    UIAnimation* FindByName(const AsciiString& name) const
    {
        for (const auto& pair : *this)
        {
            if (pair.first.EqualsI(name))
                return pair.second;
        }
        return nullptr;
    }
};

// Makes a fresh, stopped animation of that name for the component. The animation library is the
// one maker; the shell installs it at start-up. Without it components hold no animations.
using UIAnimationFactory = UIAnimation* (*)(Component* parent, const UIAnimation::Name& name);
void SetUIAnimationFactory(UIAnimationFactory factory);
UIAnimationFactory GetUIAnimationFactory();
} // namespace Lattice
} // namespace Plinth
