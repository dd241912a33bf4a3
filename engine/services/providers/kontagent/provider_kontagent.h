#pragma once

// The provider of the Kontagent analytics service: it makes the one service from
// "Provider_Kontagent.xml" and files it under IAnalyticsService.

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class AnalyticsService_Kontagent;
class ServiceManagerBackend;

class Provider_Kontagent : public IProvider
{
public:
    explicit Provider_Kontagent(ServiceManagerBackend* backend);
    ~Provider_Kontagent() override;

    static const char* GetStaticProviderName() { return "Provider_Kontagent"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    AnalyticsService_Kontagent* GetService() const { return m_service.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<AnalyticsService_Kontagent> m_service;
};

namespace ServiceProviders
{
void RegisterProvider_Kontagent();
} // namespace ServiceProviders
} // namespace Plinth
