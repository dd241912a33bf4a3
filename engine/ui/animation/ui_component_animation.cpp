/*
 * Plays keyframe tracks on a component by moving a time position towards an end. PlayDelayedFromTo
 * sets up a run, Update either counts down the delay or advances the position, and Apply writes
 * the track values for wherever the position stands. Update queues the events lying between the
 * old and the new position before it moves, so those two steps must keep their order. The end is
 * the smaller of the play's limit and the data's length, and the limit returns to infinity when a
 * run stops. Copies share the keyframe data but own their tracks.
 */
#include "engine/ui/animation/ui_component_animation.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/lattice_comms_base.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <string>

namespace Plinth
{
UIComponentAnimation::UIComponentAnimation(Component* parent, const Name& name)
    : m_parent(parent), m_data(new UIAnimationData(name))
{
}

UIComponentAnimation::UIComponentAnimation(const UIComponentAnimation& other) : UIAnimation()
{
    *this = other;
}

UIComponentAnimation& UIComponentAnimation::operator=(const UIComponentAnimation& other)
{
    // Without this check DeleteTracks would free the very tracks the loop below is about to clone.
    if (this == &other)
        return *this;
    m_state = other.m_state;
    m_currentTime = other.m_currentTime;
    m_loopsRemaining = other.m_loopsRemaining;
    m_delayRemaining = other.m_delayRemaining;
    m_endLimitMillis = other.m_endLimitMillis;
    m_parent = other.m_parent;
    // The data is shared by pointer, so a change made through GetData on one copy shows in the
    // other.
    m_data = other.m_data;
    DeleteTracks();
    m_tracks.reserve(other.m_tracks.size());
    for (const UIAnimationTrackGeneric* track : other.m_tracks)
    {
        UIAnimationTrackGeneric* copy = track->Clone();
        copy->SetAnimation(this);
        m_tracks.push_back(copy);
    }
    return *this;
}

UIComponentAnimation::~UIComponentAnimation()
{
    DeleteTracks();
}

void UIComponentAnimation::DeleteTracks()
{
    for (UIAnimationTrackGeneric* track : m_tracks)
        delete track;
    m_tracks.clear();
}

UIAnimation* UIComponentAnimation::Create(Component* parent, const Name& name)
{
    return new UIComponentAnimation(parent, name);
}

void UIComponentAnimation::InstallFactory()
{
    Lattice::SetUIAnimationFactory(&UIComponentAnimation::Create);
}

void UIComponentAnimation::Set(const UIAnimation& other)
{
    // An animation with another implementation id is ignored and this one stays as it was. The
    // const_cast only satisfies FromAnimation's parameter; the source is just read.
    if (const UIComponentAnimation* same = FromAnimation(const_cast<UIAnimation*>(&other)))
        *this = *same;
}

uint32_t UIComponentAnimation::GetEndMillis() const
{
    // With data 1000 ms long, a limit of 400 gives 400 and an infinite limit gives 1000.
    return std::min(m_endLimitMillis, m_data->GetLengthMillis());
}

bool UIComponentAnimation::IsFinished() const
{
    if (m_state == Running)
        return false;
    // Stopping resets the limit, so this compares with the full length: a run of 1000 ms data cut
    // off at 400 is stopped but not finished.
    return m_currentTime.Millis() >= GetEndMillis();
}

float UIComponentAnimation::GetDurationSeconds() const
{
    return LatticeUtil::MillisToSeconds(GetEndMillis());
}

void UIComponentAnimation::PlayDelayedFromTo(uint32_t delayMillis, UIAnimationTime from, UIAnimationTime to)
{
    if (m_parent == nullptr)
        return;
    m_state = Running;
    m_currentTime = from;
    // The loop count is copied here, so a later SetLoop on the data affects the next play, not
    // this one.
    m_loopsRemaining = m_data->GetLoop();
    m_delayRemaining = UIAnimationTime::FromMillis(delayMillis);
    m_endLimitMillis = to.Millis();
    if (Lattice::Comms::LatticeCommsBase* editor = ReportingEditor(true))
        editor->MessageAnimationPlay(m_parent->GetPathFromRoot(), m_data->GetName().GetValue(), m_currentTime.Millis());
    // Shows the start values at once, unless a delay is pending, in which case Apply writes
    // nothing.
    Apply();
    m_parent->AnimationStartedCallback(this);
}

void UIComponentAnimation::Update(float dt)
{
    if (m_state != Running)
        return;
    // The frame in which the delay runs out does not move the position; the rest of it is dropped.
    if (!m_delayRemaining.IsZero())
    {
        m_delayRemaining -= dt;
        return;
    }
    const UIAnimationTime target = m_currentTime + dt;
    AnimateToFireEvents(target);
    AnimateToTargetTime(target);
    // The state is read after the move, so the step that ends the run reports a stop in place of a
    // position.
    if (Lattice::Comms::LatticeCommsBase* editor = ReportingEditor(true))
    {
        if (m_state == Running)
            editor->MessageAnimationTimeUpdate(m_parent->GetPathFromRoot(), m_data->GetName().GetValue(),
                                               m_currentTime.Millis());
        else
            editor->MessageAnimationStopped(m_parent->GetPathFromRoot(), m_data->GetName().GetValue());
    }
}

Lattice::Comms::LatticeCommsBase* UIComponentAnimation::ReportingEditor(bool askForComponent) const
{
    // A missing parent also gives null, which is why callers use m_parent without a check once
    // they hold a channel.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || m_parent == nullptr || !manager->IsEditorConnected() ||
        (askForComponent && !manager->ShouldReportComponentAnimation(m_parent)))
        return nullptr;
    return manager->GetComms();
}

void UIComponentAnimation::AnimateToFireEvents(const UIAnimationTime& target)
{
    const bool wasZero = m_currentTime.IsZero();
    const uint32_t current = m_currentTime.Millis();
    const uint32_t to = target.Millis();
    // A backward or zero-length move fires nothing. From zero it goes on, because events at time 0
    // may still be due.
    if (!wasZero && to <= current)
        return;
    const size_t count = m_data->GetKeyframeEventCount();
    if (count == 0)
        return;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        UIKeyframeEvent& event = m_data->GetKeyframeEvent(i);
        const uint32_t time = event.time.GetTimeMillis();
        // The range excludes the old position and includes the new one, so successive steps don't
        // fire an event twice: 300 to 600 fires one at 600, and 600 to 900 does not. Events at 0
        // can't satisfy that range and need the separate test. The script belongs to the data, so
        // a counted reference to the data goes into the queue with it.
        if ((wasZero && time == 0) || (current < time && time <= to))
            manager->AddScriptEventToQueue(m_parent, &event.script, SmartPtr<ReferenceCounter>(m_data.GetPtr()));
    }
}

void UIComponentAnimation::AnimateToTargetTime(const UIAnimationTime& target)
{
    const uint32_t t = target.Millis();
    const uint32_t end = GetEndMillis();
    if (t < end)
    {
        m_currentTime = target;
        return;
    }
    // No loops left: the position is clamped to the end, and the Apply that follows writes the end
    // values.
    if (m_loopsRemaining == 0)
    {
        m_currentTime = UIAnimationTime::FromMillis(end);
        m_state = Stopped;
        m_endLimitMillis = UIAnimationTime::c_infinityMillis;
        return;
    }
    // Landing exactly on the end with loops left stays there for this update, so the end values
    // get shown; the next step goes past the end and wraps.
    if (t == end)
    {
        m_currentTime = target;
        return;
    }
    // A negative count is never lowered and so loops forever. With an end of 1000, a target of
    // 1200 restarts at 0, not at 200.
    if (m_loopsRemaining > 0)
        --m_loopsRemaining;
    m_currentTime = UIAnimationTime::Zero;
}

void UIComponentAnimation::Apply()
{
    if (!m_delayRemaining.IsZero())
        return;
    for (UIAnimationTrackGeneric* track : m_tracks)
    {
        if (!track->IsEmpty())
            track->ApplyAtTime(m_currentTime);
    }
}

void UIComponentAnimation::Stop()
{
    if (m_state != Running)
        return;
    // Must come before the limit is reset, since GetEndMillis depends on it. Nothing is applied
    // here, so the component keeps the values last written.
    m_currentTime = UIAnimationTime::FromSeconds(LatticeUtil::MillisToSeconds(GetEndMillis()));
    m_state = Stopped;
    m_endLimitMillis = UIAnimationTime::c_infinityMillis;
    // Passing false reports the stop even for a component the editor does not follow.
    if (Lattice::Comms::LatticeCommsBase* editor = ReportingEditor(false))
        editor->MessageAnimationStopped(m_parent->GetPathFromRoot(), m_data->GetName().GetValue());
    if (m_parent != nullptr)
        m_parent->AnimationStoppedCallback(this);
}

void UIComponentAnimation::JumpTo(const UIAnimationTime& time, bool fireEvents)
{
    // Events come first because their range starts at the position SetTime is about to overwrite.
    if (fireEvents)
        AnimateToFireEvents(time);
    SetTime(time);
}

void UIComponentAnimation::SetTime(const UIAnimationTime& time)
{
    if (time.IsInfinity() || time.Millis() > m_data->GetLengthMillis())
        m_currentTime = UIAnimationTime::FromMillis(m_data->GetLengthMillis());
    else
        m_currentTime = time;
}

AsciiString UIComponentAnimation::GetDebugStr() const
{
    std::string out = "UIAnimation(";
    out += m_data->GetName().GetValue()._GetPtr();
    out += ")\nTrackCount : " + std::to_string(m_tracks.size()) + "\nTracks :\n{\n";
    for (const UIAnimationTrackGeneric* track : m_tracks)
    {
        out += "  ";
        out += track->GetDebugStr()._GetPtr();
        out += "\n";
    }
    out += "}\nEventsCount: " + std::to_string(m_data->GetKeyframeEventCount());
    for (size_t i = 0; i < m_data->GetKeyframeEventCount(); ++i)
    {
        const UIKeyframeEvent& event = m_data->GetKeyframeEvent(i);
        out += "EventKeyframe, time: " + std::to_string(event.time.GetTimeMillis());
        if (event.script.NumCommands() == 0)
        {
            out += " No Commands\n";
            continue;
        }
        out += "\n{\n";
        for (unsigned int c = 0; c < event.script.NumCommands(); ++c)
        {
            const UIEventCommand& command = event.script[c];
            out += "    ";
            out += command.GetName().GetValue()._GetPtr();
            out += "(";
            for (size_t p = 0; p < command.GetParams().size(); ++p)
            {
                if (p != 0)
                    out += ", ";
                out += command.GetParams()[p].GetValue()._GetPtr();
            }
            out += ")\n";
        }
        out += "}\n";
    }
    return AsciiString(out.c_str());
}
} // namespace Plinth
