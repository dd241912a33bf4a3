#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate_event.h"

#include <cstdint>

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;
}

namespace UIMessageType
{
// The range markers share values with real types.
enum UIMessageType : int32_t
{
    Invalid = -1,
    None = 0,
    FirstValid = 1,
    RealtimeMin = 1,
    Draw = 1,
    DrawComponent = 2,
    Update = 3,
    UpdateComponent = 4,
    RealtimeMax = 4,
    InputMin = 5,
    TouchDown = 5,
    TouchUp = 6,
    HandleInput = 7,
    InputMax = 7,
    AnimationMin = 8,
    AnimationDispatchEvent = 8,
    AnimationMax = 8,
    Command = 9,
};

// Exact names; -1 for any other text.
int Deserialize(const char* text);
// The last name of the value in the table's order; "Invalid" for values without one.
const char* ToString(int type);
// 0x1 realtime, 0x2 input, 0x4 animation, 0x8 command; none for type 0; 0x80000000 otherwise.
uint32_t GetCategory(int type);
} // namespace UIMessageType

namespace UIMessageResponse
{
enum UIMessageResponse : int32_t
{
    Continue = 0,
    Handled = 1,
    Abort = 2,
};
}

class UIMessageData
{
public:
    using ToStringFunction = AsciiString (*)(const UIMessageData&);

    UIMessageData() = default;
    virtual ~UIMessageData() = default;
    virtual AsciiString ToString() const;

    void SetToStringFunction(ToStringFunction function) { m_toString = function; }

private:
    ToStringFunction m_toString = nullptr;
};

// The payloads the manager posts with its own messages.
class UIMessageDataDraw : public UIMessageData
{
public:
    explicit UIMessageDataDraw(int layer) : m_layer(layer) {}
    int GetLayer() const { return m_layer; }

private:
    int m_layer;
};

class UIMessageDataUpdate : public UIMessageData
{
public:
    explicit UIMessageDataUpdate(float seconds) : m_seconds(seconds) {}
    float GetSeconds() const { return m_seconds; }

private:
    float m_seconds;
};

AsciiString UIMessageDataDraw_ToString(const UIMessageData& data);
AsciiString UIMessageDataUpdate_ToString(const UIMessageData& data);

struct UIMessage
{
    int32_t type = UIMessageType::None;
    uint32_t senderHash = 0;
    GameCore::GameCoreEntity* sender = nullptr;
    UIMessageData* data = nullptr;
};

// Takes the messages of one exact type, or with exact type 0, those whose category shares a bit
// with its mask; a predicate may narrow that further.
class UIMessageListener
{
public:
    using Handler = DelegateEvent<void(const UIMessage&, int32_t& response, bool& handled)>;
    using Predicate = bool (*)(const UIMessage&);

    UIMessageListener(uint32_t categoryMask, int32_t exactType, Predicate predicate = nullptr)
        : m_categoryMask(categoryMask), m_exactType(exactType), m_predicate(predicate)
    {
    }

    bool Takes(const UIMessage& message) const;
    Handler& GetHandler() { return m_handler; }

private:
    Handler m_handler;
    uint32_t m_categoryMask;
    int32_t m_exactType;
    Predicate m_predicate;
};

// Listeners in order of addition, each at most once.
class UIMessageListenerList
{
public:
    UIMessageListenerList();
    ~UIMessageListenerList();
    UIMessageListenerList(const UIMessageListenerList&) = delete;
    UIMessageListenerList& operator=(const UIMessageListenerList&) = delete;

    bool Add(UIMessageListener* listener);
    bool Remove(UIMessageListener* listener);
    void EnsureCapacity(uint32_t n);

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetChangeCount() const { return m_changeCount; }
    UIMessageListener* operator[](uint32_t index) const { return m_listeners[index]; }

    // False when a listener answered 2. Delivery stops after a listener that handled the message
    // or answered 2.
    bool PostMessage(const UIMessage& message) const;

private:
    uint32_t m_changeCount = 0;
    uint32_t m_capacity = 16;
    uint32_t m_count = 0;
    UIMessageListener** m_listeners;
};

namespace UIScreenTransition
{
enum UIScreenTransition : int32_t
{
    Invalid = -1,
    None = 0,
    Zoom = 1,
    SweepLeft = 2,
};
// Names compared without regard to case; -1 for any other.
int Deserialize(const char* text);
const char* ToString(int transition);
} // namespace UIScreenTransition
} // namespace Plinth
