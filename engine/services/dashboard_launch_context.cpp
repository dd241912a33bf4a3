/*
 * Implements the lookup by key and the ownership of text inside the tagged values. A setter builds
 * a temporary Value of its argument's type and assigns it to the key's entry, replacing both the
 * old value and the old type. The value getters go through the same Entry and let the tag decide
 * what comes back, while GetDelegate and GetValueType look up without adding anything.
 */
#include "engine/services/dashboard_launch_context.h"

namespace Plinth
{
DashboardLaunchContext::Value& DashboardLaunchContext::Value::operator=(const Value& other)
{
    // Without this a self-assignment would lose the value: Release resets the type to None, and
    // the type read from the other afterwards would be that None.
    if (this == &other)
        return *this;
    // The text is copied before this value frees its own, which may be the very same text.
    std::string* copy = other.m_type == String ? new std::string(*other.m_payload.s) : nullptr;
    // Has to run while m_type still holds the old type, which tells it whether there is a text to
    // delete.
    Release();
    m_type = other.m_type;
    if (copy != nullptr)
        m_payload.s = copy;
    else if (m_type >= Int && m_type <= Bool)
        m_payload = other.m_payload;
    return *this;
}

void DashboardLaunchContext::Value::Release()
{
    if (m_type == String)
        delete m_payload.s;
    // Back to the empty state, so that a second Release, such as the destructor's, deletes
    // nothing.
    m_type = None;
    m_payload.s = nullptr;
}

DashboardLaunchContext::DashboardLaunchContext(const char* screenName)
    : m_screenName(screenName != nullptr ? screenName : "")
{
}

DashboardLaunchContext::Value& DashboardLaunchContext::Entry(const char* key)
{
    // operator[] adds a None value for a new key: reading "a" from an empty context raises
    // GetValueCount from 0 to 1, while GetValueType("a") still gives None.
    return m_values[key != nullptr ? key : ""];
}

int DashboardLaunchContext::GetIntValue(const char* key)
{
    return Entry(key).AsInt();
}

unsigned int DashboardLaunchContext::GetUIntValue(const char* key)
{
    return Entry(key).AsUInt();
}

float DashboardLaunchContext::GetFloatValue(const char* key)
{
    return Entry(key).AsFloat();
}

double DashboardLaunchContext::GetDoubleValue(const char* key)
{
    return Entry(key).AsDouble();
}

bool DashboardLaunchContext::GetBoolValue(const char* key)
{
    return Entry(key).AsBool();
}

const char* DashboardLaunchContext::GetStringValue(const char* key)
{
    // Points into the stored text, so setting the same key again leaves the earlier pointer
    // dangling.
    return Entry(key).AsString();
}

const DashboardLaunchContext::Callback& DashboardLaunchContext::GetDelegate(const char* key)
{
    static const Callback s_empty;
    if (key == nullptr)
        return s_empty;
    auto found = m_delegates.find(key);
    return found != m_delegates.end() ? found->second : s_empty;
}

void DashboardLaunchContext::SetValue(const char* key, int value)
{
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetValue(const char* key, unsigned int value)
{
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetValue(const char* key, float value)
{
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetValue(const char* key, double value)
{
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetValue(const char* key, bool value)
{
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetValue(const char* key, const char* value)
{
    // The temporary copies the text before the entry frees its old one, so a pointer from
    // GetStringValue for the same key may be passed in.
    Entry(key) = Value(value);
}

void DashboardLaunchContext::SetDelegate(const char* key, const Callback& callback)
{
    m_delegates[key != nullptr ? key : ""] = callback;
}

DashboardLaunchContext::Value::Type DashboardLaunchContext::GetValueType(const char* key) const
{
    auto found = m_values.find(key != nullptr ? key : "");
    return found != m_values.end() ? found->second.GetType() : Value::None;
}
} // namespace Plinth
