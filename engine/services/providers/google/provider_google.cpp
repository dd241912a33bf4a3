/*
 * Builds one Google sign-in client from the provider's configuration and puts the authentication,
 * social and deep-link services in front of it. Registration gives the service manager a builder
 * that makes the provider, and its start then creates the client, the services and the URL opener.
 * The authentication and deep-link services hold a bare pointer to the client, so it is made
 * before them and freed after them. The same start may run more than once on one object, so it
 * first tears down what the last one left.
 */
#include "engine/services/providers/google/provider_google.h"

#include "engine/platform/device_properties.h"
#include "engine/platform/kits/signin/sign_in.h"
#include "engine/platform/platform_log.h"
#include "engine/services/provider_service_slot.h"
#include "engine/services/provider_settings.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/google_deep_link_service.h"
#include "engine/services/providers/google/google_services.h"
#include "engine/services/providers/google/google_sign_in_url_opener.h"
#include "engine/services/providers/google/google_social_service.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Google(backend); }
    const char* GetProviderName() override { return Provider_Google::GetStaticProviderName(); }
};


// A missing device, a missing property and an empty one all fall back to the identifier of the
// build.
std::string BundleIdentifier()
{
    DeviceProperties* device = DeviceProperties::m_instance;
    const char* name = device != nullptr ? device->GetProperty(DeviceProperties::PACKAGE_NAME) : nullptr;
    return name != nullptr && name[0] != '\0' ? name : GetBuildBundleIdentifier();
}
} // namespace

Provider_Google::Provider_Google(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Google::~Provider_Google()
{
    Stop();
}

void Provider_Google::Stop()
{
    // The kit's opener calls into the object freed below, so it is cleared first, and only if this
    // provider got as far as setting one.
    if (m_urlOpener)
        Kits::SignIn::SetApplicationUrlOpener(nullptr);
    m_urlOpener.reset();
    StopProviderService<IAuthenticationService>(m_backend, m_authentication);
    StopProviderService<ISocialService>(m_backend, m_social);
    StopProviderService<IDeepLinkService>(m_backend, m_deepLink);
    m_google.reset();
}

bool Provider_Google::Initialise()
{
    // The manager starts its providers again when one joins later: what the last start made goes
    // first, so no service is left filed with the manager over a client that has gone.
    Stop();
    const char* clientId = nullptr;
    // Returning here after the stop above means a restart without a client id leaves no client and
    // no services.
    const TiXmlElement* provider = ProviderConfigWithKey(GetStaticProviderName(), "googleClientId", "Google", &clientId);
    if (provider == nullptr)
        return false;
    GoogleEndpoints endpoints;
    // Each address is optional: an element that gives no value leaves the default that
    // GoogleEndpoints already holds.
    if (const char* api = ProviderElementValue(provider, "apiBaseUrl"))
        endpoints.apiBaseUrl = api;
    if (const char* accounts = ProviderElementValue(provider, "accountsBaseUrl"))
        endpoints.accountsBaseUrl = accounts;
    if (const char* share = ProviderElementValue(provider, "shareBaseUrl"))
        endpoints.shareBaseUrl = share;
    endpoints.bundleIdentifier = BundleIdentifier();

    m_google = std::make_unique<Google>(clientId, endpoints);
    m_authentication = std::make_unique<GoogleAuthenticationService>(m_google.get());
    StartProviderService<IAuthenticationService>(m_backend, m_authentication);
    m_social = std::make_unique<GoogleSocialService>();
    StartProviderService<ISocialService>(m_backend, m_social);
    m_deepLink = std::make_unique<GoogleDeepLinkService>(m_google.get());
    StartProviderService<IDeepLinkService>(m_backend, m_deepLink);
    // The consent page may stay inside the game, as the remote switch says.
    m_urlOpener = std::make_unique<GoogleSignInUrlOpener>(endpoints.accountsBaseUrl);
    // The lambda copies this bare pointer and owns nothing, so it is good only until Stop resets
    // the opener.
    GoogleSignInUrlOpener* opener = m_urlOpener.get();
    Kits::SignIn::SetApplicationUrlOpener([opener](const char* url) { return opener->OpenURL(url); });
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Google()
{
    // Static because the manager is handed its address, which has to stay good after this function
    // returns.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
