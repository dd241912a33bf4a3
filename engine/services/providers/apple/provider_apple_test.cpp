/*
 * Runs the provider against the sandboxed kits and a configuration file written for each start,
 * then checks what the service manager offers. The cases cover which services the configuration
 * switches off, the keys they are filed under, which texts count as an application's scheme, and
 * the life of the product page. Answers of the store are scripted through StoreSandbox, and work
 * queued by the kits is run with PumpSandboxes before its result is checked.
 */
#include "engine/services/providers/apple/provider_apple.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/store/store_product_view.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/services/providers/apple/apple_app_store_service.h"
#include "engine/services/providers/apple/apple_purchase_service.h"
#include "engine/services/providers/apple/apple_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
// Answers fixed identifiers, null included, and records in asked the store name of the service
// that last asked. The field is mutable because the interface's getters are const.
class TestApplication : public IApplication
{
public:
    TestApplication(const char* local, const char* store) : m_local(local), m_store(store) {}
    const char* GetLocalIdentifier(const IAppStoreService* service) const override
    {
        asked = service != nullptr ? service->GetStoreName() : "";
        return m_local;
    }
    const char* GetStoreIdentifier(const IAppStoreService* service) const override
    {
        asked = service != nullptr ? service->GetStoreName() : "";
        return m_store;
    }
    mutable std::string asked;

private:
    const char* m_local;
    const char* m_store;
};

class ProviderAppleTest : public SandboxStoreTest
{
protected:
    // The provider over a configuration file of the given service elements.
    void StartWith(const std::string& services)
    {
        // The provider reads its configuration while it initialises, so the file has to be
        // written, and the provider requested, before InitialiseProviders.
        Write("xml/Services/Provider_Apple.xml", "<provider>" + services + "</provider>");
        Start();
        ServiceProviders::RegisterProvider_Apple();
        Manager().InitialiseProviders();
    }
    std::string OpenedApps() const
    {
        // A file that does not exist gives an empty text, so a test can compare without checking
        // whether anything was opened.
        std::ifstream in(m_sandbox.Path() / "caches" / "sandbox" / "opened_apps.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
} // namespace

// Purchases are switched off by a "disabled" child whose value is true in any case; the App Store
// service by enabled="false"; neither takes the other with it.
TEST_F(ProviderAppleTest, ConfigurationSwitchesEachServiceOffAlone)
{
    struct Case
    {
        const char* services;
        bool purchases;
        bool appStore;
    };
    // Each row gives the service elements, then whether purchases and the App Store service should
    // exist. A value of "yes" and a missing value both leave purchases on, since only "true"
    // switches them off.
    const Case cases[] = {
        {"", true, true},
        {"<IPurchaseService/>", true, true},
        {"<IPurchaseService><disabled value=\"true\"/></IPurchaseService>", false, true},
        {"<IPurchaseService><disabled value=\"TRUE\"/></IPurchaseService>", false, true},
        {"<IPurchaseService><disabled value=\"yes\"/></IPurchaseService>", true, true},
        {"<IPurchaseService><disabled/></IPurchaseService>", true, true},
        {"<IAppStoreService enabled=\"false\"/>", true, false},
        {"<IPurchaseService><disabled value=\"true\"/></IPurchaseService><IAppStoreService enabled=\"FALSE\"/>", false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.services);
        // Every row starts from a reset manager, so a service of the row before cannot satisfy the
        // checks. The factory answers null, so no remote resolver takes part.
        Manager().Reset();
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        StartWith(c.services);
        ASSERT_TRUE(Manager().IsProviderRegistered("Provider_Apple"));
        IPurchaseService* purchases = Manager().GetService<IPurchaseService>("Provider_Apple");
        EXPECT_EQ(purchases != nullptr, c.purchases);
        EXPECT_EQ(Manager().GetService<IAppStoreService>("Provider_Apple") != nullptr, c.appStore);
        EXPECT_NE(Manager().GetService<ILocationService>("Provider_Apple"), nullptr);
        // Neither switch touches the share sheet or the web views.
        EXPECT_NE(Manager().GetService<IShareService>("Provider_Apple"), nullptr);
        EXPECT_NE(Manager().GetService<IWebViewService>("Provider_Apple"), nullptr);
        if (purchases != nullptr)
        {
            EXPECT_TRUE(purchases->IsInitialised());
            // The aggregate must find this very service for the currency "real", not just some
            // purchase service.
            EXPECT_EQ(Manager().GetServiceAggregate<IPurchaseService>()->FindServiceForCurrency("real"), purchases);
        }
    }
}

TEST_F(ProviderAppleTest, TheServicesAreFiledUnderTheProvidersKeys)
{
    StartWith("");
    // A key is the provider's name, a slash and the service's name, and it must lead to the same
    // object as the typed lookup.
    EXPECT_EQ(Manager().FindRegisteredService(AsciiString("Provider_Apple/IPurchaseService")),
              Manager().GetService<IPurchaseService>("Provider_Apple"));
    EXPECT_NE(Manager().FindRegisteredService(AsciiString("Provider_Apple/IAppStoreService")), nullptr);
    ILocationService* location = Manager().GetService<ILocationService>("Provider_Apple");
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(Manager().FindRegisteredService(AsciiString("Provider_Apple/ILocationService")), location);
    EXPECT_TRUE(location->IsInitialised());
    EXPECT_STREQ(location->ServiceName()._GetPtr(), "ILocationService");
    for (const char* key : {"Provider_Apple/IShareService", "Provider_Apple/IWebViewService"})
    {
        IService* service = Manager().FindRegisteredService(AsciiString(key));
        ASSERT_NE(service, nullptr) << key;
        EXPECT_TRUE(service->IsInitialised()) << key;
        EXPECT_STREQ(service->GetProviderName()._GetPtr(), "Provider_Apple") << key;
        // The custom name is empty, which fits a key of two parts.
        EXPECT_STREQ(service->GetCustomName()._GetPtr(), "") << key;
    }
}

// An application is asked for this store's identifiers; its URL is its scheme and a colon, and
// only an installed scheme opens.
TEST_F(ProviderAppleTest, InstalledApplicationsAreTheirSchemes)
{
    Kits::StoreAnswers answers;
    answers.installedApps = {"graverunner2", "other"};
    Kits::StoreSandbox::Get().SetAnswers(answers);
    StartWith("");
    IAppStoreServiceAggregate* apps = Manager().GetServiceAggregate<IAppStoreService>();
    ASSERT_NE(apps, nullptr);
    const TestApplication game("graverunner2", "284882215");
    EXPECT_TRUE(apps->IsAppInstalled(&game));
    // The aggregate passed the provider's own store service to the application, which recorded its
    // name.
    EXPECT_EQ(game.asked, "Apple");
    EXPECT_TRUE(apps->OpenInstalledApp(&game));
    EXPECT_EQ(OpenedApps(), "graverunner2:\n");

    struct Case
    {
        const char* local;
        bool installed;
    };
    // Every row must fail. The installed "other" does not let "other:x" or "-other" through, so
    // the whole text is matched and not a part of it; "graverunner2/" fails in the same way.
    const Case cases[] = {
        {"missing", false}, {nullptr, false},   {"", false},         {"a b", false},      {"2game", false},
        {"other:x", false}, {"-other", false},  {"http://x", false}, {"graverunner2/", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.local != nullptr ? c.local : "null");
        const TestApplication application(c.local, "1");
        EXPECT_EQ(apps->IsAppInstalled(&application), c.installed);
        EXPECT_EQ(apps->OpenInstalledApp(&application), c.installed);
    }
    EXPECT_FALSE(apps->IsAppInstalled(nullptr));
    EXPECT_EQ(OpenedApps(), "graverunner2:\n") << "nothing else was opened";
}

// The product page is loaded for a store identifier of digits only, shown once loaded, and closed
// by a click.
TEST_F(ProviderAppleTest, TheProductPageTakesOnlyAStoreIdentifier)
{
    StartWith("");
    IAppStoreService* store = Manager().GetService<IAppStoreService>("Provider_Apple");
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(store->GetStoreName(), "Apple");
    // Each text holds something besides digits or is empty; "12 " covers a trailing space and
    // "%31" an escape that would decode to the digit 1.
    for (const char* identifier : {"", "12a", "a b", "-1", "1.5", "12 ", "%31"})
    {
        const TestApplication application("graverunner2", identifier);
        EXPECT_FALSE(store->ShowAppInStore(&application)) << identifier;
    }
    const TestApplication none("graverunner2", nullptr);
    EXPECT_FALSE(store->ShowAppInStore(&none));
    EXPECT_FALSE(store->ShowAppInStore(nullptr));
    // Pumping first gives a page wrongly queued by the calls above the chance to appear before the
    // count.
    Kits::PumpSandboxes();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0) << "nothing was made";

    const TestApplication game("graverunner2", "284882215");
    // True means that the load was accepted; the panel comes up when the pump delivers the answer.
    EXPECT_TRUE(store->ShowAppInStore(&game));
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0) << "shown before it loaded";
    Kits::PumpSandboxes();
    EXPECT_EQ(Kits::StoreProductView::GetPresentedCount(), 1);
    ASSERT_EQ(Linux::GetOverlayPanelCount(), 1);
    // A touch that begins and ends at one point is the click that closes the page.
    Linux::HandleOverlayTouch(7, Linux::Touch::Began, 240, 160);
    Linux::HandleOverlayTouch(7, Linux::Touch::Ended, 240, 160);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
    Kits::PumpSandboxes();

    // A page that fails to load is never shown, though the call said it would be loaded.
    Kits::StoreAnswers answers;
    answers.productPage = "fail";
    Kits::StoreSandbox::Get().SetAnswers(answers);
    EXPECT_TRUE(store->ShowAppInStore(&game));
    Kits::PumpSandboxes();
    // A second pump runs what the first may have queued, so a late panel would be counted.
    Kits::PumpSandboxes();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
}
