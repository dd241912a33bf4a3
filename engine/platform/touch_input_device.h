#pragma once

#include "engine/core/critical_section.h"
#include "engine/platform/input_device.h"

#include <cstdint>

namespace Plinth
{
// Up to 16 touches in slots. Touches arrive into incoming slots; each update publishes them and
// sends the frame's events from the published copy, which every query reads.
class TouchInputDevice : public PointerInputDevice
{
public:
    static constexpr unsigned int SlotCount = 16;

    class MyEnumerator : public IEnumerator<const PointerState>
    {
    public:
        explicit MyEnumerator(const PointerState* slots) : m_slots(slots), m_index(-1) {}
        bool MoveNext() override;
        const PointerState& Current() const override { return m_slots[m_index]; }
        void Reset() override { m_index = -1; }
        bool Equals(const IEnumerator<const PointerState>& other) const override;
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        unsigned GetTypeId() const override;

    private:
        const PointerState* m_slots;
        int m_index;
    };

    TouchInputDevice();
    ~TouchInputDevice() override;

    void Init() override {}
    void Update(float frameTime) override;
    void Reset() override { Clear(); }
    unsigned int GetDeviceType() override { return 13; }
    unsigned int ActivePointerCount() const override { return m_activePointerCount; }
    Enumerator<const PointerState> GetEnumerator() const override;

    // From the view controller, for every touch of every began, moved, ended and cancelled notice.
    // `down` is false for ended and cancelled; x and y are normalised to the view, origin top left.
    // The time is not used.
    virtual void TouchEventRecieved(uint64_t touchId, bool down, float x, float y, float time);
    // Forgets every touch: the next update reads every slot as up and free, without "released".
    virtual void Clear();

    // Queries of the published state.
    bool GetTouchPos(unsigned int pointerId, float& x, float& y) const;
    bool GetTouchDelta(unsigned int pointerId, float& dx, float& dy) const;
    // The newest touch that is down (pointer ids grow), 0 when none.
    unsigned int GetMostRecentActiveTouch() const;
    const PointerState& GetPublishedSlot(unsigned int slot) const { return m_published[slot]; }

    static TouchInputDevice* GetInstance();
    static void SetInstance(TouchInputDevice* device);
    // The slot the next free-slot search starts at is shared by every touch device; tests that check
    // which slot a touch lands in start it from a known place.
    static void _SetRotatingStartSlot(unsigned int slot);

protected:
    void _Publish();
    void _SendEvents();
    void _Receive(uint64_t touchId, bool down, float x, float y);
    void _Clear();

private:
    const PointerState* _FindPublished(unsigned int pointerId) const;

    PointerState m_published[SlotCount];
    unsigned int m_publishedLatestPointerId;
    PointerState m_incoming[SlotCount];
    unsigned int m_incomingLatestPointerId;
    unsigned int m_activePointerCount;
    // A touch whose end arrived before any update saw it down: it stays down for one publish so the
    // game still hears it go down, and is released right after.
    bool m_releaseAfterPublish[SlotCount];
};

// Accepts touches from any thread: receiving, clearing and publishing exclude each other, and
// events are sent outside the lock so that no callback runs under it.
class ThreadedTouchInputDevice : public TouchInputDevice
{
public:
    void Update(float frameTime) override;
    void TouchEventRecieved(uint64_t touchId, bool down, float x, float y, float time) override;
    void Clear() override;

private:
    CriticalSection m_lock;
};
} // namespace Plinth
