#pragma once

// The Twitter provider: one social service that posts through the tweet sheet. Game code reaches
// it as the social service of "Provider_Twitter".

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class ServiceManagerBackend;
class TwitterSocialService;

class Provider_Twitter : public IProvider
{
public:
    explicit Provider_Twitter(ServiceManagerBackend* backend);
    ~Provider_Twitter() override;

    static const char* GetStaticProviderName() { return "Provider_Twitter"; }

    // True even when the configuration keeps the service out.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    TwitterSocialService* GetSocialService() const { return m_social.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<TwitterSocialService> m_social;
};

namespace ServiceProviders
{
void RegisterProvider_Twitter();
}
} // namespace Plinth
