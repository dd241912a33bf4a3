#pragma once

// Test support for the service framework's tests: a fixture that gives each test a fresh service
// manager over temporary content and documents folders, and providers and services that record
// every call into one trace.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/platform/key_store.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_trace;
    return s_trace;
}

inline void Record(const std::string& line)
{
    Trace().push_back(line);
}

// The common half of a recording service of any interface.
template <typename Interface>
class Recorded : public Interface
{
public:
    Recorded(const char* provider, const char* custom = "") : m_provider(provider), m_custom(custom) {}
    const AsciiString& GetProviderName() const override { return m_provider; }
    const AsciiString& GetCustomName() const override { return m_custom; }
    void PostInit() override { Record("postinit " + Key()); }
    void Update() override { Record("update " + Key()); }
    std::string Key() const
    {
        return ServiceManager::MakeRegistrationKey(m_provider, Interface::GetServiceName(), m_custom)
            ._GetPtr();
    }

private:
    AsciiString m_provider;
    AsciiString m_custom;
};

class RecordingVersionService : public Recorded<IVersionService>
{
public:
    using Recorded::Recorded;
    void Sync() override { Record("sync " + Key()); }
    int GetVersionUpdate() const override { return m_status; }
    const char* GetStoreUrl() const override { return m_url; }
    int m_status = 4;
    const char* m_url = nullptr;
};

class RecordingLeaderboardService : public Recorded<ILeaderboardService>
{
public:
    using Recorded::Recorded;
    void SetLeaderboardScore(const User*, const char* board, long long score,
                             const Delegate1<void, LeaderboardErrorType>& completion) override
    {
        Record("score " + Key() + " " + board + " " + std::to_string(score));
        completion(LeaderboardError_None);
    }
    ILeaderboard* GetLeaderboard(const char*) const override { return nullptr; }
};

// Registers the services it is given under their interfaces in Initialise, and records each call.
class RecordingProvider : public IProvider
{
public:
    RecordingProvider(ServiceManagerBackend* backend, const char* name, bool initialises = true)
        : m_backend(backend), m_name(name), m_initialises(initialises)
    {
    }
    ~RecordingProvider() override
    {
        Record("destroy " + m_name);
        for (IService* service : m_owned)
            delete service;
    }

    bool Initialise() override
    {
        Record("init " + m_name);
        if (!m_initialises)
            return false;
        for (auto& registration : m_registrations)
            registration();
        return true;
    }
    void PostInit() override { Record("postinit " + m_name); }
    const char* GetProviderName() override { return m_name.c_str(); }
    void OnUserCreated(User* user) override { Record("user " + m_name + " " + user->GetDisplayName()); }
    void OnUserDestroyed(User* user) override { Record("gone " + m_name + " " + user->GetDisplayName()); }
    void OnRemoteConfigChanged() override { Record("remote " + m_name); }
    void Update() override
    {
        Record("update " + m_name + " step " + std::to_string(ServiceManager::GetInstance()->GetDeltaTime()));
    }

    // The provider owns the service and registers it, initialised, under T's interface.
    template <typename T>
    T* Offer(T* service)
    {
        m_owned.push_back(service);
        m_registrations.push_back(
            [this, service]()
            {
                m_backend->AddService(service);
                service->SetInitialised(true);
            });
        return service;
    }

private:
    ServiceManagerBackend* m_backend;
    std::string m_name;
    bool m_initialises;
    std::vector<IService*> m_owned;
    std::vector<std::function<void()>> m_registrations;
};

// A service offered through the running service manager by a provider of its own, for as long as
// the object lives; the provider owns the service.
template <typename Service>
class OfferedService
{
public:
    OfferedService(const char* provider, Service* offered) : m_name(provider)
    {
        auto* holder = new RecordingProvider(&m_backend, provider);
        service = holder->Offer(offered);
        ServiceManager::GetInstance()->AddProvider(holder);
        ServiceManager::GetInstance()->InitialiseProviders();
    }
    ~OfferedService() { ServiceManager::GetInstance()->RemoveProvider(m_name.c_str()); }
    OfferedService(const OfferedService&) = delete;
    OfferedService& operator=(const OfferedService&) = delete;

    Service* service = nullptr;

private:
    std::string m_name;
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
};

// A fresh service manager per test, over a content folder mounted as the bundle and a documents
// folder mounted as "save".
// A member user's component whose merge completes at once with the result the test chooses.
struct Merger : UserComponent
{
    void MergeUser(User*, const Delegate2<void, bool, const char*>& done) override { done(succeed, "message"); }
    bool succeed = true;
};

class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServiceManager::GetInstance()->Reset();
        // No test reaches a resolver by accident; the route tests point theirs at their own peers.
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        Trace().clear();
        KeyStoreHost::SetDocumentsFolder(m_documents.Path().c_str());
        KeyStoreHost::SetCloudSwitchPresent(false);
        FileManager::GetInstance()->ClearSystems();
        auto* content = new FileSystem_Direct();
        content->Initialise(m_content.Path().c_str(), true);
        FileManager::GetInstance()->AddSystem(content, StringHash("bundle", 6), 5);
        auto* save = new FileSystem_Direct();
        save->Initialise(m_documents.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(save, StringHash("save", 4), 2);
    }
    void TearDown() override
    {
        ServiceManager::GetInstance()->Reset();
        ServiceConfiguration::SetResolverFactory(nullptr);
        FileManager::GetInstance()->ClearSystems();
        KeyStoreHost::SetDocumentsFolder(nullptr);
    }

    // A file of the content folder.
    void Write(const std::string& relative, const std::string& text)
    {
        WriteFile(m_content.Path() / relative, text);
    }

    ServiceManager& Manager() { return *ServiceManager::GetInstance(); }
    ServiceManagerBackend& Backend() { return m_backendHolder; }

    void Start(const ServiceManager::FilterMap& filters = {})
    {
        Manager().Initialise("xml/Services/", "1.0", &filters);
    }

    // Wraps an already made provider in a builder for RequestProvider.
    struct FixedBuilder : IProviderBuilder
    {
        explicit FixedBuilder(IProvider* provider, const char* name) : m_provider(provider), m_name(name) {}
        IProvider* Create(ServiceManagerBackend*) override { return m_provider; }
        const char* GetProviderName() override { return m_name; }
        IProvider* m_provider;
        const char* m_name;
    };

    TempFolder m_content{"services-content"};
    TempFolder m_documents{"services-documents"};
    ServiceManagerBackend m_backendHolder{ServiceManager::GetInstance()};
};
} // namespace Testing
} // namespace Plinth
