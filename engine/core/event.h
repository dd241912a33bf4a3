#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"

#include <map>
#include <type_traits>

namespace Plinth
{
// One keyed value of an event: text, or a number that also keeps its text ("%d" for an integer,
// "%f" for a float).
class EventValue
{
public:
    EventValue();
    EventValue(int value);
    EventValue(float value);
    EventValue(const char* text);

    bool HasValue() const { return m_kind != c_none; }
    bool IsInt() const { return m_kind == c_int; }
    bool IsString() const { return m_kind == c_string; }
    bool IsFloat() const { return m_kind == c_float; }
    const AsciiString& GetString() const { return m_text; }
    int GetInt() const;
    float GetFloat() const;

private:
    static constexpr unsigned c_none = 0;
    static constexpr unsigned c_string = 1;
    static constexpr unsigned c_int = 2;
    static constexpr unsigned c_float = 3;

    unsigned m_kind;
    float m_float = 0.0f;
    AsciiString m_text;
};

// A named notification with keyed values. Keys are held by their StringHash, so they fold case
// like the event names do.
class Event
{
public:
    explicit Event(const char* name);
    Event(const Event& other) = default;
    Event& operator=(const Event& other) = default;
    ~Event() = default;

    const char* GetName() const { return m_name._GetPtr(); }

    void SetValue(const char* key, const char* text);
    void SetValue(const char* key, const AsciiString& text);
    void SetValue(const char* key, int value);
    // Only for floating-point arguments, so that an unsigned or 64-bit integer still goes to the
    // integer form as it always has.
    template <typename T>
        requires std::is_floating_point_v<T>
    void SetValue(const char* key, T value)
    {
        SetFloatValue(key, static_cast<float>(value));
    }

    bool HasValue(const char* key) const;
    bool GetValue(const char* key, const EventValue** out) const;
    bool IsInt(const char* key) const;
    // "" when the key is missing or holds an integer.
    const char* GetString(const char* key) const;
    // 0 when the key is missing or holds text.
    int GetInt(const char* key) const;
    // Text and integers alike as text; "" when missing.
    AsciiString AsString(const char* key) const;

    // Hands the event to every listener of its name, synchronously, on the calling thread.
    void Trigger() const;

private:
    void SetFloatValue(const char* key, float value);
    const EventValue* _Find(const char* key) const;

    AsciiString m_name;
    std::map<unsigned, EventValue> m_values;
};

// Process-wide publish and subscribe by event name (case-insensitive). Main thread only.
class EventManager
{
public:
    using Listener = Delegate1<void, const Event&>;

    static EventManager* GetInstance();

    void AddListener(const char* name, const Listener& listener);
    void RemoveListener(const char* name, const Listener& listener);
    void Trigger(const Event& event);

private:
    EventManager() = default;

    // A name's list stays once made, so a dispatch in progress never loses its list when a
    // listener registers under another name.
    std::map<unsigned, DelegateEvent<void(const Event&)>> m_listeners;
};
} // namespace Plinth
