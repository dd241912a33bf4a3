/*
 * Checks that the provider registers whatever its configuration says, while its social service is
 * found only if the configuration does not switch it off. A case writes the provider's XML,
 * registers the builder, lets the manager initialise it and then looks the service up.
 */
#include "engine/services/providers/twitter/provider_twitter.h"

#include "engine/services/providers/twitter/twitter_social_service.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

using namespace Plinth;

namespace
{
class ProviderTwitterTest : public Testing::ServicesTest
{
};

TEST_F(ProviderTwitterTest, TheSocialServiceIsFiledUnderTheProviderUnlessConfiguredOff)
{
    struct Case
    {
        const char* services;
        bool filed;
    };
    // The empty case leaves the element out, which counts as enabled.
    const Case cases[] = {
        {"", true},
        {"<ISocialService enabled=\"true\"/>", true},
        {"<ISocialService enabled=\"false\"/>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.services);
        // A service filed by the previous case must not answer for this one.
        Manager().Reset();
        // No remote resolver is supplied, so the cases differ only by the file written below.
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        Write("xml/Services/Provider_Twitter.xml", std::string("<provider>") + c.services + "</provider>");
        Start();
        ServiceProviders::RegisterProvider_Twitter();
        Manager().InitialiseProviders();
        ASSERT_TRUE(Manager().IsProviderRegistered("Provider_Twitter")) << "the provider stands either way";
        ISocialService* social = Manager().GetService<ISocialService>("Provider_Twitter");
        EXPECT_EQ(social != nullptr, c.filed);
        if (social == nullptr)
            continue;
        EXPECT_TRUE(social->IsInitialised());
        EXPECT_EQ(Manager().FindRegisteredService(AsciiString("Provider_Twitter/ISocialService")), social);
        EXPECT_STREQ(social->ServiceName()._GetPtr(), "ISocialService");
    }
}
} // namespace
