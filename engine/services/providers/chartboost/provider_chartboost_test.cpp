/*
 * Drives the provider through the real service manager, with the ads sandbox supplying house ads
 * in place of a network. Each test writes an XML configuration, starts the provider, calls the
 * service's Update by hand to pass the start delay, and pumps the sandbox so that pending loads
 * can answer. Recording delegates and callbacks turn notifications into short strings, so one
 * comparison checks both their number and their order. The manager, the backend and the client
 * keep state between starts, so tests that start the provider repeatedly reset them first.
 */
#include "engine/services/providers/chartboost/provider_chartboost.h"

#include "engine/platform/kits/ads/ads_test_support.h"
#include "engine/platform/kits/ads/interstitial_controller.h"
#include "engine/platform/kits/ads/rewarded_video_client.h"
#include "engine/services/ad_space.h"
#include "engine/services/providers/chartboost/chartboost_custom_event.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::Ads::AdKind;
using Kits::Ads::AdsSandbox;
using Kits::Ads::RewardedVideoClient;
using Testing::AdsSandboxScope;

// The delay is passed as a whole element, so an empty string leaves it out and the default
// applies. The rewards are only the inner elements: an empty string still yields a rewards
// element, which is valid. The banner alias is there to show that it does not become an ad space.
std::string Config(const std::string& delay, const std::string& rewards)
{
    return "<provider><IRewardedAdvertisingService><appId value=\"sandbox\"/><appSignature value=\"\"/>" + delay +
           "<rewards>" + rewards + "</rewards>"
           "<adSpaceAlias type=\"video\" alias=\"REWARDED_VIDEO\"><reward id=\"r\" name=\"coins\"/></adSpaceAlias><adSpaceAlias type=\"banner\" alias=\"B\"/>"
           "</IRewardedAdvertisingService></provider>";
}

class ChartboostTest : public Testing::ServicesTest
{
protected:
    void TearDown() override
    {
        // The backend is a singleton that outlives the manager's services, so resetting the
        // manager alone would carry ad spaces and the delegate into the next test.
        Manager().Reset();
        Provider_ChartboostBackend::GetInstance().Clear();
        Testing::ServicesTest::TearDown();
    }

    RewardedAdvertisingService_Chartboost* StartChartboost(const std::string& config)
    {
        // The order matters: the configuration must exist and the provider be registered before
        // InitialiseProviders reads the one through the other.
        Write("xml/Services/Provider_Chartboost.xml", config);
        Start();
        ServiceProviders::RegisterProvider_Chartboost();
        Manager().InitialiseProviders();
        // The cast keeps a null pointer null, so a provider that failed to initialise comes back
        // as nullptr and tests can check for it.
        return static_cast<RewardedAdvertisingService_Chartboost*>(
            Manager().GetService<IRewardedAdvertisingService>(Provider_Chartboost::GetStaticProviderName()));
    }

public:
    // Public because the test bodies are classes derived from this fixture, and a derived class
    // may not form &ChartboostTest::Given on a protected member. A given reward of 25 coins is
    // recorded as "1 coins 25", a refused one as "0 coins 25".
    void Given(bool given, RewardData data) { gifts.push_back(std::to_string(given) + " " + data.m_rewardName + " " + data.m_rewardAmount); }
    // Records the state as it is during the callback, so a state set only after the event would
    // show up as a wrong number.
    void NoteEarned(AdSpace* space) { notes.push_back("earned " + std::to_string(space->GetRewardState())); }
    void NoteDismissed(AdSpace* space) { notes.push_back("dismissed " + std::to_string(space->GetRewardState())); }

protected:
    AdsSandboxScope m_ads;
    std::vector<std::string> gifts;
    std::vector<std::string> notes;
};

// The client starts on the update that completes the delay, not on the one after it.
TEST_F(ChartboostTest, TheStartComesAfterTheDelayOfUpdates)
{
    struct Case
    {
        const char* delay;
        int updates;
    };
    // A delay of 0 still needs one update, because nothing starts during initialisation. A delay
    // of 3 starts on the third, and a missing element falls back to the default of 3600.
    const Case cases[] = {{"<delayToStart value=\"0\"/>", 1}, {"<delayToStart value=\"3\"/>", 3}, {"", 3600}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        Manager().Reset();
        Provider_ChartboostBackend::GetInstance().Clear();
        // The client's started flag is static; without this reset the second case would find it
        // already set by the first.
        RewardedVideoClient::Reset();
        RewardedAdvertisingService_Chartboost* service = StartChartboost(Config(c.delay, "<reward name=\"coins\"/>"));
        ASSERT_NE(service, nullptr);
        // Stops one update short of the start: for 3 it runs twice, for 1 not at all. The single
        // Update further down is then the one that must start the client.
        for (int update = 1; update < c.updates; ++update)
            service->Update();
        EXPECT_FALSE(service->IsStarted());
        RewardData data;
        EXPECT_FALSE(service->CheckIfRewardedAdIsAvailable(data)) << "nothing before the start";
        service->Update();
        EXPECT_TRUE(service->IsStarted());
        EXPECT_TRUE(RewardedVideoClient::IsStarted());
    }
}

TEST_F(ChartboostTest, RewardsFillTheDataAndMissingElementsFailTheProvider)
{
    // An empty rewards list is accepted and leaves the index at -1; only a missing rewards element
    // makes the provider fail, as the last loop shows.
    RewardedAdvertisingService_Chartboost* service = StartChartboost(Config("", ""));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetCurrentRewardIndex(), -1);
    EXPECT_TRUE(service->HasAdSpace(AsciiString("REWARDED_VIDEO")));
    // The configuration does name B, but as a banner, and this service takes no space for it.
    EXPECT_FALSE(service->HasAdSpace(AsciiString("B")));

    struct Case
    {
        const char* amount;
        const char* text;
    };
    // Only a positive amount becomes text. Zero and negative amounts leave it empty, while the
    // reward's name is filled in all three cases.
    for (const Case& c : {Case{"0", ""}, Case{"25", "25"}, Case{"-3", ""}})
    {
        Manager().Reset();
        Provider_ChartboostBackend::GetInstance().Clear();
        service = StartChartboost(Config("", std::string("<reward id=\"a\" name=\"coins\" amount=\"") + c.amount + "\"/>"));
        ASSERT_NE(service, nullptr);
        RewardData data;
        service->FillRewardData(data);
        EXPECT_EQ(data.m_rewardName, "coins");
        EXPECT_EQ(data.m_rewardAmount, c.text) << c.amount;
    }
    // Uses the service left by the last case, whose amount was -3, so the 7 can only come from
    // this call.
    service->SetLocalRewardValue("coins", 7);
    EXPECT_EQ(service->GetRewards()[0].amount, 7);

    // The first text lacks the service's element altogether; the second has the app id and
    // signature but no rewards element. Either way no service is registered.
    for (const char* broken : {"<provider/>", "<provider><IRewardedAdvertisingService><appId value=\"a\"/>"
                                              "<appSignature value=\"\"/></IRewardedAdvertisingService></provider>"})
    {
        // Without the reset, the service from the previous start could still be found and hide the
        // failure.
        Manager().Reset();
        Provider_ChartboostBackend::GetInstance().Clear();
        EXPECT_EQ(StartChartboost(broken), nullptr) << broken;
    }
}

TEST_F(ChartboostTest, SetLocalRewardValueChangesTheFirstOfAName)
{
    RewardedAdvertisingService_Chartboost* service = StartChartboost(
        Config("", "<reward name=\"gems\" amount=\"1\"/><reward name=\"coins\" amount=\"2\"/><reward name=\"coins\" amount=\"3\"/>"));
    ASSERT_NE(service, nullptr);
    service->SetLocalRewardValue("coins", 40);
    // An unknown name must neither add a reward nor touch an existing one. The amounts 1, 2, 3 end
    // as 1, 40, 3: the first "coins" changes and the duplicate does not.
    service->SetLocalRewardValue("nobody", 9);
    const std::vector<ChartboostReward>& rewards = service->GetRewards();
    EXPECT_EQ(rewards[0].amount, 1);
    EXPECT_EQ(rewards[1].amount, 40);
    EXPECT_EQ(rewards[2].amount, 3);
}

// Both outcomes arrive through the same reward callback; its bool tells a completed video from a
// closed interstitial.
TEST_F(ChartboostTest, AWatchedVideoGivesTheRewardAndAClosedInterstitialDoesNot)
{
    RewardedAdvertisingService_Chartboost* service =
        StartChartboost(Config("<delayToStart value=\"0\"/>", "<reward name=\"coins\" amount=\"25\"/>"));
    ASSERT_NE(service, nullptr);
    // One ad of each kind under the same name, so the video and the interstitial requests can both
    // be filled in one test.
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("Default", AdKind::Video),
                                   AdsSandboxScope::Ad("Default", AdKind::Interstitial)});
    // Inside a test body, this points to the generated derived class; the cast makes the object's
    // type match the class of the member pointer.
    service->SetRewardGivenCallback(Delegate2<void, bool, RewardData>(static_cast<ChartboostTest*>(this), &ChartboostTest::Given));
    const AsciiString video("REWARDED_VIDEO");
    service->RegisterAdEventCallback(video, AD_EVENT_REWARD_EARNED,
                                     AdEventCallback(static_cast<ChartboostTest*>(this), &ChartboostTest::NoteEarned));
    service->RegisterAdEventCallback(video, AD_EVENT_DISMISSED,
                                     AdEventCallback(static_cast<ChartboostTest*>(this), &ChartboostTest::NoteDismissed));
    // With a delay of 0 this single update starts the client. Pumping then lets the prefetched
    // video arrive, since loads do not complete within the call that asks for them.
    service->Update();
    AdsSandboxScope::Pump(3);
    RewardData data;
    ASSERT_TRUE(service->CheckIfRewardedAdIsAvailable(data)) << "the prefetched video";
    EXPECT_EQ(data.m_rewardAmount, "25");
    service->ShowAd(video);
    // Finishing plays out the whole ending: the reward is given, the earned event fires, and the
    // dismissal follows with the reward state still at 4.
    RewardedVideoClient::FinishVideo();
    EXPECT_EQ(gifts, std::vector<std::string>{"1 coins 25"});
    // Event 10 with the reward earned, then the dismissal.
    EXPECT_EQ(notes, (std::vector<std::string>{"earned 4", "dismissed 4"}));

    // Unlike the video, which is prefetched, the interstitial has to be cached explicitly and
    // pumped before it can be shown.
    RewardedVideoClient::CacheInterstitial(RewardedVideoClient::c_defaultLocation);
    AdsSandboxScope::Pump(3);
    RewardedVideoClient::ShowInterstitial(RewardedVideoClient::c_defaultLocation);
    RewardedVideoClient::CloseShown();
    // Closing the interstitial reports the current reward's data with false, so a receiver must
    // look at the bool before crediting anything.
    EXPECT_EQ(gifts, (std::vector<std::string>{"1 coins 25", "0 coins 25"}));
}

// The event argument is ignored, so when two custom events share this delegate their notifications
// land in one list, in the order they came.
class RecordingCustomEventDelegate : public Kits::Ads::InterstitialCustomEventDelegate
{
public:
    void InterstitialCustomEventDidLoadAd(Kits::Ads::InterstitialCustomEvent&) override { events.push_back("loaded"); }
    void InterstitialCustomEventDidFailToLoadAd(Kits::Ads::InterstitialCustomEvent&) override { events.push_back("failed"); }
    void InterstitialCustomEventWillAppear(Kits::Ads::InterstitialCustomEvent&) override { events.push_back("appear"); }
    void InterstitialCustomEventWillDisappear(Kits::Ads::InterstitialCustomEvent&) override { events.push_back("disappear"); }
    void InterstitialCustomEventDidReceiveTapEvent(Kits::Ads::InterstitialCustomEvent&) override { events.push_back("tap"); }
    std::vector<std::string> events;
};

// Covers two instances sharing the static current pointer, and the difference between
// notifications, which repeat, and tracking, which happens once per instance.
TEST_F(ChartboostTest, TheCustomEventLoadsTracksOnceAndStaysCurrentWhenAnOlderOneGoes)
{
    RewardedAdvertisingService_Chartboost* service =
        StartChartboost(Config("<delayToStart value=\"0\"/>", "<reward name=\"coins\"/>"));
    ASSERT_NE(service, nullptr);
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("Default", AdKind::Interstitial)});
    service->Update();

    // Declared before the custom events, so it is destroyed after them and their raw pointer to it
    // stays valid for as long as they exist.
    RecordingCustomEventDelegate delegate;
    auto older = Provider_ChartboostInterstitialCustomEvent::Create();
    older->SetDelegate(&delegate);
    older->RequestInterstitialWithCustomEventInfo({});
    EXPECT_TRUE(delegate.events.empty()) << "nothing cached yet: the caching reports later";
    AdsSandboxScope::Pump(3);
    ASSERT_EQ(delegate.events, std::vector<std::string>{"loaded"});

    // Cached now: a request reports at once and sets the custom id.
    auto newer = Provider_ChartboostInterstitialCustomEvent::Create();
    newer->SetDelegate(&delegate);
    newer->RequestInterstitialWithCustomEventInfo({});
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"loaded", "loaded"}));
    EXPECT_EQ(RewardedVideoClient::GetCustomId(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The newer instance took over as current when it was made. A destructor that cleared the
    // pointer without checking whose it was would cut the newer one off from the client's
    // notifications.
    older.reset();
    ASSERT_EQ(Provider_ChartboostInterstitialCustomEvent::GetCurrent(), newer.get())
        << "freeing an older instance keeps the newer current";
    // Drops the two loads so that the later comparison holds only what showing and clicking cause.
    delegate.events.clear();
    // Shown and clicked twice on purpose: the delegate hears of each call, but the impression and
    // click counters must stop at 1.
    newer->ShowInterstitialFromRootViewController();
    newer->ShowInterstitialFromRootViewController();
    RewardedVideoClient::ClickInterstitial();
    RewardedVideoClient::ClickInterstitial();
    auto* current = static_cast<Provider_ChartboostInterstitialCustomEvent*>(newer.get());
    EXPECT_EQ(current->GetImpressionsTracked(), 1);
    EXPECT_EQ(current->GetClicksTracked(), 1);
    // The second show finds the first still up: the client shows nothing more and says so.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"appear", "appear", "disappear", "tap", "tap"}));
    int impressions = 0;
    int clicks = 0;
    for (const std::string& line : AdsSandboxScope::LogLines())
    {
        // The comparison gives a bool that adds 0 or 1, so this counts matching lines. The log is
        // checked as well as the counters, to show that tracking really went out once.
        impressions += line.find(" impression") != std::string::npos;
        clicks += line.find(" click-tracked") != std::string::npos;
    }
    EXPECT_EQ(impressions, 1);
    EXPECT_EQ(clicks, 1);
}
class RecordingControllerDelegate : public Kits::Ads::InterstitialControllerDelegate
{
public:
    void InterstitialDidLoadAd(Kits::Ads::InterstitialController&) override { events.push_back("loaded"); }
    void InterstitialDidFailToLoadAd(Kits::Ads::InterstitialController&) override { events.push_back("failed"); }
    std::vector<std::string> events;
};

// A load may be requested while the client is still waiting for its delay. It must be held,
// neither failed nor lost, and then answered exactly once.
TEST_F(ChartboostTest, AFullScreenLoadAskedBeforeTheClientStartsIsAnsweredOnceAfterIt)
{
    // The updates the service has had when the load is asked, and those it has before the
    // client's start (delayToStart 3).
    struct Case
    {
        int updatesBeforeLoad;
        bool startedAtLoad;
    };
    // With a delay of 3, loads after 0 and 2 updates come too early, while the third update has
    // already started the client. The last case therefore checks the direct path without any
    // waiting.
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{3, true}})
    {
        SCOPED_TRACE(c.updatesBeforeLoad);
        Manager().Reset();
        Provider_ChartboostBackend::GetInstance().Clear();
        RewardedVideoClient::Reset();
        // Controllers are looked up by ad unit id and outlast an iteration, so the next case would
        // otherwise get the previous one, already loaded.
        Kits::Ads::InterstitialController::RemoveAllForTests();
        RewardedAdvertisingService_Chartboost* service =
            StartChartboost(Config("<delayToStart value=\"3\"/>", "<reward name=\"coins\"/>"));
        ASSERT_NE(service, nullptr);
        Kits::Ads::HouseAd served = AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial);
        // Naming the class sends this load through the Chartboost custom event, which then asks
        // the rewarded-video client for an interstitial. The second house ad, "Default", is what
        // fills that inner request.
        served.customEvent = Provider_ChartboostInterstitialCustomEvent::c_className;
        AdsSandbox::Get().SetHouseAds({served, AdsSandboxScope::Ad("Default", AdKind::Interstitial)});
        for (int update = 0; update < c.updatesBeforeLoad; ++update)
            service->Update();
        ASSERT_EQ(RewardedVideoClient::IsStarted(), c.startedAtLoad);

        RecordingControllerDelegate delegate;
        Kits::Ads::InterstitialController* controller =
            Kits::Ads::InterstitialController::InterstitialAdControllerForAdUnitId("house-interstitial");
        controller->SetDelegate(&delegate);
        controller->LoadAd();
        AdsSandboxScope::Pump(3);
        // By now the controller has created its custom event, but that event has no answer to pass
        // on. Silence is required here: a reported failure would end the load before the client
        // had its chance.
        if (!c.startedAtLoad)
        {
            EXPECT_TRUE(delegate.events.empty()) << "the load waits for the client";
            ASSERT_NE(controller->GetCustomEvent(), nullptr) << "the class is found before the client starts";
        }
        // Brings each case to six updates in total: six more after 0, four after 2, three after 3.
        // The third update, which starts the client, falls inside this loop for the two early
        // cases.
        for (int update = c.updatesBeforeLoad; update < 6; ++update)
            service->Update();
        AdsSandboxScope::Pump(6);
        // Comparing the whole list rules out a second "loaded" as well as a "failed" before it,
        // which a check of the ready flag alone would miss.
        EXPECT_EQ(delegate.events, std::vector<std::string>{"loaded"});
        EXPECT_TRUE(controller->GetReady());
        // The delegate is local to this iteration while the controller lives on, so it is detached
        // before it goes out of scope.
        controller->SetDelegate(nullptr);
    }
}
} // namespace
} // namespace Plinth
