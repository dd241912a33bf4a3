/*
 * Creates the provider for the service manager and files its one social service with the backend,
 * provided that service initialises. Initialise marks the service as initialised only once it is
 * filed; the destructor takes it off the backend before freeing it, so the backend is not left
 * with a dangling pointer.
 */
#include "engine/services/providers/twitter/provider_twitter.h"

#include "engine/services/providers/twitter/twitter_social_service.h"
#include "engine/services/service_manager.h"

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Twitter(backend); }
    const char* GetProviderName() override { return Provider_Twitter::GetStaticProviderName(); }
};
} // namespace

Provider_Twitter::Provider_Twitter(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Twitter::~Provider_Twitter()
{
    if (m_social != nullptr)
        m_backend->RemoveService<ISocialService>(m_social.get());
    m_social.reset();
}

bool Provider_Twitter::Initialise()
{
    m_social = std::make_unique<TwitterSocialService>();
    if (!m_social->Initialise())
    {
        // With m_social back at null, the destructor has nothing to withdraw.
        m_social.reset();
        return true;
    }
    m_backend->AddService<ISocialService>(m_social.get());
    m_social->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Twitter()
{
    // Static, so the pointer handed over outlives this call.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
