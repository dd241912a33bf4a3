/*
 * Keeps the registry of service providers and of the services they publish. Providers are held
 * twice, by name and in the order they were added. Services are held under a text key that starts
 * with their provider's name, and also as members of one aggregate per interface, so lookups by
 * interface go through the aggregate. Services enter and leave through ServiceManagerBackend,
 * which edits the manager's containers directly and is handed to a provider when its builder
 * creates it. Initialise sets up the configuration and user store, InitialiseProviders starts what
 * has been added, Update then drives it step by step, and Reset tears everything down.
 */
#include "engine/services/service_manager.h"

#include "engine/platform/cloud_key_store.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_configuration.h"
#include "engine/services/user_store.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Plinth
{
ServiceManager* ServiceManager::GetInstance()
{
    // Never destroyed: providers and services may still be reached while statics go down.
    static ServiceManager* s_instance = new ServiceManager();
    return s_instance;
}

ServiceManager::ServiceManager() : m_backend(this) {}

void ServiceManager::Initialise(const char* configurationFolder, const char* version,
                                const FilterMap* filters)
{
    m_version = version != nullptr ? version : "";
    // A null folder counts as empty. "data" becomes "data/", "data/" stays as it is, and an empty
    // folder becomes "/"; testing empty() first also keeps back() from being called on an empty
    // string.
    std::string folder = configurationFolder != nullptr ? configurationFolder : "";
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // Cleared first: a cached remote configuration notifies the manager while the new one is built.
    delete m_configuration;
    m_configuration = nullptr;
    m_configuration = new ServiceConfiguration(folder.c_str(), filters);
    delete m_userStore;
    // Needs the new configuration, which decides whether the store is local only and where it
    // lives.
    m_userStore = new UserStore("UserStore/", m_configuration->GetUseLocalKeyStoreOnly(),
                                m_configuration->GetLocalUserStorePath().c_str());
    ServiceProviders::RegisterProvider_Default();
}

// Builds and adds the builder's provider unless a disableProvider element names it. A disabled
// provider is never constructed, because the check runs on the builder's name before Create.
// Without a configuration nothing is filtered.
void ServiceManager::RequestProvider(IProviderBuilder* builder)
{
    if (builder == nullptr)
        return;
    const char* name = builder->GetProviderName();
    if (m_configuration != nullptr)
    {
        if (const TiXmlElement* manager = m_configuration->GetManagerConfig())
        {
            for (const TiXmlElement* disable = manager->FirstChildElement("disableProvider");
                 disable != nullptr; disable = disable->NextSiblingElement("disableProvider"))
            {
                const char* disabled = disable->Attribute("provider");
                if (disabled != nullptr && name != nullptr && std::strcmp(disabled, name) == 0)
                {
                    PlatformLog(
                        (std::string("Service provider disabled by the configuration: ") + name).c_str());
                    return;
                }
            }
        }
    }
    AddProvider(builder->Create(&m_backend));
}

// Takes ownership: RemoveProvider later deletes the pointer. Adding the same object again changes
// nothing, while a different object under a known name replaces and destroys the old one and goes
// to the back of the order.
void ServiceManager::AddProvider(IProvider* provider)
{
    if (provider == nullptr)
        return;
    const AsciiString name(provider->GetProviderName());
    auto found = m_providers.find(name);
    if (found != m_providers.end())
    {
        if (found->second == provider)
            return;
        RemoveProvider(name._GetPtr());
    }
    m_providerOrder.push_back(provider);
    m_providers[name] = provider;
}

// Unregisters all services whose key starts with the provider's name, without deleting them.
// Service pointers are only compared here, never dereferenced, so the pass also works after the
// provider and its services are gone. Aggregates stay in place even when they end up empty.
void ServiceManager::WithdrawServicesOf(const AsciiString& providerName)
{
    AsciiString prefix(providerName);
    // The slash ends the name, so withdrawing "Alpha" matches "Alpha/..." but not "AlphaTwo/...".
    prefix.Append('/');
    for (auto entry = m_services.begin(); entry != m_services.end();)
    {
        if (!entry->first.BeginsWith(prefix._GetPtr(), prefix.GetLength()))
        {
            ++entry;
            continue;
        }
        IService* service = entry->second;
        for (IService* aggregate : m_aggregateOrder)
        {
            ServiceList& members = aggregate->GetServices();
            auto member = std::find(members.begin(), members.end(), service);
            if (member != members.end())
                members.erase(member);
        }
        // erase returns the next entry, which is why the loop header has no increment.
        entry = m_services.erase(entry);
    }
}

// The name is read again after the provider is deleted, so it must not point into memory that the
// provider owns. An unknown name still has its provider configuration forgotten.
void ServiceManager::RemoveProvider(const char* name)
{
    const AsciiString key(name);
    auto found = m_providers.find(key);
    if (found != m_providers.end())
    {
        IProvider* provider = found->second;
        // Relies on both provider containers holding the same objects, since erasing at end() is
        // undefined.
        m_providerOrder.erase(std::find(m_providerOrder.begin(), m_providerOrder.end(), provider));
        m_providers.erase(found);
        // A provider that leaves services behind would leave its aggregates pointing into freed memory.
        WithdrawServicesOf(key);
        delete provider;
        // Whatever its destructor registered on its way out goes too.
        WithdrawServicesOf(key);
    }
    if (m_configuration != nullptr)
        m_configuration->ForgetProviderConfig(name);
}

bool ServiceManager::IsProviderRegistered(const char* name) const
{
    return m_providers.find(AsciiString(name)) != m_providers.end();
}

IProvider* ServiceManager::FindProvider(const char* name) const
{
    auto found = m_providers.find(AsciiString(name));
    return found != m_providers.end() ? found->second : nullptr;
}

// Runs in two passes, so no PostInit is called until the providers have had their Initialise and
// the user store is up. A provider that fails to start stays registered but is skipped by the
// later passes.
void ServiceManager::InitialiseProviders()
{
    // By index: a provider's Initialise may add another provider behind it.
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
    {
        IProvider* provider = m_providerOrder[i];
        provider->SetInitialised(provider->Initialise());
        PlatformLog((std::string("Services: provider ") + provider->GetProviderName() +
                     (provider->IsInitialised() ? " started" : " failed to start"))
                        .c_str());
    }
    if (m_userStore != nullptr)
        m_userStore->Initialise();
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
    {
        if (m_providerOrder[i]->IsInitialised())
            m_providerOrder[i]->PostInit();
    }
    for (auto& entry : m_services)
    {
        if (entry.second->IsInitialised())
            entry.second->PostInit();
    }
}

void ServiceManager::Update(float step)
{
    m_step = step;
    // Nothing is driven until Initialise has created both objects.
    if (m_configuration == nullptr || m_userStore == nullptr)
        return;
    m_configuration->Update();
    CloudKeyStore::GetInstance()->Update();
    m_userStore->Update();
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
    {
        if (m_providerOrder[i]->IsInitialised())
            m_providerOrder[i]->Update();
    }
    // Services are not updated directly, only through their aggregates, and after the providers
    // have had their turn for this step.
    for (size_t i = 0; i < m_aggregateOrder.size(); ++i)
        m_aggregateOrder[i]->Update();
    m_step = -1.0f;
}

void ServiceManager::OnRemoteConfigChanged()
{
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
    {
        if (m_providerOrder[i]->IsInitialised())
            m_providerOrder[i]->OnRemoteConfigChanged();
    }
}

// Unlike Update, this also reaches providers that are not initialised, as does OnUserDestroyed.
void ServiceManager::OnUserCreated(User* user)
{
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
        m_providerOrder[i]->OnUserCreated(user);
}

void ServiceManager::OnUserDestroyed(User* user)
{
    for (size_t i = 0; i < m_providerOrder.size(); ++i)
        m_providerOrder[i]->OnUserDestroyed(user);
}

// The default user is the one in slot 0; the result is null when there is no store or it has no
// slots.
User* ServiceManager::GetDefaultUser()
{
    UserStore* store = GetInstance()->m_userStore;
    if (store == nullptr || store->GetUserSlotCount() < 1)
        return nullptr;
    return store->GetUserSlotHandle(0)->GetUser();
}

IService* ServiceManager::FindAggregate(const AsciiString& interfaceName) const
{
    auto found = m_aggregates.find(interfaceName);
    return found != m_aggregates.end() ? found->second : nullptr;
}

// A null provider name selects the first member still registered for the interface. Otherwise the
// lengths must match before the bytes are compared, so "Alpha" does not find "AlphaTwo".
IService* ServiceManager::FindService(const AsciiString& interfaceName, const char* providerName) const
{
    IService* aggregate = FindAggregate(interfaceName);
    if (aggregate == nullptr)
        return nullptr;
    const ServiceList& members = aggregate->GetServices();
    if (providerName == nullptr)
        return members.empty() ? nullptr : members.front();
    const size_t length = std::strlen(providerName);
    for (IService* member : members)
    {
        const AsciiString& name = member->GetProviderName();
        if (name.GetLength() == length && std::memcmp(name._GetPtr(), providerName, length) == 0)
            return member;
    }
    return nullptr;
}

// The index is a position in the aggregate's member list, so it can shift when an earlier service
// is removed. Negative or too large values give null.
IService* ServiceManager::FindServiceAt(const AsciiString& interfaceName, int index) const
{
    IService* aggregate = FindAggregate(interfaceName);
    if (aggregate == nullptr || index < 0)
        return nullptr;
    const ServiceList& members = aggregate->GetServices();
    return static_cast<size_t>(index) < members.size() ? members[index] : nullptr;
}

IService* ServiceManager::FindRegisteredService(const AsciiString& key) const
{
    auto found = m_services.find(key);
    return found != m_services.end() ? found->second : nullptr;
}

// Provider "Alpha" with interface "IStore" gives "Alpha/IStore", and a custom name "eu" makes it
// "Alpha/IStore/eu". The provider must come first because WithdrawServicesOf matches on that
// prefix.
AsciiString ServiceManager::MakeRegistrationKey(const AsciiString& providerName,
                                                const AsciiString& interfaceName,
                                                const AsciiString& customName)
{
    AsciiString key(providerName);
    key.Append('/');
    key.Append(interfaceName);
    if (!customName.IsEmpty())
    {
        key.Append('/');
        key.Append(customName);
    }
    return key;
}

void ServiceManager::Reset()
{
    // By registry key: a provider's own name is not asked again on its way out.
    std::vector<AsciiString> names;
    // Names are gathered first because RemoveProvider erases from m_providers, which would
    // invalidate an iterator walking it.
    for (const auto& entry : m_providers)
        names.push_back(entry.first);
    for (const AsciiString& name : names)
        RemoveProvider(name._GetPtr());
    m_providerOrder.clear();
    // Aggregates can go only after the providers, since removing a provider still edits their
    // member lists. The configuration outlives the providers for a similar reason: RemoveProvider
    // calls into it.
    for (IService* aggregate : m_aggregateOrder)
        delete aggregate;
    m_aggregateOrder.clear();
    m_aggregates.clear();
    m_services.clear();
    delete m_userStore;
    m_userStore = nullptr;
    delete m_configuration;
    m_configuration = nullptr;
    m_version.clear();
    m_step = -1.0f;
    m_storageMount = 0;
}

// Registers a service in its interface's aggregate and in the keyed map, creating the aggregate on
// first use. One object may be registered under several interfaces, as each gives a different key.
void ServiceManagerBackend::AddService(IService* service, const AsciiString& interfaceName,
                                       IService* (*createAggregate)())
{
    if (service == nullptr)
        return;
    ServiceManager& manager = *m_manager;
    IService* aggregate = manager.FindAggregate(interfaceName);
    if (aggregate == nullptr)
    {
        aggregate = createAggregate();
        manager.m_aggregates[interfaceName] = aggregate;
        // Rebuilt from the map, so aggregates are updated in the map's iteration order, not in the
        // order they were created.
        manager.m_aggregateOrder.clear();
        for (auto& entry : manager.m_aggregates)
            manager.m_aggregateOrder.push_back(entry.second);
    }
    ServiceList& members = aggregate->GetServices();
    if (std::find(members.begin(), members.end(), service) != members.end())
        return;
    AsciiString key = ServiceManager::MakeRegistrationKey(service->GetProviderName(), interfaceName,
                                                          service->GetCustomName());
    // The first service under a key wins. Leaving before either container is touched keeps a
    // refused service out of both.
    if (manager.m_services.find(key) != manager.m_services.end())
        return;
    members.push_back(service);
    manager.m_services.emplace(std::move(key), service);
}

// Undoes AddService without deleting the service or its aggregate. The key is built again from the
// service, so the service must still be alive and report the same provider and custom names as
// when it was added.
void ServiceManagerBackend::RemoveService(IService* service, const AsciiString& interfaceName)
{
    ServiceManager& manager = *m_manager;
    IService* aggregate = manager.FindAggregate(interfaceName);
    if (aggregate == nullptr || service == nullptr)
        return;
    ServiceList& members = aggregate->GetServices();
    auto member = std::find(members.begin(), members.end(), service);
    if (member != members.end())
        members.erase(member);
    // Only this service's own entry goes: a second service dropped under the same key must not take
    // the first one's registration with it.
    auto entry = manager.m_services.find(ServiceManager::MakeRegistrationKey(
        service->GetProviderName(), interfaceName, service->GetCustomName()));
    if (entry != manager.m_services.end() && entry->second == service)
        manager.m_services.erase(entry);
}
} // namespace Plinth
