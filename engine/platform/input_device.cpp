/*
 * Turns button, axis and pointer changes into input events and hands them to the action mappers
 * bound to their key. m_mappers holds the counted references, one for each action name hash, while
 * m_keys lists plain pointers to the same mappers by key and by one of sixteen event bits.
 * CheckActions offers an event to the user interface hook first and walks the lists only if the
 * hook does not take it. A mapper therefore has to leave the lists before its reference in
 * m_mappers goes, an order that ClearActions keeps.
 */
#include "engine/platform/input_device.h"

#include "engine/core/interlocked.h"
#include "engine/platform/ui_input_hooks.h"

#include <algorithm>

namespace Plinth
{
namespace
{
UserInterfaceInputHooks s_uiHooks;
volatile unsigned int s_lastPointerId = 0;
} // namespace

void SetUserInterfaceInputHooks(const UserInterfaceInputHooks& hooks)
{
    s_uiHooks = hooks;
}

const UserInterfaceInputHooks& GetUserInterfaceInputHooks()
{
    return s_uiHooks;
}

unsigned int PointerIDGenerator::NextID()
{
    unsigned int id = Interlocked::Increment(&s_lastPointerId);
    // 0 marks a free slot, so the wrap-around skips it.
    while (id == 0)
        id = Interlocked::Increment(&s_lastPointerId);
    return id;
}

InputActionMapper::InputActionMapper(const Callback& callback, unsigned int actionNameHash,
                                     unsigned int parentHash)
    : m_actionNameHash(actionNameHash), m_parentHashes(1, parentHash), m_callback(callback)
{
}

InputActionMapper::~InputActionMapper() = default;

// Without a callback the answer is false, otherwise it is the callback's own. CheckActions ignores
// it, so a true does not keep the event from the mappers that follow.
bool InputActionMapper::ProcessEvent(InputEvent* event)
{
    if (m_callback.IsEmpty())
        return false;
    return m_callback.CallNoNullCheck(event);
}

// Takes out every copy of the hash and tells whether no parent is left. With parents 7, 9, 7,
// removing 7 leaves 9 and answers false; removing 9 then answers true.
bool InputActionMapper::RemoveParentHash(unsigned int parentHash)
{
    m_parentHashes.erase(std::remove(m_parentHashes.begin(), m_parentHashes.end(), parentHash),
                         m_parentHashes.end());
    return m_parentHashes.empty();
}

void InputActionMapper::AppendParentHashes(const std::vector<unsigned int>& hashes)
{
    m_parentHashes.insert(m_parentHashes.end(), hashes.begin(), hashes.end());
}

InputDevice::~InputDevice()
{
    ClearActions(0);
}

void InputDevice::Destroy()
{
    ClearActions(0);
}

// The first mapper bound under a name hash stays: a later one with the same hash only adds its
// parents, and its callback is not used. Binding the same mapper to the same key and bit twice
// lists it twice, so it is called twice.
void InputDevice::AddAction(unsigned int key, unsigned int eventBits, InputActionMapper* mapper)
{
    if (mapper == nullptr)
        return;
    // Holds the mapper through this call: when another mapper of its name is kept instead, the
    // caller's may lose its last reference here.
    SmartPtr<InputActionMapper> offered(mapper);
    InputActionMapper* used = mapper;
    auto held = m_mappers.find(mapper->GetActionNameHash());
    if (held == m_mappers.end())
    {
        m_mappers.emplace(mapper->GetActionNameHash(), offered);
    }
    else if (held->second.GetPtr() != mapper)
    {
        held->second->AppendParentHashes(mapper->GetParentHashes());
        used = held->second.GetPtr();
    }

    ActionGroups& groups = m_keys[key];
    // An eventBits of 0x5 puts the mapper in lists 0 and 2; bits above 15 are ignored.
    for (unsigned int bit = 0; bit < 16; ++bit)
    {
        if ((eventBits & (1u << bit)) != 0)
            groups.m_lists[bit].push_back(used);
    }
}

void InputDevice::ButtonPressed(unsigned int key, unsigned int eventBits, float value,
                                unsigned int frameStamp, int deviceIndex)
{
    InputEvent event;
    // The kind fills the upper 16 bits and the event bits the lower ones; the mask keeps stray
    // high bits from changing the kind.
    event.m_type = (InputEventKind::Button << 16) | (eventBits & 0xFFFFu);
    event.m_button.m_deviceIndex = deviceIndex;
    event.m_button.m_key = key;
    event.m_button.m_value = value;
    event.m_button.m_frameStamp = frameStamp;
    CheckActions(&event);
}

void InputDevice::AxisEvent(unsigned int key, unsigned int eventBits, float value, float delta,
                            unsigned int frameStamp, unsigned int deviceIndex)
{
    InputEvent event;
    event.m_type = (InputEventKind::Axis << 16) | (eventBits & 0xFFFFu);
    event.m_axis.m_deviceIndex = static_cast<unsigned short>(deviceIndex);
    // Only the low byte of the key enters the event, so 0x130 is sent as 0x30.
    event.m_axis.m_key = static_cast<unsigned short>(key & 0xFFu);
    event.m_axis.m_value = value;
    event.m_axis.m_delta = delta;
    event.m_axis.m_frameStamp = frameStamp;
    CheckActions(&event);
}

void InputDevice::PointerEvent(const PointerStatePtr& pointer, unsigned int eventBits, unsigned int extra)
{
    InputEvent event;
    event.m_type = (InputEventKind::Pointer << 16) | (eventBits & 0xFFFFu);
    event.m_pointer.m_pointer = pointer;
    event.m_pointer.m_extra = extra;
    CheckActions(&event);
}

void InputDevice::CheckActions(InputEvent* event)
{
    const UserInterfaceInputHooks& ui = GetUserInterfaceInputHooks();
    // A hook that answers true uses the event up, and no action sees it.
    if (ui.HandleInput != nullptr && ui.HandleInput(event))
        return;

    auto entry = m_keys.find(event->GetKeyType());
    if (entry == m_keys.end())
        return;
    const unsigned int bits = event->GetEventBits();
    // Each set bit is a pass of its own, so a mapper bound to two bits that arrive in one event is
    // called twice.
    for (unsigned int bit = 0; bit < 16; ++bit)
    {
        if ((bits & (1u << bit)) == 0)
            continue;
        // A callback may bind or clear actions while it runs: the list is re-read by index on every
        // step and the mapper being called is held, so neither a shrunk list nor a mapper cleared
        // by its own callback is touched after it changed. Mappers bound during the walk wait for the
        // next event, or a callback that binds its own action again would never let the walk end.
        std::vector<InputActionMapper*>& list = entry->second.m_lists[bit];
        const size_t count = list.size();
        for (size_t i = 0; i < count && i < list.size(); ++i)
        {
            SmartPtr<InputActionMapper> mapper(list[i]);
            mapper->ProcessEvent(event);
        }
    }
}

// With 0 every mapper goes. Any other hash is taken from each mapper's parents, and only a mapper
// left without parents is dropped, so an action shared by two parents lasts until both are
// cleared.
void InputDevice::ClearActions(unsigned int parentHash)
{
    auto it = m_mappers.begin();
    while (it != m_mappers.end())
    {
        InputActionMapper* mapper = it->second.GetPtr();
        if (parentHash != 0 && !mapper->RemoveParentHash(parentHash))
        {
            ++it;
            continue;
        }
        // The lists are purged while m_mappers still holds the mapper, as erasing it below may
        // free it. The key entries themselves stay, even when empty, so a callback that clears
        // actions does not remove the entry CheckActions is walking.
        for (auto& [key, groups] : m_keys)
        {
            for (auto& list : groups.m_lists)
                list.erase(std::remove(list.begin(), list.end(), mapper), list.end());
        }
        it = m_mappers.erase(it);
    }
}

// Replaces the callback of a mapper already bound under this hash, for all its keys at once. For
// an unknown hash nothing happens and the callback is not remembered, so the action has to be
// added first.
void InputDevice::RegisterInputCallback(unsigned int actionNameHash,
                                        const InputActionMapper::Callback& callback)
{
    auto held = m_mappers.find(actionNameHash);
    if (held != m_mappers.end())
        held->second->SetCallback(callback);
}
} // namespace Plinth
