/*
 * Stores an event's keyed values and carries the event to the listeners of its name. Keys and
 * names go through the same hash helper, and the result indexes either the event's map of values
 * or the manager's map of listener lists. Triggering passes the event by reference to the one
 * manager, which looks up the list and dispatches.
 */
#include "engine/core/event.h"

#include "engine/core/string_hash.h"
#include "engine/core/type_info.h"

#include <cstdio>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// A null key hashes to 0 instead of reaching strlen, so a value stored under null can be found
// again under null.
unsigned KeyHash(const char* key)
{
    return key == nullptr ? 0u : StringHash(key, static_cast<int>(std::strlen(key)));
}
} // namespace

EventValue::EventValue() : m_kind(c_none) {}

EventValue::EventValue(int value) : m_kind(c_int)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    m_text.Set(text);
}

EventValue::EventValue(float value) : m_kind(c_float), m_float(value)
{
    // FLT_MAX prints 39 digits before the point and 6 after it; with sign, point and terminator
    // the longest finite text takes 48 characters.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    m_text.Set(text);
}

EventValue::EventValue(const char* text) : m_kind(c_string), m_text(text) {}

// Parses the number back from its text, the one place an integer is kept. Text is not converted: a
// value set as "12" answers 0, and so does a float.
int EventValue::GetInt() const
{
    if (m_kind != c_int)
        return 0;
    int value = 0;
    if (std::sscanf(m_text._GetPtr(), "%d", &value) != 1)
        return 0;
    return value;
}

float EventValue::GetFloat() const
{
    if (m_kind == c_float)
        return m_float;
    return m_kind == c_int ? static_cast<float>(GetInt()) : 0.0f;
}

Event::Event(const char* name) : m_name(name) {}

void Event::SetValue(const char* key, const char* text)
{
    m_values.insert_or_assign(KeyHash(key), EventValue(text));
}

void Event::SetValue(const char* key, const AsciiString& text)
{
    SetValue(key, text._GetPtr());
}

void Event::SetValue(const char* key, int value)
{
    m_values.insert_or_assign(KeyHash(key), EventValue(value));
}

void Event::SetFloatValue(const char* key, float value)
{
    m_values.insert_or_assign(KeyHash(key), EventValue(value));
}

const EventValue* Event::_Find(const char* key) const
{
    const auto found = m_values.find(KeyHash(key));
    return found == m_values.end() ? nullptr : &found->second;
}

bool Event::HasValue(const char* key) const
{
    return _Find(key) != nullptr;
}

bool Event::GetValue(const char* key, const EventValue** out) const
{
    *out = _Find(key);
    return *out != nullptr;
}

bool Event::IsInt(const char* key) const
{
    const EventValue* value = _Find(key);
    return value != nullptr && value->IsInt();
}

// The characters belong to the stored value, so copy them before setting that key again or
// destroying the event.
const char* Event::GetString(const char* key) const
{
    const EventValue* value = _Find(key);
    return value != nullptr && value->IsString() ? value->GetString()._GetPtr() : "";
}

int Event::GetInt(const char* key) const
{
    const EventValue* value = _Find(key);
    return value != nullptr ? value->GetInt() : 0;
}

AsciiString Event::AsString(const char* key) const
{
    const EventValue* value = _Find(key);
    return value != nullptr ? value->GetString() : AsciiString();
}

void Event::Trigger() const
{
    EventManager::GetInstance()->Trigger(*this);
}

EventManager* EventManager::GetInstance()
{
    // Never destroyed: listeners may still remove themselves from static destructors.
    static EventManager* s_instance = new EventManager();
    return s_instance;
}

void EventManager::AddListener(const char* name, const Listener& listener)
{
    m_listeners[KeyHash(name)].Add(listener);
}

void EventManager::RemoveListener(const char* name, const Listener& listener)
{
    // Looks up with find because operator[] would leave an empty list behind for a name nobody
    // registered.
    const auto found = m_listeners.find(KeyHash(name));
    if (found != m_listeners.end())
        found->second.Remove(listener);
}

void EventManager::Trigger(const Event& event)
{
    const auto found = m_listeners.find(KeyHash(event.GetName()));
    if (found != m_listeners.end())
        found->second.Dispatch(event);
}
} // namespace Plinth
