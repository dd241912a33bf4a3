/*
 * Names and classifies UI messages and passes them to listeners. A posted message goes through the
 * list in the order listeners were added; each one's filter decides whether its handler runs, and
 * the handler's answer decides whether the next listener is asked. The type helpers translate
 * between numbers, names and the category bits that filters match on. The list holds plain
 * pointers and deletes only its own array, so listeners must outlive their place in it.
 */
#include "engine/ui/core/ui_message.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace UIMessageType
{
namespace
{
struct Binding
{
    const char* name;
    int value;
};
// Several names share a value, and the order matters to ToString, which keeps the last match.
constexpr Binding c_bindings[] = {
    {"Invalid", -1},     {"None", 0},          {"FirstValid", 1},   {"RealtimeMin", 1},
    {"Draw", 1},         {"DrawComponent", 2}, {"Update", 3},       {"UpdateComponent", 4},
    {"RealtimeMax", 4},  {"InputMin", 5},      {"TouchDown", 5},    {"TouchUp", 6},
    {"HandleInput", 7},  {"InputMax", 7},      {"AnimationMin", 8}, {"AnimationDispatchEvent", 8},
    {"AnimationMax", 8}, {"Command", 9},
};
} // namespace

int Deserialize(const char* text)
{
    if (text == nullptr)
        return Invalid;
    for (const Binding& binding : c_bindings)
    {
        if (std::strcmp(binding.name, text) == 0)
            return binding.value;
    }
    return Invalid;
}

const char* ToString(int type)
{
    const char* name = "Invalid";
    for (const Binding& binding : c_bindings)
    {
        // No break here, so the last name for a value wins: 1 gives "Draw", not "FirstValid" or
        // "RealtimeMin", and 7 gives "InputMax".
        if (binding.value == type)
            name = binding.name;
    }
    return name;
}

uint32_t GetCategory(int type)
{
    // None has no bit, so no category mask can match it. Numbers outside the known ranges, Invalid
    // included, share the top bit.
    if (type == None)
        return 0;
    if (type >= 1 && type <= 4)
        return 0x1u;
    if (type >= 5 && type <= 7)
        return 0x2u;
    if (type == 8)
        return 0x4u;
    if (type == 9)
        return 0x8u;
    return 0x80000000u;
}
} // namespace UIMessageType

AsciiString UIMessageData::ToString() const
{
    if (m_toString)
        return m_toString(*this);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer) - 1, "UIMessageData(%p)", static_cast<const void*>(this));
    return AsciiString(buffer);
}

AsciiString UIMessageDataDraw_ToString(const UIMessageData& data)
{
    char number[63];
    std::snprintf(number, sizeof(number), "layer = %d;",
                  static_cast<const UIMessageDataDraw&>(data).GetLayer());
    AsciiString text("UIMessageDataDraw {");
    text.Append(number);
    text.Append(" }");
    return text;
}

AsciiString UIMessageDataUpdate_ToString(const UIMessageData& data)
{
    char number[63];
    std::snprintf(number, sizeof(number), "dt = %f;",
                  static_cast<double>(static_cast<const UIMessageDataUpdate&>(data).GetSeconds()));
    AsciiString text("UIMessageDataUpdate {");
    text.Append(number);
    text.Append(" }");
    return text;
}

bool UIMessageListener::Takes(const UIMessage& message) const
{
    // A non-zero exact type makes the mask irrelevant. With exact type 0 and mask 0x3, types 1 to
    // 7 are taken. The predicate is asked only once the type has matched.
    const bool matches = m_exactType != 0 ? m_exactType == message.type
                                          : (m_categoryMask & UIMessageType::GetCategory(message.type)) != 0;
    return matches && (m_predicate == nullptr || m_predicate(message));
}

// The array length has to agree with the initial m_capacity, because EnsureCapacity trusts that
// number and not the array.
UIMessageListenerList::UIMessageListenerList() : m_listeners(new UIMessageListener*[16]) {}

UIMessageListenerList::~UIMessageListenerList()
{
    delete[] m_listeners;
}

void UIMessageListenerList::EnsureCapacity(uint32_t n)
{
    if (m_capacity >= n)
        return;
    // Growing by half keeps repeated adds cheap: a full array of 16 becomes 25. The + 1 makes it
    // grow even from a capacity of 0.
    const uint32_t grown = m_capacity * 3 / 2 + 1;
    const uint32_t capacity = n > grown ? n : grown;
    UIMessageListener** listeners = new UIMessageListener*[capacity];
    for (uint32_t i = 0; i < m_count; ++i)
        listeners[i] = m_listeners[i];
    delete[] m_listeners;
    m_listeners = listeners;
    m_capacity = capacity;
}

bool UIMessageListenerList::Add(UIMessageListener* listener)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_listeners[i] == listener)
            return false;
    }
    EnsureCapacity(m_count + 1);
    m_listeners[m_count++] = listener;
    ++m_changeCount;
    return true;
}

bool UIMessageListenerList::Remove(UIMessageListener* listener)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_listeners[i] != listener)
            continue;
        // Shifts the rest down instead of swapping in the last one, because the order of the list
        // is the order of dispatch.
        for (uint32_t j = i + 1; j < m_count; ++j)
            m_listeners[j - 1] = m_listeners[j];
        --m_count;
        ++m_changeCount;
        return true;
    }
    return false;
}

bool UIMessageListenerList::PostMessage(const UIMessage& message) const
{
    bool result = true;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        UIMessageListener* listener = m_listeners[i];
        int32_t response = UIMessageResponse::Continue;
        bool handled = false;
        if (listener->Takes(message))
            listener->GetHandler().Dispatch(message, response, handled);
        // A listener that does not take the message leaves Continue in place. Abort ends the loop
        // and makes the post return false, even if the message was also handled; handled alone
        // ends it with true.
        result = response != UIMessageResponse::Abort;
        if (handled || !result)
            break;
    }
    return result;
}

namespace UIScreenTransition
{
namespace
{
constexpr const char* c_names[] = {"None", "Zoom", "SweepLeft"};
}

int Deserialize(const char* text)
{
    if (text == nullptr)
        return Invalid;
    for (int i = 0; i < 3; ++i)
    {
        // Case is ignored here, unlike in the message type names, so "sweepleft" gives 2.
        if (strcasecmp(c_names[i], text) == 0)
            return i;
    }
    return Invalid;
}

const char* ToString(int transition)
{
    return transition >= 0 && transition < 3 ? c_names[transition] : "Invalid";
}
} // namespace UIScreenTransition
} // namespace Plinth
