#pragma once

// The provider of the ad-mediation service: it makes the one AdMediationService, adds it under
// "IAdMediationService" once its Initialise passes and takes it away when it goes.

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class AdMediationService;
class ServiceManagerBackend;

class Provider_AdMediation : public IProvider
{
public:
    explicit Provider_AdMediation(ServiceManagerBackend* backend);
    ~Provider_AdMediation() override;

    static const char* GetStaticProviderName() { return "Provider_AdMediation"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    AdMediationService* GetService() const { return m_service.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<AdMediationService> m_service;
    bool m_added = false;
};

namespace ServiceProviders
{
void RegisterProvider_AdMediation();
} // namespace ServiceProviders
} // namespace Plinth
