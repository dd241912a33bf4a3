#include "engine/services/providers/facebook/provider_facebook.h"

#include "engine/platform/kits/social/social_sandbox.h"
#include "engine/platform/platform_log.h"
#include "engine/services/providers/facebook/facebook.h"
#include "engine/services/providers/facebook/facebook_deep_link_service.h"
#include "engine/services/providers/facebook/facebook_services.h"
#include "engine/services/providers/facebook/facebook_social_service.h"
#include "engine/services/service_configuration.h"
#include "engine/services/provider_service_slot.h"
#include "engine/services/provider_settings.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Facebook(backend); }
    const char* GetProviderName() override { return Provider_Facebook::GetStaticProviderName(); }
};

} // namespace

Provider_Facebook::Provider_Facebook(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Facebook::~Provider_Facebook()
{
    Stop();
}

void Provider_Facebook::Stop()
{
    StopProviderService<ISocialService>(m_backend, m_social);
    StopProviderService<IDeepLinkService>(m_backend, m_deepLink);
    StopProviderService<IAuthenticationService>(m_backend, m_authentication);
    StopProviderService<ILoginService>(m_backend, m_login);
    m_facebook.reset();
}

bool Provider_Facebook::Initialise()
{
    // The manager starts its providers again when one joins later: what the last start made goes
    // first, so no service outlives the client it was made over.
    Stop();
    const char* appId = nullptr;
    const TiXmlElement* provider = ProviderConfigWithKey(GetStaticProviderName(), "facebookAppId", "Facebook", &appId);
    if (provider == nullptr)
        return false;
    Kits::Social::SocialSandbox& kit = Kits::Social::SocialSandbox::Get();
    if (const char* graph = ProviderElementValue(provider, "graphBaseUrl"))
        kit.SetGraphBaseUrl(graph);
    if (const char* dialogs = ProviderElementValue(provider, "dialogBaseUrl"))
        kit.SetDialogBaseUrl(dialogs);

    m_facebook = std::make_unique<Facebook>(appId);
    m_authentication = std::make_unique<FacebookAuthenticationService>(m_facebook.get());
    StartProviderService<IAuthenticationService>(m_backend, m_authentication);
    m_social = std::make_unique<FacebookSocialService>();
    StartProviderService<ISocialService>(m_backend, m_social);
    m_deepLink = std::make_unique<FacebookDeepLinkService>(m_facebook.get());
    StartProviderService<IDeepLinkService>(m_backend, m_deepLink);
    m_login = std::make_unique<FacebookLoginService>(m_facebook.get());
    StartProviderService<ILoginService>(m_backend, m_login);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Facebook()
{
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
