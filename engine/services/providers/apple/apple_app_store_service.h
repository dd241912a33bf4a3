#pragma once

// The platform's application store: whether another of the publisher's applications is installed,
// opening it, and its store page shown over the game. The identifiers come from the online
// service's list of applications, so they are held to their forms before anything is made of
// them: a URL scheme for the local identifier, digits for the store's. Main thread only.

#include "engine/platform/kits/store/store_product_view.h"
#include "engine/services/service_interfaces.h"

namespace Plinth
{
class AppleAppStoreService : public IAppStoreService
{
public:
    AppleAppStoreService();
    ~AppleAppStoreService() override;

    // Makes the page's delegate, then what the service's configuration says.
    bool Initialise() override;
    const AsciiString& GetProviderName() const override;

    bool IsAppInstalled(const IApplication* application) const override;
    bool OpenInstalledApp(const IApplication* application) const override;
    const char* GetStoreName() const override { return "Apple"; }
    bool ShowAppInStore(const IApplication* application) override;

    // A letter, then letters, digits, "+", "-" or ".".
    static bool IsUrlScheme(const char* text);
    static bool IsStoreIdentifier(const char* text);

private:
    class PageDelegate : public Kits::IStoreProductViewDelegate
    {
    public:
        void ProductViewDidFinish(Kits::StoreProductView* view) override { view->Dismiss(); }
    };

    // "scheme:" for the application, or empty when it has no usable scheme.
    std::string ApplicationUrl(const IApplication* application) const;

    PageDelegate* m_delegate = nullptr;
};
} // namespace Plinth
