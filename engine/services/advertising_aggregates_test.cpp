// The two advertising aggregates over recording services: which members each operation asks, the
// answers it takes, and the rewarded aggregate's weighted choice of a network.
#include "engine/services/ad_test_support.h"
#include "engine/services/service_aggregates.h"

#include "engine/core/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const AsciiString c_space("space");

// "off" never initialises and is the first member, so every rule shows whether it asks it.
class AdvertisingAggregateTest : public ServicesTest
{
protected:
    // Adds off, first and second in that order, which is the order the aggregate asks them in and
    // the one the expected traces rely on.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        for (RecordingAdvertisingService* member : {&m_off, &m_first, &m_second})
            Backend().AddService<IAdvertisingService>(member);
        m_first.SetInitialised(true);
        m_second.SetInitialised(true);
        Trace().clear();
    }
    // The services are fields of the fixture and the backend was given their addresses, so they
    // leave it before the base class tears down.
    void TearDown() override
    {
        for (RecordingAdvertisingService* member : {&m_off, &m_first, &m_second})
            Backend().RemoveService<IAdvertisingService>(member);
        ServicesTest::TearDown();
    }
    IAdvertisingServiceAggregate& Ads() { return *Manager().GetServiceAggregate<IAdvertisingService>(); }

    RecordingAdvertisingService m_off{"off"};
    RecordingAdvertisingService m_first{"first"};
    RecordingAdvertisingService m_second{"second"};
};

TEST(AdvertisingAggregate, WithoutMembersEveryQuestionGivesNoAnswer)
{
    AdvertisingServiceAggregate ads;
    EXPECT_FALSE(ads.IsFullscreenAdLoaded());
    EXPECT_FALSE(ads.IsBannerAdLoaded(c_space));
    EXPECT_FALSE(ads.IsAdReady(c_space));
    EXPECT_FALSE(ads.IsNativeAdReady(c_space));
    EXPECT_FALSE(ads.HasAdSpace(c_space));
    EXPECT_EQ(ads.GetAdSpace(c_space), nullptr);
    EXPECT_EQ(ads.GetNativeAd(c_space), nullptr);
    EXPECT_EQ(ads.GetAdType(c_space), AD_TYPE_NONE);
    EXPECT_TRUE(ads.GetAvailableAdSpaces().empty());
    EXPECT_EQ(ads.GetBannerAdSize(c_space), AdPair(0, 0));
    EXPECT_FALSE(ads.GetAdAsTexture(c_space));
}

// Two rules are checked together. A broadcast skips off, which was never initialised, and reaches
// first and second; a question starts with off all the same, so "loaded? off space" is an expected
// line.
TEST_F(AdvertisingAggregateTest, BroadcastsReachTheInitialisedMembersAndQuestionsAskAll)
{
    struct Case
    {
        const char* what;
        std::function<void(IAdvertisingServiceAggregate&)> call;
        std::vector<std::string> asked;
    };
    // An expected list is complete and in order. Native click results arrive at the members as
    // TriggerAdEvent, traced as event 3 for complete and 4 for failed.
    const Case cases[] = {
        {"load",
         [](IAdvertisingServiceAggregate& a) { a.LoadBannerAd(c_space); },
         {"load first space", "load second space"}},
        {"show",
         [](IAdvertisingServiceAggregate& a) { a.ShowBannerAd(c_space, 3, 4, true, 0.5f); },
         {"show first space 3,4 flag x0.50", "show second space 3,4 flag x0.50"}},
        {"viewport",
         [](IAdvertisingServiceAggregate& a) { a.SetViewportBounds(1, 2, 3, 4); },
         {"viewport first 1,2,3,4", "viewport second 1,2,3,4"}},
        {"click complete",
         [](IAdvertisingServiceAggregate& a) { a.NativeAdClickComplete(c_space); },
         {"trigger first space 3", "trigger second space 3"}},
        {"click failed",
         [](IAdvertisingServiceAggregate& a) { a.NativeAdClickFailed(c_space); },
         {"trigger first space 4", "trigger second space 4"}},
        {"register",
         [](IAdvertisingServiceAggregate& a) { a.RegisterAdEventCallback(c_space, AD_EVENT_SHOWN, {}); },
         {"register first space 0", "register second space 0"}},
        {"loaded? stops at the first yes",
         [](IAdvertisingServiceAggregate& a) { a.IsBannerAdLoaded(c_space); },
         {"loaded? off space", "loaded? first space"}},
        {"ready? and native ready? alike",
         [](IAdvertisingServiceAggregate& a)
         {
             // No member has m_adReady set, so the search runs through the three of them; both
             // calls end in the members' IsAdReady, which gives the same three lines twice.
             a.IsAdReady(c_space);
             a.IsNativeAdReady(c_space);
         },
         {"ready? off space", "ready? first space", "ready? second space", "ready? off space",
          "ready? first space", "ready? second space"}},
        {"the dismissed and load callbacks go nowhere",
         [](IAdvertisingServiceAggregate& a)
         {
             a.AddCallbackFullscreenAdWasDismissed({});
             a.RemoveCallbackFullscreenAdWasDismissed({});
             a.AddCallbackBannerAdLoadSuccess({});
             a.AddCallbackNativeAdLoadFailed({});
         },
         {}},
    };
    m_first.m_bannerLoaded = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Trace().clear();
        c.call(Ads());
        EXPECT_THAT(Trace(), ElementsAreArray(c.asked));
    }
}

TEST_F(AdvertisingAggregateTest, ABannerSizeNeedsBothSidesAndMayComeFromAMemberNotInitialised)
{
    struct Case
    {
        AdPair off, first, second, expected;
    };
    // Width and height must both be above 0: 320 by 0 is passed over for 320 by 50, and 0 by 50
    // with nothing better leaves 0 by 0. off wins with 300 by 250 although not initialised; -1 by
    // 50 is refused, while 1 by 1 is enough.
    const Case cases[] = {
        {{0, 0}, {320, 0}, {320, 50}, {320, 50}},
        {{0, 50}, {0, 0}, {0, 0}, {0, 0}},
        {{300, 250}, {320, 50}, {0, 0}, {300, 250}},
        {{-1, 50}, {1, 1}, {320, 50}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        m_off.m_bannerSize = c.off;
        m_first.m_bannerSize = c.first;
        m_second.m_bannerSize = c.second;
        EXPECT_EQ(Ads().GetBannerAdSize(c_space), c.expected);
    }
}

TEST_F(AdvertisingAggregateTest, ATextureComesFromTheFirstMemberThatDrawsAdsIntoTexturesAndHasTheBanner)
{
    SmartPtr<Texture> offTexture(new TokenTexture());
    SmartPtr<Texture> secondTexture(new TokenTexture());
    m_off.m_texture = offTexture;
    m_off.m_bannerLoaded = true;
    // off has a texture and a banner but fails the first question, so it is not asked about the
    // banner. first passes that question and fails on the banner, which leaves second as the first
    // to pass both.
    m_off.m_supportsTextures = false;
    m_first.m_texture = SmartPtr<Texture>(new TokenTexture());
    m_first.m_bannerLoaded = false;
    m_second.m_texture = secondTexture;
    m_second.m_bannerLoaded = true;
    EXPECT_EQ(Ads().GetAdAsTexture(c_space).GetPtr(), secondTexture.GetPtr());
    EXPECT_THAT(Trace(), ElementsAre("textures? off", "textures? first", "loaded? first space",
                                     "textures? second", "loaded? second space", "texture? second space"));
    // A member that offers the banner but no texture passes the question on.
    m_second.m_texture.Clear();
    EXPECT_FALSE(Ads().GetAdAsTexture(c_space));
    m_off.m_supportsTextures = true;
    EXPECT_EQ(Ads().GetAdAsTexture(c_space).GetPtr(), offTexture.GetPtr());
}

TEST_F(AdvertisingAggregateTest, AdSpacesAreFoundByNameAndASharedNameKeepsTheFirstMembersSpace)
{
    BannerAd offBanner("shared", "1");
    BannerAd firstBanner("shared", "2");
    NativeAd firstNative("native", "3");
    FullscreenAd secondFullscreen("full", "4");
    // Four entries under three names: two members hold different spaces as "shared". off was added
    // first, so its banner is expected both in the merged map and from GetAdSpace.
    m_off.m_spaces = {{"shared", &offBanner}};
    m_first.m_spaces = {{"shared", &firstBanner}, {"native", &firstNative}};
    m_second.m_spaces = {{"full", &secondFullscreen}};
    const AdSpaceMap spaces = Ads().GetAvailableAdSpaces();
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_EQ(spaces.at("shared"), &offBanner);
    EXPECT_EQ(spaces.at("native"), &firstNative);
    EXPECT_EQ(spaces.at("full"), &secondFullscreen);
    EXPECT_EQ(Ads().GetAdSpace("shared"), &offBanner);
    // Only a native ad is a native ad, whoever holds the name.
    EXPECT_EQ(Ads().GetNativeAd("native"), &firstNative);
    EXPECT_EQ(Ads().GetNativeAd("shared"), nullptr);
    EXPECT_EQ(Ads().GetNativeAd("full"), nullptr);
    EXPECT_EQ(Ads().GetNativeAd("missing"), nullptr);
    // The type is what a member answers, not what the space is: "full" is a FullscreenAd, yet
    // AD_TYPE_VIDEO from second is taken while the other two keep AD_TYPE_NONE.
    m_second.m_adType = AD_TYPE_VIDEO;
    EXPECT_EQ(Ads().GetAdType("full"), AD_TYPE_VIDEO);
}

// The rewarded aggregate.
class RewardedAggregateTest : public ServicesTest
{
protected:
    // Here the three members are all initialised. The listener turns the availability event into a
    // trace line, so its place after the checks can be tested.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        for (RecordingRewardedService* member : {&m_a, &m_b, &m_c})
        {
            Backend().AddService<IRewardedAdvertisingService>(member);
            member->SetInitialised(true);
        }
        EventManager::GetInstance()->AddListener("rewardedVideoAvailable",
                                                 EventManager::Listener(this, &RewardedAggregateTest::Heard));
        Trace().clear();
    }
    void TearDown() override
    {
        // Needs the same object and method pair as AddListener; a listener left behind would point
        // at a destroyed fixture.
        EventManager::GetInstance()->RemoveListener(
            "rewardedVideoAvailable", EventManager::Listener(this, &RewardedAggregateTest::Heard));
        for (RecordingRewardedService* member : {&m_a, &m_b, &m_c})
            Backend().RemoveService<IRewardedAdvertisingService>(member);
        ServicesTest::TearDown();
    }
    void Heard(const Event& event)
    {
        // Only the amount is kept: "event 25", or "event " with its trailing blank when the amount
        // is empty.
        Record("event " + std::string(event.AsString("REWARD_AMOUNT")._GetPtr()));
    }
    RewardedAdvertisingServiceAggregate& Rewarded()
    {
        // The cast is unchecked, so the manager's aggregate for this service must really be a
        // RewardedAdvertisingServiceAggregate.
        return *static_cast<RewardedAdvertisingServiceAggregate*>(
            Manager().GetServiceAggregate<IRewardedAdvertisingService>());
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> order;
        for (const auto& item : Rewarded().GetMediationList())
            order.push_back(item.providerName + " " + std::to_string(item.percent));
        return order;
    }
    bool Check()
    {
        RewardData data;
        return Rewarded().CheckIfRewardedAdIsAvailable(data);
    }

    RecordingRewardedService m_a{"A"};
    RecordingRewardedService m_b{"B"};
    RecordingRewardedService m_c{"C"};
};

TEST_F(RewardedAggregateTest, EveryPercentRebuildsTheListInDescendingOrder)
{
    struct Step
    {
        const char* provider;
        int percent;
        std::vector<std::string> order;
    };
    // D at 150 gets no entry, but the call still rebuilds the list and swaps A and B. E at -5 is
    // listed as 0 and goes last. The second C replaces its 30 with 60 and moves to the front. The
    // sum may pass 100: 50, 50 and 30 stand together.
    const Step steps[] = {
        {"A", 50, {"A 50"}},
        {"B", 50, {"B 50", "A 50"}},
        // Each rebuild reverses the items of equal percent.
        {"C", 30, {"A 50", "B 50", "C 30"}},
        {"D", 150, {"B 50", "A 50", "C 30"}},
        {"E", -5, {"A 50", "B 50", "C 30", "E 0"}},
        {"C", 60, {"C 60", "B 50", "A 50", "E 0"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.provider) + " " + std::to_string(step.percent));
        Rewarded().SetAdvertiserMediationPercent(step.provider, step.percent);
        EXPECT_THAT(Order(), ElementsAreArray(step.order));
    }
}

// The expected pick is the first rand() modulo the sum of the percents, counted along the list.
// For B 50, A 50 the remainder 83 is past B's 0 to 49 and lands in A. If the pick refuses, the
// others follow in list order, and the event comes only after a yes.
TEST_F(RewardedAggregateTest, TheDrawPicksByPercentThenFallsBackInListOrder)
{
    struct Case
    {
        const char* what;
        // Applied in the order written, which decides ties: A 50 then B 50 gives the list B, A.
        std::vector<std::pair<const char*, int>> percents;
        bool a, b, c;
        bool expected;
        std::vector<std::string> trace;
    };
    // With srand(1) the first rand() is 1804289383: 83 of 100, 33 of 50 and 23 of 80.
    const Case cases[] = {
        {"83 of B 50, A 50 falls in A",
         {{"A", 50}, {"B", 50}},
         true,
         true,
         false,
         true,
         {"check A", "event 25"}},
        {"A refuses: B is tried",
         {{"A", 50}, {"B", 50}},
         false,
         true,
         false,
         true,
         {"check A", "check B", "event 25"}},
        {"all 0: nothing is picked", {{"A", 0}, {"B", 0}}, true, true, true, false, {}},
        // X 90, B 5, C 5, A 0: 83 draws X, which no member is; then B and C in order, never A at 0.
        {"an unknown provider is skipped",
         {{"X", 90}, {"A", 0}, {"C", 5}, {"B", 5}},
         true,
         false,
         true,
         true,
         {"check B", "check C", "event 25"}},
        {"only an unknown provider", {{"X", 50}}, true, true, true, false, {}},
        // B 40, A 40: 23 of 80 draws B.
        {"none answers", {{"A", 40}, {"B", 40}}, false, false, false, false, {"check B", "check A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A case must not inherit percents or a chosen service, which would be asked alone.
        // TearDown comes first because the framework has already called SetUp; its own TearDown
        // then closes the last round.
        TearDown();
        SetUp();
        m_a.m_available = c.a;
        m_b.m_available = c.b;
        m_c.m_available = c.c;
        for (RecordingRewardedService* member : {&m_a, &m_b, &m_c})
            member->m_amount = 25;
        for (const auto& [provider, percent] : c.percents)
            Rewarded().SetAdvertiserMediationPercent(provider, percent);
        // Seeded after the percents and right before the check, so the draw gets the first number
        // of the sequence. The expected traces depend on the C library's rand.
        std::srand(1);
        EXPECT_EQ(Check(), c.expected);
        EXPECT_THAT(Trace(), ElementsAreArray(c.trace));
    }
}

TEST_F(RewardedAggregateTest, TheChosenServiceIsAskedAloneAndWithoutAnEvent)
{
    // A stays unavailable, so the draw of 83 lands on A, is refused, and B answers.
    m_b.m_available = true;
    m_b.m_amount = 0;
    Rewarded().SetAdvertiserMediationPercent("A", 50);
    Rewarded().SetAdvertiserMediationPercent("B", 50);
    std::srand(1);
    EXPECT_TRUE(Check());
    // An amount of 0 travels as an empty text.
    EXPECT_THAT(Trace(), ElementsAre("check A", "check B", "event "));
    // The choice is the service that answered, not the one drawn.
    EXPECT_EQ(Rewarded().GetChosenService(), &m_b);
    Trace().clear();
    m_b.m_available = false;
    m_a.m_available = true;
    // B is the choice now, so its no is final: A could answer but is not asked. The refusal does
    // not undo the choice either, as the next check goes to B again.
    EXPECT_FALSE(Check());
    m_b.m_available = true;
    EXPECT_TRUE(Check());
    EXPECT_THAT(Trace(), ElementsAre("check B", "check B"));
}

TEST_F(RewardedAggregateTest, AChosenServiceThatLeftTheMembersIsNeverCalledAgain)
{
    m_a.m_available = true;
    m_b.m_available = true;
    Rewarded().SetAdvertiserMediationPercent("A", 100);
    Rewarded().SetAdvertiserMediationPercent("B", 10);
    EXPECT_TRUE(Check());
    EXPECT_EQ(Rewarded().GetChosenService(), &m_a);
    // A's provider withdraws it: the next check chooses again among those still there.
    Backend().RemoveService<IRewardedAdvertisingService>(&m_a);
    // Cleared after the removal so that only the next check is traced. Its "event " line shows
    // that a fresh choice was made, because checking a kept choice sends no event.
    Trace().clear();
    EXPECT_TRUE(Check());
    EXPECT_THAT(Trace(), ElementsAre("check B", "event "));
    EXPECT_EQ(Rewarded().GetChosenService(), &m_b);
    // Put back so that TearDown finds the three members it removes.
    Backend().AddService<IRewardedAdvertisingService>(&m_a);
}

TEST_F(RewardedAggregateTest, ServicesAreFoundByTheirExactProviderName)
{
    // No percent was set, so the lookup does not depend on one. Asking for "b" shows that case
    // matters.
    EXPECT_EQ(Rewarded().GetService("B"), &m_b);
    EXPECT_EQ(Rewarded().GetService("b"), nullptr);
    EXPECT_EQ(Rewarded().GetService("Z"), nullptr);
}
} // namespace
