/*
 * Keeps touches in two sets of 16 slots: incoming notices change one set, and each update copies
 * it into the published set, then sends pointer, axis and button events from that copy. Queries
 * and the enumerator read the published set too, so their answers hold still between updates. A
 * pointer id of 0 marks a free slot in both sets. The threaded variant runs the same receive,
 * clear and publish steps under a lock. Publishing has to come before sending, or the events would
 * repeat the previous frame.
 */
#include "engine/platform/touch_input_device.h"

#include "engine/core/type_info.h"

#include <cstring>

namespace Plinth
{
namespace
{
// Not owned: SetInstance neither deletes the device it replaces nor takes charge of the new one.
TouchInputDevice* s_instance = nullptr;
// Shared by every touch device; only touched while a touch is received.
unsigned int s_rotatingStartSlot = 0;
} // namespace

// Stops at taken slots only, so Current may be read only after a call that returned true; before
// the first call the index is -1.
bool TouchInputDevice::MyEnumerator::MoveNext()
{
    while (++m_index < static_cast<int>(SlotCount))
    {
        if (m_slots[m_index].m_pointerId != 0)
            return true;
    }
    // Parks the index at the end. Without this, each further call would push it one higher, and
    // two finished enumerators could compare unequal.
    m_index = SlotCount;
    return false;
}

bool TouchInputDevice::MyEnumerator::Equals(const IEnumerator<const PointerState>& other) const
{
    // The type must match before the cast below, which does no checking of its own.
    if (other.GetTypeId() != GetTypeId())
        return false;
    const MyEnumerator& mine = static_cast<const MyEnumerator&>(other);
    return m_slots == mine.m_slots && m_index == mine.m_index;
}

unsigned TouchInputDevice::MyEnumerator::GetTypeId() const
{
    return TypeInfo<MyEnumerator>::Get();
}

TouchInputDevice::TouchInputDevice()
    : m_publishedLatestPointerId(1), m_incomingLatestPointerId(1), m_activePointerCount(0)
{
    std::memset(m_published, 0, sizeof(m_published));
    std::memset(m_incoming, 0, sizeof(m_incoming));
    std::memset(m_releaseAfterPublish, 0, sizeof(m_releaseAfterPublish));
}

TouchInputDevice::~TouchInputDevice()
{
    // Another device may have been registered since, and destroying this one must not unregister
    // it.
    if (s_instance == this)
        s_instance = nullptr;
}

TouchInputDevice* TouchInputDevice::GetInstance()
{
    return s_instance;
}

void TouchInputDevice::SetInstance(TouchInputDevice* device)
{
    s_instance = device;
}

void TouchInputDevice::_SetRotatingStartSlot(unsigned int slot)
{
    // Wrapped so that the start is a valid slot: 18 becomes 2.
    s_rotatingStartSlot = slot % SlotCount;
}

Enumerator<const PointerState> TouchInputDevice::GetEnumerator() const
{
    return Enumerator<const PointerState>(MyEnumerator(m_published));
}

void TouchInputDevice::TouchEventRecieved(uint64_t touchId, bool down, float x, float y, float)
{
    _Receive(touchId, down, x, y);
}

void TouchInputDevice::Clear()
{
    _Clear();
}

void TouchInputDevice::Update(float)
{
    _Publish();
    _SendEvents();
}

void TouchInputDevice::_Receive(uint64_t touchId, bool down, float x, float y)
{
    // The whole ring is searched even after a free slot turns up, because the touch may already
    // sit in a later slot. The candidate is overwritten on the way, so the last free slot in ring
    // order wins: with all slots free and a start of 0, that is slot 15, and the next new touch,
    // starting at 1, gets slot 0.
    int candidate = -1;
    for (unsigned int i = 0; i < SlotCount; ++i)
    {
        const unsigned int index = (s_rotatingStartSlot + i) % SlotCount;
        PointerState& slot = m_incoming[index];
        // The pointer id is tested as well because a zeroed free slot holds touch id 0 and would
        // otherwise match a touch with that id.
        if (slot.m_pointerId != 0 && slot.m_touchId == touchId)
        {
            if (down)
            {
                slot.m_x = x;
                slot.m_y = y;
                slot.m_currentState = 1;
                // A new down notice for the same touch withdraws a release that was still waiting
                // for the publish.
                m_releaseAfterPublish[index] = false;
            }
            else if (slot.IsDown() && !slot.WasDown())
            {
                // No update has seen this touch down yet; ending it now would lose both its press and
                // its release, so it is published down once and released after that.
                m_releaseAfterPublish[index] = true;
            }
            else
            {
                slot.m_currentState = 0;
            }
            return;
        }
        if (slot.m_pointerId == 0)
            candidate = static_cast<int>(index);
    }
    // An end for an unknown touch is ignored, and a new touch is dropped while all 16 slots are
    // taken. A later down notice for a dropped touch can still claim a slot once one is free.
    if (candidate < 0 || !down)
        return;

    s_rotatingStartSlot = (s_rotatingStartSlot + 1) % SlotCount;
    const unsigned int pointerId = PointerIDGenerator::NextID();
    m_incomingLatestPointerId = pointerId;
    PointerState& slot = m_incoming[candidate];
    slot.m_pointerId = pointerId;
    slot.m_touchId = touchId;
    slot.m_currentState = 1;
    slot.m_previousX = slot.m_x;
    slot.m_previousY = slot.m_y;
    slot.m_x = x;
    slot.m_y = y;
    m_releaseAfterPublish[candidate] = false;
}

// Leaves the published set alone, so queries go on answering with the old touches until the next
// publish.
void TouchInputDevice::_Clear()
{
    std::memset(m_incoming, 0, sizeof(m_incoming));
    std::memset(m_releaseAfterPublish, 0, sizeof(m_releaseAfterPublish));
}

void TouchInputDevice::_Publish()
{
    m_publishedLatestPointerId = m_incomingLatestPointerId;
    unsigned int active = 0;
    for (unsigned int i = 0; i < SlotCount; ++i)
    {
        // The copy is taken before the incoming slot's own Update, so the published slot keeps the
        // state exactly as the notices left it, press included.
        m_published[i] = m_incoming[i];
        // Counts taken slots rather than touches that are down: a touch published in its release
        // frame still has its pointer id and is counted.
        if (m_incoming[i].m_pointerId != 0)
            ++active;
        m_incoming[i].Update();
        if (m_releaseAfterPublish[i])
        {
            // Cleared after the copy, so a touch that began and ended between two updates is
            // published down this time and up the next.
            m_incoming[i].m_currentState = 0;
            m_releaseAfterPublish[i] = false;
        }
    }
    m_activePointerCount = active;
}

void TouchInputDevice::_SendEvents()
{
    // Every pointer event of the frame goes first: the user interface decides from them whether it
    // keeps a touch, and only then do the game's mappers hear the touch's axes and buttons, so a
    // press it keeps never reaches them, not even in its own frame.
    for (unsigned int i = 0; i < SlotCount; ++i)
    {
        const PointerState& slot = m_published[i];
        const PointerStatePtr pointer = {&slot, slot.m_pointerId};
        if (slot.IsDown())
        {
            if (!slot.WasDown())
                PointerEvent(pointer, InputEventBits::Pressed, 0);
            PointerEvent(pointer, InputEventBits::Down, 0);
        }
        else if (slot.WasDown())
        {
            PointerEvent(pointer, InputEventBits::Released, 0);
        }
    }
    // Keys follow the slot, not the pointer id: a touch in slot 3 reports on Touch1 + 3 for as
    // long as it lasts. Slots that are up, free ones included, send Up on every update.
    for (unsigned int i = 0; i < SlotCount; ++i)
    {
        const PointerState& slot = m_published[i];
        if (slot.IsDown())
        {
            AxisEvent(InputKey::TouchAxisX1 + i, InputEventBits::Move, slot.m_x, slot.m_x - slot.m_previousX,
                      0, 0);
            AxisEvent(InputKey::TouchAxisY1 + i, InputEventBits::Move, slot.m_y, slot.m_y - slot.m_previousY,
                      0, 0);
            if (!slot.WasDown())
                ButtonPressed(InputKey::Touch1 + i, InputEventBits::Pressed, 1.0f, 0, 0);
            ButtonPressed(InputKey::Touch1 + i, InputEventBits::Down, 1.0f, 0, 0);
        }
        else
        {
            if (slot.WasDown())
                ButtonPressed(InputKey::Touch1 + i, InputEventBits::Released, 1.0f, 0, 0);
            ButtonPressed(InputKey::Touch1 + i, InputEventBits::Up, 1.0f, 0, 0);
        }
    }
}

const PointerState* TouchInputDevice::_FindPublished(unsigned int pointerId) const
{
    // Free slots carry id 0, so without this test a search for 0 would return one of them as a
    // touch.
    if (pointerId == 0)
        return nullptr;
    for (const PointerState& slot : m_published)
    {
        if (slot.m_pointerId == pointerId)
            return &slot;
    }
    return nullptr;
}

// In the frame of a release this returns false yet still fills in the last position; for an
// unknown id x and y are left as they were.
bool TouchInputDevice::GetTouchPos(unsigned int pointerId, float& x, float& y) const
{
    const PointerState* slot = _FindPublished(pointerId);
    if (slot == nullptr)
        return false;
    x = slot->m_x;
    y = slot->m_y;
    return slot->IsDown();
}

bool TouchInputDevice::GetTouchDelta(unsigned int pointerId, float& dx, float& dy) const
{
    dx = 0.0f;
    dy = 0.0f;
    const PointerState* slot = _FindPublished(pointerId);
    if (slot == nullptr)
        return false;
    // On the frame of the press the previous position is what the slot's earlier user left there,
    // so the delta is reported as 0.
    const bool wentDown = slot->IsDown() && !slot->WasDown();
    if (!wentDown)
    {
        dx = slot->m_previousX - slot->m_x;
        dy = slot->m_previousY - slot->m_y;
    }
    return slot->IsDown();
}

unsigned int TouchInputDevice::GetMostRecentActiveTouch() const
{
    unsigned int newest = 0;
    for (const PointerState& slot : m_published)
    {
        // Touches that are up are passed over even when newer: with id 7 just released and id 5
        // still down, the result is 5.
        if (slot.m_pointerId != 0 && slot.IsDown() && slot.m_pointerId > newest)
            newest = slot.m_pointerId;
    }
    return newest;
}

void ThreadedTouchInputDevice::Update(float)
{
    m_lock.Enter();
    _Publish();
    m_lock.Leave();
    // Sending reads the published set, which incoming notices do not write, so it can run after
    // the lock is left.
    _SendEvents();
}

void ThreadedTouchInputDevice::TouchEventRecieved(uint64_t touchId, bool down, float x, float y, float)
{
    m_lock.Enter();
    _Receive(touchId, down, x, y);
    m_lock.Leave();
}

void ThreadedTouchInputDevice::Clear()
{
    m_lock.Enter();
    _Clear();
    m_lock.Leave();
}
} // namespace Plinth
