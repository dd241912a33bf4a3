#pragma once

// The MoPub provider: one advertising service over the ads kit's banners, interstitials and
// native ads. Game code reaches it through the advertising aggregate.

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class MoPubAdvertisingService;
class ServiceManagerBackend;

class Provider_MoPub : public IProvider
{
public:
    explicit Provider_MoPub(ServiceManagerBackend* backend);
    ~Provider_MoPub() override;

    static const char* GetStaticProviderName() { return "Provider_MoPub"; }

    // False when the configuration has no advertising element.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void OnRemoteConfigChanged() override;
    void Update() override {}

    MoPubAdvertisingService* GetAdvertisingService() const { return m_service.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<MoPubAdvertisingService> m_service;
};

namespace ServiceProviders
{
void RegisterProvider_MoPub();
}
} // namespace Plinth
