#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/ui/animation/ui_animation_track.h"
#include "engine/ui/core/ui_animation.h"
#include "engine/ui/core/ui_animation_time.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace Comms
{
class LatticeCommsBase;
}
} // namespace Lattice

// One playable animation on one component: play state, position, loops and delay left, end limit,
// the shared data and its own tracks. The component calls Update and then Apply once per UI update
// while it runs; keyframe events only queue their scripts on the UI manager.
class UIComponentAnimation : public UIAnimation
{
public:
    static constexpr uint32_t c_implementationId = 0x55494341u; // 'UICA'

    enum State : int
    {
        Stopped = 0,
        Running = 1,
    };

    UIComponentAnimation(Component* parent, const Name& name);
    UIComponentAnimation(const UIComponentAnimation& other);
    UIComponentAnimation& operator=(const UIComponentAnimation& other);
    ~UIComponentAnimation() override;

    // The library's own animations are the only ones the builders fill; null for any other kind.
    static UIComponentAnimation* FromAnimation(UIAnimation* animation)
    {
        return animation != nullptr && animation->GetImplementationId() == c_implementationId
                   ? static_cast<UIComponentAnimation*>(animation)
                   : nullptr;
    }
    // Makes components' animations from now on: what the shell installs.
    static UIAnimation* Create(Component* parent, const Name& name);
    static void InstallFactory();

    UIAnimation* Clone() const override { return new UIComponentAnimation(*this); }
    void Set(const UIAnimation& other) override;
    void SetParent(Component* parent) override { m_parent = parent; }
    Component* GetParent() const override { return m_parent; }
    UIAnimationData& GetData() override { return *m_data; }
    const UIAnimationData& GetData() const override { return *m_data; }
    uint32_t GetImplementationId() const override { return c_implementationId; }

    bool IsRunning() const override { return m_state == Running; }
    bool IsFinished() const override;
    void PlayDelayedFromTo(uint32_t delayMillis, UIAnimationTime from, UIAnimationTime to) override;
    void Update(float dt) override;
    void Apply() override;
    void Stop() override;
    void JumpTo(const UIAnimationTime& time, bool fireEvents) override;
    // Moves the position, clamped to the data's length (not to the play's end limit).
    void SetTime(const UIAnimationTime& time);
    float GetDurationSeconds() const override;
    AsciiString GetDebugStr() const override;

    const UIAnimationTime& GetCurrentTime() const { return m_currentTime; }
    int GetLoopsRemaining() const { return m_loopsRemaining; }
    const UIAnimationTime& GetDelayRemaining() const { return m_delayRemaining; }
    uint32_t GetEndLimitMillis() const { return m_endLimitMillis; }
    size_t GetTrackCount() const { return m_tracks.size(); }
    UIAnimationTrackGeneric* GetTrack(size_t index) const { return m_tracks[index]; }

    // The first track of type T whose property name equals the text without regard to case.
    template <typename T>
    UIAnimationTrack<T>* GetAnimationTrack(const AsciiString& propertyName) const
    {
        for (UIAnimationTrackGeneric* track : m_tracks)
        {
            if (track->GetPropertyType() == UIPropertyType::GetPropertyTypeId<T>() &&
                track->GetPropertyName().EqualsI(propertyName))
                return static_cast<UIAnimationTrack<T>*>(track);
        }
        return nullptr;
    }
    template <typename T>
    UIAnimationTrack<T>& GetOrCreateAnimationTrack(const AsciiString& propertyName)
    {
        if (UIAnimationTrack<T>* found = GetAnimationTrack<T>(propertyName))
            return *found;
        UIAnimationTrack<T>* track = new UIAnimationTrack<T>();
        track->SetPropertyName(UIAnimationTrackGeneric::PropertyName(propertyName));
        track->SetAnimation(this);
        m_tracks.push_back(track);
        return *track;
    }

private:
    uint32_t GetEndMillis() const;
    void AnimateToFireEvents(const UIAnimationTime& target);
    void AnimateToTargetTime(const UIAnimationTime& target);
    // The connected editor's channel when the UI manager reports one (and, when asked, wants this
    // component's animations), else null.
    Lattice::Comms::LatticeCommsBase* ReportingEditor(bool askForComponent) const;
    void DeleteTracks();

    State m_state = Stopped;
    UIAnimationTime m_currentTime;
    int m_loopsRemaining = 0;
    UIAnimationTime m_delayRemaining;
    uint32_t m_endLimitMillis = UIAnimationTime::c_infinityMillis;
    Component* m_parent = nullptr;
    SmartPtr<UIAnimationData> m_data;
    std::vector<UIAnimationTrackGeneric*> m_tracks;
};
} // namespace Plinth
