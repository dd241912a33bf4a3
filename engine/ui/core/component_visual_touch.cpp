// Multi-touch tracking of visual components: each touch that goes down on the component is owned
// and copied here until it ends, is released by the per-frame check or is dropped with the rest.
#include "engine/ui/core/component_visual.h"

#include <vector>

namespace Plinth
{
namespace
{
// Turns down, move and up calls for single touches into component events, with m_cachedTouches as
// the shared record of which fingers count. A down claims ownership from the manager before it
// stores a copy, and an up erases the copy, raises its events and then gives ownership back. Moves
// compare the incoming state with the copy and switch to the down or up path when they differ.
// UpdateMultiTouch refreshes the copies from the manager once a frame and sends moves or ups for
// fingers that left or ended.
bool IsPressed(const UITouchInfo& touch)
{
    return touch.state == 1;
}

void CopyPosition(UITouchInfo& copy, const UITouchInfo& touch)
{
    copy.position[0] = touch.position[0];
    copy.position[1] = touch.position[1];
}

bool OwnedByAnother(const UITouchInfo& touch, const Component* self)
{
    return touch.owner != nullptr && touch.owner != self;
}
} // namespace

void ComponentVisual::OnMultiTouchDown(const UITouchInfo& touch, bool& handled)
{
    if (OwnedByAnother(touch, this))
        return;
    if (touch.owner == nullptr)
    {
        // An unowned touch must be granted first. Without a manager, or on a refusal, nothing is
        // stored or raised.
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager == nullptr || !manager->RequestTouchOwnership(touch.touchId, this))
            return;
    }
    // Tested before the insert below, while an empty map still means that this finger opens the
    // gesture.
    if (m_cachedTouches.empty())
        OnFirstMultiTouchDown(touch);
    if (UITouchInfo* copy = m_cachedTouches.Find(touch.touchId))
    {
        CopyPosition(*copy, touch);
        // A finger already down here repeats nothing; a copy that was let go keeps that state.
        if (IsPressed(*copy))
            return;
    }
    else
    {
        m_cachedTouches.Insert(touch.touchId, touch);
    }
    GetOnMultiTouchDownEvent().Raise(this, touch, handled);
}

void ComponentVisual::OnMultiTouchMoved(const UITouchInfo& touch, bool& handled)
{
    if (OwnedByAnother(touch, this))
        return;
    if (UITouchInfo* copy = m_cachedTouches.Find(touch.touchId))
    {
        CopyPosition(*copy, touch);
        const bool pressed = IsPressed(touch);
        if (pressed != IsPressed(*copy))
        {
            // The down or up event therefore comes before the moved event raised at the end.
            if (pressed)
                OnMultiTouchDown(touch, handled);
            else
                OnMultiTouchUp(touch, handled);
        }
    }
    else
    {
        if (!m_touchHotLoadingSupported.GetValue())
            return;
        // A finger that slid onto the component is taken on.
        if (IsPressed(touch))
            OnMultiTouchDown(touch, handled);
    }
    GetOnMultiTouchMovedEvent().Raise(this, touch, handled);
}

void ComponentVisual::OnMultiTouchUp(const UITouchInfo& touch, bool& handled)
{
    if (OwnedByAnother(touch, this))
        return;
    // With fingers 1 and 2 down, the up of 1 leaves 2 in the map, so this is true; the up of 2
    // leaves none and closes the gesture.
    bool othersRemain;
    if (m_cachedTouches.Erase(touch.touchId))
    {
        othersRemain = !m_cachedTouches.empty();
    }
    else
    {
        if (!m_touchHotLoadingSupported.GetValue())
            return;
        // Never tracked here: its up is reported, but it cannot be the last one.
        othersRemain = true;
    }
    GetOnMultiTouchUpEvent().Raise(this, touch, handled);
    // The map is checked again because an up handler may have started tracking a new touch.
    if (!othersRemain && m_cachedTouches.empty())
        OnLastMultiTouchUp(touch);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->DropTouchOwnership(touch.touchId, this);
}

void ComponentVisual::OnFirstMultiTouchDown(const UITouchInfo& touch)
{
    m_onFirstMultiTouchDownEvent.Raise(this, touch);
}

void ComponentVisual::OnLastMultiTouchUp(const UITouchInfo& touch)
{
    m_onLastMultiTouchUpEvent.Raise(this, touch);
}

void ComponentVisual::UpdateMultiTouch()
{
    if (m_cachedTouches.empty())
        return;
    const bool retains = m_retainsMultiTouchOwnership.GetValue();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Copies: the sends below can erase tracked touches, or track new ones.
    std::vector<UITouchInfo> live;
    std::vector<uint32_t> ended;
    live.reserve(m_cachedTouches.size());
    for (const auto& entry : m_cachedTouches)
    {
        UITouchInfo* copy = m_cachedTouches.Find(entry.first);
        if (!IsPressed(*copy))
        {
            // Already unpressed before the refresh: erased without an event, and only after the
            // loop so the iteration stays valid.
            ended.push_back(entry.first);
            continue;
        }
        // With no manager or no record under this id, the copy is marked unpressed, which leads to
        // an up below.
        if (const UITouchInfo* record = manager ? manager->GetTouchInfo(entry.first) : nullptr)
            *copy = *record;
        else
            copy->state = 0;
        live.push_back(*copy);
    }
    for (uint32_t id : ended)
        m_cachedTouches.Erase(id);
    for (const UITouchInfo& touch : live)
    {
        if (IsPressed(touch))
        {
            const _Vector2<float> at(touch.position[0], touch.position[1]);
            // Focus or a position inside keeps a pressed finger without any event.
            if (HasFocus() || PointInside(at))
                continue;
            if (retains)
            {
                SendMultiTouchMovedEvent(touch);
                continue;
            }
        }
        SendMultiTouchUpEvent(touch);
        // OnMultiTouchUp returns early for a touch owned by another component, so the copy is
        // erased here as well.
        m_cachedTouches.Erase(touch.touchId);
    }
}

void ComponentVisual::DropAllMultiTouches()
{
    if (m_cachedTouches.empty())
        return;
    // Iterates over a copy, since each up erases from m_cachedTouches.
    const TouchMap tracked = m_cachedTouches;
    for (const auto& entry : tracked)
    {
        bool handled = false;
        OnMultiTouchUp(entry.second, handled);
    }
    // Covers entries still tracked after the ups, such as those skipped for their owner or added
    // by a handler.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
    {
        for (const auto& entry : m_cachedTouches)
            manager->DropTouchOwnership(entry.first, this);
    }
    m_cachedTouches.clear();
}

const UITouchInfo* ComponentVisual::GetExistingTouchInfo(uint32_t touchId) const
{
    return m_cachedTouches.Find(touchId);
}

// Forgets the copy only: no event is raised and ownership is not given back.
bool ComponentVisual::EraseCachedTouchInfo(uint32_t touchId)
{
    return m_cachedTouches.Erase(touchId);
}
} // namespace Plinth
