#pragma once

// The Google provider: the online service's sign-in with a Google account and the deep links that
// come through Google, over one Google sign-in client. Game code reaches its services under
// "Provider_Google".

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class ServiceManagerBackend;
class Google;
class GoogleAuthenticationService;
class GoogleDeepLinkService;
class GoogleSignInUrlOpener;
class GoogleSocialService;

class Provider_Google : public IProvider
{
public:
    explicit Provider_Google(ServiceManagerBackend* backend);
    ~Provider_Google() override;

    static const char* GetStaticProviderName() { return "Provider_Google"; }

    // False without the provider's configuration or a client id in it: no service is added then.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    Google* GetGoogle() const { return m_google.get(); }
    GoogleAuthenticationService* GetAuthenticationService() const { return m_authentication.get(); }
    GoogleDeepLinkService* GetDeepLinkService() const { return m_deepLink.get(); }
    GoogleSocialService* GetSocialService() const { return m_social.get(); }
    GoogleSignInUrlOpener* GetUrlOpener() const { return m_urlOpener.get(); }

private:
    // Takes down what a start made, the services first, then the client they use.
    void Stop();

    ServiceManagerBackend* m_backend;
    std::unique_ptr<GoogleAuthenticationService> m_authentication;
    std::unique_ptr<GoogleSocialService> m_social;
    std::unique_ptr<GoogleDeepLinkService> m_deepLink;
    std::unique_ptr<GoogleSignInUrlOpener> m_urlOpener;
    std::unique_ptr<Google> m_google;
};

namespace ServiceProviders
{
void RegisterProvider_Google();
}
} // namespace Plinth
