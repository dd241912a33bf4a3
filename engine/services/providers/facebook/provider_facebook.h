#pragma once

// The Facebook provider: the online service's sign-in with a Facebook account, a plain Facebook
// sign-in, the feed and requests dialogs and the links of Facebook requests, over one Facebook
// session client. Game code reaches its services under "Provider_Facebook".

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class ServiceManagerBackend;
class Facebook;
class FacebookAuthenticationService;
class FacebookLoginService;
class FacebookSocialService;
class FacebookDeepLinkService;

class Provider_Facebook : public IProvider
{
public:
    explicit Provider_Facebook(ServiceManagerBackend* backend);
    ~Provider_Facebook() override;

    static const char* GetStaticProviderName() { return "Provider_Facebook"; }

    // False without the provider's configuration or an app id in it: no service is added then.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    Facebook* GetFacebook() const { return m_facebook.get(); }
    FacebookAuthenticationService* GetAuthenticationService() const { return m_authentication.get(); }
    FacebookLoginService* GetLoginService() const { return m_login.get(); }
    FacebookSocialService* GetSocialService() const { return m_social.get(); }
    FacebookDeepLinkService* GetDeepLinkService() const { return m_deepLink.get(); }

private:
    // Takes down what a start made, the services first, then the client they use.
    void Stop();

    ServiceManagerBackend* m_backend;
    std::unique_ptr<Facebook> m_facebook;
    std::unique_ptr<FacebookSocialService> m_social;
    std::unique_ptr<FacebookDeepLinkService> m_deepLink;
    std::unique_ptr<FacebookAuthenticationService> m_authentication;
    std::unique_ptr<FacebookLoginService> m_login;
};

namespace ServiceProviders
{
void RegisterProvider_Facebook();
}
} // namespace Plinth
