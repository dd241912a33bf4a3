/*
 * Starts from an empty value and owns one reference to the current tree; ApplyStaticData swaps in
 * a fresh copy before it notifies the listeners, so a listener that calls GetSettings from its
 * callback already gets the new tree, with a reference of its own.
 */
#include "online/client/settings_system.h"

namespace Aerie
{

SettingsSystem::SettingsSystem(Client* client)
    : m_client(client)
{
    JsonValue* empty = new JsonValue();
    empty->AddRef();
    m_settings = empty;
}

SettingsSystem::~SettingsSystem()
{
    if (m_settings != nullptr)
        m_settings->Release();
    m_settings = nullptr;
}

void SettingsSystem::AddListener(ISettingsListener* listener)
{
    m_listeners.Add(listener);
}

void SettingsSystem::RemoveListener(ISettingsListener* listener)
{
    m_listeners.Remove(listener);
}

IValue* SettingsSystem::GetSettings()
{
    if (m_settings != nullptr)
        m_settings->AddRef();
    return m_settings;
}

void SettingsSystem::ApplyStaticData(IValue& data)
{
    IValue* copy = data.CreateCopy();
    if (copy != nullptr)
    {
        // The old tree is released after the swap, so m_settings never points at a released one.
        IValue* old = m_settings;
        m_settings = copy;
        if (old != nullptr)
            old->Release();
    }
    m_listeners.Notify([this](ISettingsListener& listener) { listener.OnSettingsChanged(this); });
}

} // namespace Aerie
