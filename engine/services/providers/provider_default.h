#pragma once

// The built-in provider, always the first: it offers the version service every game has.

#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"

#include <string>

namespace Plinth
{
class ServiceManagerBackend;

// Answers the remote configuration's "update" verdict; until a remote configuration arrives, up to
// date.
class DefaultVersionService : public IVersionService
{
public:
    const AsciiString& GetProviderName() const override;
    void Sync() override {}
    int GetVersionUpdate() const override;
    const char* GetStoreUrl() const override { return m_storeUrl.empty() ? nullptr : m_storeUrl.c_str(); }

private:
    std::string m_storeUrl;
};

class Provider_Default : public IProvider
{
public:
    explicit Provider_Default(ServiceManagerBackend* backend) : m_backend(backend) {}
    ~Provider_Default() override;

    static const char* GetStaticProviderName() { return "Provider_Default"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void OnUserCreated(User*) override {}
    void OnUserDestroyed(User*) override {}
    void Update() override {}

    DefaultVersionService* GetVersionService() const { return m_versionService; }

private:
    ServiceManagerBackend* m_backend;
    DefaultVersionService* m_versionService = nullptr;
};
} // namespace Plinth
