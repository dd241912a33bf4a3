#pragma once

// The registry of the service framework: providers by name, one aggregate per interface and every
// service under its registration key (provider "/" interface, then "/" custom name when it has
// one). One process-wide object, main thread only.

#include "engine/core/ascii_string.h"
#include "engine/services/service.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class ServiceConfiguration;
class ServiceManager;
class UserStore;

// The providers' side: how they file and withdraw their services.
class ServiceManagerBackend
{
public:
    explicit ServiceManagerBackend(ServiceManager* manager) : m_manager(manager) {}

    // T is the interface, its aggregate interface or a concrete service class.
    template <typename T>
    void AddService(T* service);
    template <typename T>
    void RemoveService(T* service);

    ServiceManager* GetManager() const { return m_manager; }

private:
    void AddService(IService* service, const AsciiString& interfaceName, IService* (*createAggregate)());
    void RemoveService(IService* service, const AsciiString& interfaceName);

    ServiceManager* m_manager;
};

class ServiceManager
{
public:
    using FilterMap = std::map<AsciiString, AsciiString>;

    static ServiceManager* GetInstance();

    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    void Initialise(const char* configurationFolder, const char* version, const FilterMap* filters);
    void RequestProvider(IProviderBuilder* builder);
    void AddProvider(IProvider* provider);
    void RemoveProvider(const char* name);
    bool IsProviderRegistered(const char* name) const;
    template <typename T>
    T* GetProvider() const
    {
        return static_cast<T*>(FindProvider(T::GetStaticProviderName()));
    }
    IProvider* FindProvider(const char* name) const;

    void InitialiseProviders();
    void Update(float step);
    void OnRemoteConfigChanged();
    void OnUserCreated(User* user);
    void OnUserDestroyed(User* user);

    static User* GetDefaultUser();
    float GetDeltaTime() const { return m_step; }

    template <typename T>
    typename T::BaseAggregateType* GetServiceAggregate() const
    {
        return static_cast<typename T::BaseAggregateType*>(
            FindAggregate(T::BaseAggregateType::GetServiceName()));
    }
    // With a null name the first member; otherwise the first whose provider name is the name, case
    // included.
    template <typename T>
    typename T::ServiceType* GetService(const char* providerName) const
    {
        return static_cast<typename T::ServiceType*>(
            FindService(T::BaseAggregateType::GetServiceName(), providerName));
    }
    template <typename T>
    typename T::ServiceType* GetService(int index) const
    {
        return static_cast<typename T::ServiceType*>(
            FindServiceAt(T::BaseAggregateType::GetServiceName(), index));
    }

    IService* FindAggregate(const AsciiString& interfaceName) const;
    IService* FindService(const AsciiString& interfaceName, const char* providerName) const;
    IService* FindServiceAt(const AsciiString& interfaceName, int index) const;
    // The service filed under a registration key, or null.
    IService* FindRegisteredService(const AsciiString& key) const;
    static AsciiString MakeRegistrationKey(const AsciiString& providerName, const AsciiString& interfaceName,
                                           const AsciiString& customName);

    ServiceConfiguration* GetConfiguration() const { return m_configuration; }
    UserStore* GetUserStore() const { return m_userStore; }
    const std::string& GetVersion() const { return m_version; }
    const std::vector<IProvider*>& GetProviders() const { return m_providerOrder; }
    // The aggregates in registry order.
    const std::vector<IService*>& GetAggregates() const { return m_aggregateOrder; }

    unsigned int GetStorageMount() const { return m_storageMount; }
    void SetStorageMount(unsigned int mount) { m_storageMount = mount; }

    // Takes everything down and starts empty again: for tests and tools that run the framework
    // more than once in one process. The program never calls it.
    void Reset();

private:
    friend class ServiceManagerBackend;

    ServiceManager();
    ~ServiceManager() = default;

    // Withdraws what a departing provider left registered, so nothing keeps its pointers.
    void WithdrawServicesOf(const AsciiString& providerName);

    ServiceManagerBackend m_backend;
    std::map<AsciiString, IProvider*> m_providers;
    std::vector<IProvider*> m_providerOrder;
    std::map<AsciiString, IService*> m_aggregates;
    std::map<AsciiString, IService*> m_services;
    // The aggregates in registry order, kept beside the map so the frame walks a plain array.
    std::vector<IService*> m_aggregateOrder;
    ServiceConfiguration* m_configuration = nullptr;
    UserStore* m_userStore = nullptr;
    std::string m_version;
    float m_step = -1.0f;
    unsigned int m_storageMount = 0;
};

template <typename T>
void ServiceManagerBackend::AddService(T* service)
{
    using Aggregate = typename T::BaseAggregateType;
    AddService(static_cast<IService*>(service), Aggregate::GetServiceName(), &Aggregate::CreateAggregate);
}

template <typename T>
void ServiceManagerBackend::RemoveService(T* service)
{
    RemoveService(static_cast<IService*>(service), T::BaseAggregateType::GetServiceName());
}

namespace ServiceProviders
{
void RegisterProvider_Default();
}
} // namespace Plinth
