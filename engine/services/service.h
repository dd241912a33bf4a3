#pragma once

// The bases every provider, service and aggregate of the service framework shares.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class IService;
class ServiceManagerBackend;
class User;

// Named callbacks a provider publishes for others to find; nothing reads them back here.
class ProviderServiceDelegate
{
public:
    virtual ~ProviderServiceDelegate() {}

    void SetDelegateCallback(const AsciiString& name, const Delegate0<void>& callback)
    {
        m_delegateCallbacks[name] = callback;
    }
    void RemoveDelegateCallback(const AsciiString& name) { m_delegateCallbacks.erase(name); }

private:
    std::map<AsciiString, Delegate0<void>> m_delegateCallbacks;
};

// One integration (the online service, an ad network, the platform store). It makes its services
// in Initialise and files them through the backend it was created with.
class IProvider : public ProviderServiceDelegate
{
public:
    virtual bool Initialise() = 0;
    virtual void PostInit() {}
    virtual const char* GetProviderName() = 0;
    virtual void OnUserCreated(User* user) { (void)user; }
    virtual void OnUserDestroyed(User* user) { (void)user; }
    virtual void OnRemoteConfigChanged() {}
    virtual void Update() = 0;
    // Slots kept for their place in the layout; nothing calls them.
    virtual void Reserved1() {}
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    virtual void OnInitialised() {}
    virtual void OnUninitialised() {}
    virtual void SetInitialised(bool initialised)
    {
        if (initialised == m_initialised)
            return;
        m_initialised = initialised;
        if (initialised)
            OnInitialised();
        else
            OnUninitialised();
    }
    virtual bool IsInitialised() { return m_initialised; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool IsEnabled() { return m_initialised && m_enabled; }

private:
    bool m_initialised = false;
    bool m_enabled = true;
};

// The static factory of one provider; the disable list is matched against its name.
class IProviderBuilder
{
public:
    virtual ~IProviderBuilder() {}
    virtual IProvider* Create(ServiceManagerBackend* backend) = 0;
    virtual const char* GetProviderName() = 0;
};

using ServiceList = std::vector<IService*>;

// A service of one interface, and the base of every aggregate. The interface's own operations
// follow these.
class IService : public ProviderServiceDelegate
{
public:
    // False when the service's configuration element says enabled="false" (any case).
    virtual bool Initialise();
    virtual void PostInit() {}
    virtual void Update() {}
    virtual const AsciiString& GetProviderName() const = 0;
    virtual const AsciiString& GetCustomName() const;
    virtual const AsciiString& ServiceName() const = 0;
    virtual void OnInitialised() {}
    virtual void OnUninitialised() {}
    virtual void SetInitialised(bool initialised)
    {
        if (initialised == m_initialised)
            return;
        m_initialised = initialised;
        if (initialised)
            OnInitialised();
        else
            OnUninitialised();
    }
    virtual bool IsInitialised() const { return m_initialised; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool IsEnabled() const { return m_initialised && m_enabled; }
    virtual int GetServiceCount() const { return 0; }
    virtual IService* GetServiceAt(int index) const
    {
        (void)index;
        return nullptr;
    }
    virtual ServiceList& GetServices();
    virtual const AsciiString& GetLogData() const;

private:
    bool m_initialised = false;
    bool m_enabled = true;
};

// The error handed to a completion delegate of an asynchronous service call.
class ServiceError
{
public:
    ServiceError(int code, const char* description)
        : m_code(code), m_description(description ? description : "")
    {
    }
    virtual ~ServiceError() {}
    virtual int GetCode() const { return m_code; }
    virtual const char* GetDescription() const { return m_description.c_str(); }

    // "<code>: <description>", in one buffer per thread that the next call overwrites.
    const char* ToString() const;

private:
    int m_code;
    std::string m_description;
};
} // namespace Plinth
