#pragma once

#include "engine/core/delegate.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/platform/enumerator.h"
#include "engine/platform/input_event.h"

#include <map>
#include <vector>

namespace Plinth
{
// Binds one named game action to the callback the game registered for it. One mapper object is
// shared by every device's binding of the action, so one registration reaches them all.
class InputActionMapper : public virtual ReferenceCounter
{
public:
    using Callback = Delegate1<bool, InputEvent*>;

    InputActionMapper(const Callback& callback, unsigned int actionNameHash, unsigned int parentHash);
    ~InputActionMapper() override;

    // The callback's answer, false without one.
    bool ProcessEvent(InputEvent* event);
    void SetCallback(const Callback& callback) { m_callback = callback; }
    // Drops every occurrence; true when no owner is left (also when there was none).
    bool RemoveParentHash(unsigned int parentHash);

    unsigned int GetActionNameHash() const { return m_actionNameHash; }
    const std::vector<unsigned int>& GetParentHashes() const { return m_parentHashes; }
    void AppendParentHashes(const std::vector<unsigned int>& hashes);

private:
    unsigned int m_actionNameHash;
    // The owners of this binding; the bindings file passes the hash of its own name.
    std::vector<unsigned int> m_parentHashes;
    Callback m_callback;
};

class InputDevice
{
public:
    // The mappers bound to one key, one list per event bit, in binding order.
    struct ActionGroups
    {
        std::vector<InputActionMapper*> m_lists[16];
    };

    InputDevice() = default;
    virtual ~InputDevice();

    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    virtual void Init() = 0;
    // Reads the device and sends this frame's events.
    virtual void Update(float frameTime) = 0;
    virtual void Destroy();
    virtual void Reset() {}
    // 13 touch, 8 simulated mouse, 14 game controller, 0 the plain controller device.
    virtual unsigned int GetDeviceType() = 0;
    virtual void SetQueueEventsUntilUpdate(bool) {}
    virtual void AddAction(unsigned int key, unsigned int eventBits, InputActionMapper* mapper);

    void ButtonPressed(unsigned int key, unsigned int eventBits, float value, unsigned int frameStamp,
                       int deviceIndex);
    void AxisEvent(unsigned int key, unsigned int eventBits, float value, float delta,
                   unsigned int frameStamp, unsigned int deviceIndex);
    void PointerEvent(const PointerStatePtr& pointer, unsigned int eventBits, unsigned int extra);
    // Offers the event to the user interface, then to the mappers bound to its key and bits.
    void CheckActions(InputEvent* event);

    // A zero parent hash clears every binding.
    void ClearActions(unsigned int parentHash);
    void RegisterInputCallback(unsigned int actionNameHash, const InputActionMapper::Callback& callback);

    const std::map<unsigned int, SmartPtr<InputActionMapper>>& GetMappers() const { return m_mappers; }
    const std::map<unsigned int, ActionGroups>& GetKeyTable() const { return m_keys; }

private:
    std::map<unsigned int, SmartPtr<InputActionMapper>> m_mappers;
    std::map<unsigned int, ActionGroups> m_keys;
};

// A device that reports pointers (touch slots) which the user interface walks.
class PointerInputDevice : public InputDevice
{
public:
    virtual unsigned int ActivePointerCount() const = 0;
    // Over the device's live pointers.
    virtual Enumerator<const PointerState> GetEnumerator() const = 0;
};
} // namespace Plinth
