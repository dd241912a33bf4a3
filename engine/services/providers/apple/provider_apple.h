#pragma once

// The platform's provider: purchases (unless its configuration switches them off), the
// application store, the share sheet, web views and the device's location. Game code reaches its
// services through the framework only.

#include "engine/services/service.h"

#include <memory>

namespace Plinth
{
class AppleAppStoreService;
class AppleLocationService;
class ApplePurchaseService;
class AppleShareService;
class AppleWebViewService;
class ServiceManagerBackend;

class Provider_Apple : public IProvider
{
public:
    explicit Provider_Apple(ServiceManagerBackend* backend);
    ~Provider_Apple() override;

    static const char* GetStaticProviderName() { return "Provider_Apple"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    ApplePurchaseService* GetPurchaseService() const { return m_purchase.get(); }
    AppleAppStoreService* GetAppStoreService() const { return m_appStore.get(); }
    AppleLocationService* GetLocationService() const { return m_location.get(); }
    AppleWebViewService* GetWebViewService() const { return m_webView.get(); }
    AppleShareService* GetShareService() const { return m_share.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<ApplePurchaseService> m_purchase;
    std::unique_ptr<AppleAppStoreService> m_appStore;
    std::unique_ptr<AppleLocationService> m_location;
    std::unique_ptr<AppleWebViewService> m_webView;
    std::unique_ptr<AppleShareService> m_share;
    bool m_purchaseAdded = false;
    bool m_appStoreAdded = false;
    bool m_locationAdded = false;
    bool m_webViewAdded = false;
    bool m_shareAdded = false;
};

namespace ServiceProviders
{
void RegisterProvider_Apple();
}
} // namespace Plinth
