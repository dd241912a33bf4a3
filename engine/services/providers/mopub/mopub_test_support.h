#pragma once

// What the MoPub provider's tests share: a service manager over a content folder with the
// provider's configuration, the ads kit's sandbox with house ads set in-process, a settings
// service whose values a test sets and whose change it fires, and the MoPub state forgotten
// between tests.

#include "engine/platform/kits/ads/ads_test_support.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/mopub/mopub_advertising_service.h"
#include "engine/services/providers/mopub/mopub_impl.h"
#include "engine/services/providers/mopub/provider_mopub.h"
#include "engine/services/services_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
class TestSettings : public ISettingService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_TestSettings");
        return s_name;
    }
    SmartConstValue GetValues() const override { return m_values; }
    void AddSettingChangedCallback(const Delegate0<void>& callback) override { m_callbacks.push_back(callback); }
    size_t GetCallbackCount() const { return m_callbacks.size(); }
    void Change(const std::string& json)
    {
        m_values = JsonTreeNode::Parse(json);
        for (const Delegate0<void>& callback : m_callbacks)
            callback();
    }

private:
    SmartConstValue m_values;
    std::vector<Delegate0<void>> m_callbacks;
};

// Records each click report as "target provider kind content".
class RecordingAnalytics : public IAnalyticsService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_TestAnalytics");
        return s_name;
    }
    void SendAttributionTrackingClick(const char* target, const char* provider, const char* kind,
                                      const char* content) override
    {
        clicks.push_back(std::string(target) + " " + provider + " " + kind + " " + content);
    }
    void SetGlobalData(const Json::Value&) override {}
    std::vector<std::string> clicks;
};

class MoPubTest : public ServicesTest
{
protected:
    static constexpr const char* c_defaultConfig =
        "<provider><IAdvertisingService>"
        "<adSpaceAlias type=\"banner\" alias=\"MENU_BANNER\" value=\"house-banner\" width=\"320\" height=\"50\"/>"
        "<adSpaceAlias type=\"fullscreen\" alias=\"FULLSCREEN_SPACE\" value=\"house-interstitial\"/>"
        "<adSpaceAlias type=\"native\" alias=\"NATIVE_AD\" value=\"house-native\"/>"
        "</IAdvertisingService></provider>";

    void SetUp() override
    {
        ServicesTest::SetUp();
        MoPubImpl::Get().Clear();
    }
    void TearDown() override
    {
        Manager().Reset();
        MoPubImpl::Get().Clear();
        ServicesTest::TearDown();
    }

    // Starts the manager with the configuration and, when asked, a settings service ahead of the
    // provider; answers the MoPub service, null when the provider did not start.
    MoPubAdvertisingService* StartMoPub(const std::string& config = c_defaultConfig, bool withSettings = false,
                                        bool withAnalytics = false)
    {
        Write("xml/Services/Provider_MoPub.xml", config);
        Start();
        if (withSettings || withAnalytics)
        {
            m_helpers = new RecordingProvider(&Backend(), "Provider_TestHelpers");
            if (withSettings)
                m_settings = m_helpers->Offer(new TestSettings());
            if (withAnalytics)
                m_analytics = m_helpers->Offer(new RecordingAnalytics());
            m_helperBuilder = std::make_unique<FixedBuilder>(m_helpers, "Provider_TestHelpers");
            Manager().RequestProvider(m_helperBuilder.get());
        }
        ServiceProviders::RegisterProvider_MoPub();
        Manager().InitialiseProviders();
        return static_cast<MoPubAdvertisingService*>(
            Manager().GetService<IAdvertisingService>(Provider_MoPub::GetStaticProviderName()));
    }

    AdsSandboxScope m_ads;
    RecordingProvider* m_helpers = nullptr;
    std::unique_ptr<FixedBuilder> m_helperBuilder;
    TestSettings* m_settings = nullptr;
    RecordingAnalytics* m_analytics = nullptr;
};
} // namespace Testing
} // namespace Plinth
