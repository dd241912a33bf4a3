#pragma once

// The game's own settings as the service publishes them in its static data ("Settings"): the
// client keeps a private copy of the latest set and tells its listeners when it changes.

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class Client;
class SettingsSystem;

class ISettingsListener : public RefCounted
{
public:
    virtual void OnSettingsChanged(SettingsSystem* system) = 0;
};

class SettingsSystem : public RefCounted
{
public:
    explicit SettingsSystem(Client* client);
    ~SettingsSystem() override;
    SettingsSystem(const SettingsSystem&) = delete;
    SettingsSystem& operator=(const SettingsSystem&) = delete;

    // Each listener is held with one reference while it is in the set.
    virtual void AddListener(ISettingsListener* listener);
    virtual void RemoveListener(ISettingsListener* listener);
    virtual void SetHostData(void* value) { m_hostData = value; }
    virtual void* GetHostData() const { return m_hostData; }
    virtual void Update() {}
    // The settings with a reference for the caller; null when there are none.
    virtual IValue* GetSettings();
    virtual void Initialise() {}
    Client* GetClient() const { return m_client; }

    // A deep copy of data replaces the settings, so later changes to the static data's tree never
    // reach them; then every listener is told once.
    void ApplyStaticData(IValue& data);

private:
    ListenerSet<ISettingsListener> m_listeners;
    void* m_hostData = nullptr;
    Client* m_client;
    IValue* m_settings = nullptr; // one reference held
};

} // namespace Aerie
