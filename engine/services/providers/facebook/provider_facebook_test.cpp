#include "engine/services/providers/facebook/provider_facebook.h"

#include "engine/platform/app_events.h"
#include "engine/platform/kits/social/social_test_support.h"
#include "engine/services/providers/facebook/facebook.h"
#include "engine/services/providers/facebook/facebook_deep_link_service.h"
#include "engine/services/providers/facebook/facebook_services.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace Plinth;

namespace
{
class ProviderFacebookTest : public Testing::ServicesTest
{
protected:
    Testing::SocialSandboxScope m_scope;
};

TEST_F(ProviderFacebookTest, AnAppIdBringsEachServiceItsConfigurationLeavesOn)
{
    struct Case
    {
        const char* name;
        const char* file; // null: no provider file
        bool started;
        bool authentication, social, deepLink, login;
    };
    const Case cases[] = {
        {"no file", nullptr, false, false, false, false, false},
        {"no app id", "<provider/>", false, false, false, false, false},
        {"an app id without a value", "<provider><facebookAppId/></provider>", false, false, false, false, false},
        {"an empty app id", "<provider><facebookAppId value=\"\"/></provider>", false, false, false, false, false},
        {"an app id", "<provider><facebookAppId value=\"777\"/></provider>", true, true, true, true, true},
        {"two services off",
         "<provider><facebookAppId value=\"777\"/><ISocialService enabled=\"false\"/>"
         "<ILoginService enabled=\"false\"/></provider>",
         true, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Manager().Reset();
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        std::filesystem::remove(m_content.Path() / "xml/Services/Provider_Facebook.xml");
        if (c.file != nullptr)
            Write("xml/Services/Provider_Facebook.xml", c.file);
        Start();
        ServiceProviders::RegisterProvider_Facebook();
        Manager().InitialiseProviders();
        Provider_Facebook* provider = Manager().GetProvider<Provider_Facebook>();
        EXPECT_EQ(provider != nullptr && provider->GetFacebook() != nullptr, c.started);
        EXPECT_EQ(Manager().GetService<IAuthenticationService>("Provider_Facebook") != nullptr, c.authentication);
        EXPECT_EQ(Manager().GetService<ISocialService>("Provider_Facebook") != nullptr, c.social);
        EXPECT_EQ(Manager().GetService<IDeepLinkService>("Provider_Facebook") != nullptr, c.deepLink);
        EXPECT_EQ(Manager().GetService<ILoginService>("Provider_Facebook") != nullptr, c.login);
        if (provider != nullptr && provider->GetFacebook() != nullptr)
        {
            EXPECT_EQ(provider->GetFacebook()->GetAppId(), "777");
        }
    }
    // The provider gone, nothing of it hears an opened URL.
    Manager().Reset();
    EXPECT_TRUE(HandleOpenURL::s_callbacks.empty());
}

TEST_F(ProviderFacebookTest, StartedAgainItFilesOnlyTheNewServicesOverTheNewClient)
{
    Manager().Reset();
    ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
    Write("xml/Services/Provider_Facebook.xml", "<provider><facebookAppId value=\"777\"/></provider>");
    Start();
    ServiceProviders::RegisterProvider_Facebook();
    Manager().InitialiseProviders();
    const size_t heardAfterOneStart = HandleOpenURL::s_callbacks.size();
    // A provider joining later starts every provider again, as a test's offered service does.
    Manager().InitialiseProviders();
    Provider_Facebook* provider = Manager().GetProvider<Provider_Facebook>();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetFacebook(), nullptr);
    EXPECT_EQ(Manager().GetService<IAuthenticationService>("Provider_Facebook"), provider->GetAuthenticationService());
    EXPECT_EQ(Manager().GetService<ILoginService>("Provider_Facebook"), provider->GetLoginService());
    EXPECT_EQ(Manager().GetService<IDeepLinkService>("Provider_Facebook"), provider->GetDeepLinkService());
    EXPECT_EQ(HandleOpenURL::s_callbacks.size(), heardAfterOneStart);
    Manager().Reset();
    EXPECT_TRUE(HandleOpenURL::s_callbacks.empty());
}
} // namespace
