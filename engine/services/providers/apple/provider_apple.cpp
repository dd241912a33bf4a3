/*
 * Builds the platform's services, initialises them and files them with the backend under their
 * interfaces. Purchases, location and web views are required: if one of them fails, the provider
 * fails before any service has been added. The share sheet and the application store are optional
 * and are dropped when they fail. The provider owns the services while the backend is given raw
 * pointers, so a flag per service records what the destructor has to take back.
 */
#include "engine/services/providers/apple/provider_apple.h"

#include "engine/core/os_string.h"
#include "engine/services/providers/apple/apple_app_store_service.h"
#include "engine/services/providers/apple/apple_location_service.h"
#include "engine/services/providers/apple/apple_purchase_service.h"
#include "engine/services/providers/apple/apple_share_service.h"
#include "engine/services/providers/apple/apple_web_view_service.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
// A "disabled" child of the purchase service's element whose value is "true" (in any case).
bool PurchasesSwitchedOff()
{
    // A missing configuration, element, child or attribute leaves each later pointer null and ends
    // in false, so purchases stay on by default; so does a value such as "yes".
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr ? configuration->GetServiceConfig(Provider_Apple::GetStaticProviderName(),
                                                                   IPurchaseService::GetServiceName()._GetPtr())
                                 : nullptr;
    const TiXmlElement* disabled = element != nullptr ? element->FirstChildElement("disabled") : nullptr;
    const char* value = disabled != nullptr ? disabled->Attribute("value") : nullptr;
    return value != nullptr && OS_stricmp(value, "true") == 0;
}

class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Apple(backend); }
    const char* GetProviderName() override { return Provider_Apple::GetStaticProviderName(); }
};
} // namespace

Provider_Apple::Provider_Apple(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Apple::~Provider_Apple()
{
    // A service can exist without having been added, when Initialise returned early, so the flag
    // decides and not the pointer. Each is removed before its reset, while the pointer given to
    // the backend is still valid.
    if (m_purchaseAdded)
        m_backend->RemoveService<IPurchaseService>(m_purchase.get());
    m_purchase.reset();
    if (m_locationAdded)
        m_backend->RemoveService<ILocationService>(m_location.get());
    m_location.reset();
    if (m_webViewAdded)
        m_backend->RemoveService<IWebViewService>(m_webView.get());
    m_webView.reset();
    if (m_shareAdded)
        m_backend->RemoveService<IShareService>(m_share.get());
    m_share.reset();
    if (m_appStoreAdded)
        m_backend->RemoveService<IAppStoreService>(m_appStore.get());
    m_appStore.reset();
}

bool Provider_Apple::Initialise()
{
    if (!PurchasesSwitchedOff())
    {
        m_purchase = std::make_unique<ApplePurchaseService>();
        if (!m_purchase->Initialise())
            return false;
    }
    m_location = std::make_unique<AppleLocationService>();
    if (!m_location->Initialise())
        return false;
    m_webView = std::make_unique<AppleWebViewService>();
    if (!m_webView->Initialise())
        return false;
    // From here on the required services have all succeeded, so adding to the backend can begin.
    m_share = std::make_unique<AppleShareService>();
    if (m_share->Initialise())
    {
        m_backend->AddService<IShareService>(m_share.get());
        m_shareAdded = true;
        m_share->SetInitialised(true);
    }
    else
    {
        m_share.reset();
    }
    m_appStore = std::make_unique<AppleAppStoreService>();
    if (m_appStore->Initialise())
    {
        m_backend->AddService<IAppStoreService>(m_appStore.get());
        m_appStoreAdded = true;
        m_appStore->SetInitialised(true);
    }
    else
    {
        m_appStore.reset();
    }
    // Null here means purchases were switched off; a failed start has already returned.
    if (m_purchase != nullptr)
    {
        m_backend->AddService<IPurchaseService>(m_purchase.get());
        m_purchaseAdded = true;
        m_purchase->SetInitialised(true);
    }
    m_backend->AddService<ILocationService>(m_location.get());
    m_locationAdded = true;
    m_location->SetInitialised(true);
    m_backend->AddService<IWebViewService>(m_webView.get());
    m_webViewAdded = true;
    m_webView->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Apple()
{
    // Static, so the pointer handed to the manager stays valid after this function returns.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
