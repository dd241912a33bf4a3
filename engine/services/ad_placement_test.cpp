// Placements and their waterfalls over advertising services whose spaces load, fail or are cached
// at once or later: the events a placement fires, what a show counts, and a long waterfall failing
// inside its loads.
#include "engine/services/ad_placement.h"

#include "engine/services/ad_mediation_state.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/json_tree_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Answer = AnsweringAdvertisingService::Answer;

const char* EventName(AdPlacmentEventType type)
{
    switch (type)
    {
    case PLACEMENT_EVENT_FAILED:
        return "failed";
    case PLACEMENT_EVENT_READY:
        return "ready";
    case PLACEMENT_EVENT_FINISHED:
        return "finished";
    case PLACEMENT_EVENT_RESET:
        return "reset";
    }
    return "?";
}

// Writes each placement event it hears into its list.
struct EventLog
{
    // A placement callback is given the placement but not the event, so each event gets a Hearer
    // of its own that carries the event's name. The delegate points at the Hearer itself, so the
    // log must stay where it is and outlive the events it listens for.
    struct Hearer
    {
        EventLog* log;
        const char* name;
        void On(AdPlacement*) { log->events.push_back(name); }
    };
    void Listen(AdPlacement& placement)
    {
        // The event value doubles as the index into hearers, which works because the four values
        // run from 0 to 3 without a gap. A fifth event would need a larger array as well as a new
        // upper bound here.
        for (int type = PLACEMENT_EVENT_FAILED; type <= PLACEMENT_EVENT_RESET; ++type)
        {
            const auto event = static_cast<AdPlacmentEventType>(type);
            hearers[type] = Hearer{this, EventName(event)};
            placement.RegisterPlacementEventCallback(event, AdPlacementCallback(&hearers[type], &Hearer::On));
        }
    }
    Hearer hearers[4] = {};
    std::vector<std::string> events;
};

// The advertising, rewarded, time and mediation services registered, over the "save" mount.
class AdPlacementTest : public ServicesTest
{
public:
    // The order matters: Start and the storage mount come before a test can make a space, because
    // the AdSpace constructor looks for a saved state file on that mount.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().SetStorageMount(StringHash("save", 4));
        Backend().AddService<IAdvertisingService>(&m_ads);
        Backend().AddService<IRewardedAdvertisingService>(&m_rewarded);
        Backend().AddService<ITimeService>(&m_time);
        Backend().AddService<IAdMediationService>(&m_mediation);
        for (IService* service : std::initializer_list<IService*>{&m_ads, &m_rewarded, &m_time, &m_mediation})
            service->SetInitialised(true);
        m_time.m_time = 1000;
        // This service is not registered with the backend. Video hands it straight to a video that
        // should count as cached, so VideoAd::IsVideoCached finds one available.
        m_cachedRewarded.m_available = true;
        m_cachedRewarded.m_quiet = true;
        Trace().clear();
    }
    void TearDown() override
    {
        // Placements go before spaces, since a waterfall keeps a plain pointer to its current
        // space.
        m_placements.clear();
        m_spaces.clear();
        Backend().RemoveService<IAdvertisingService>(&m_ads);
        Backend().RemoveService<IRewardedAdvertisingService>(&m_rewarded);
        Backend().RemoveService<ITimeService>(&m_time);
        Backend().RemoveService<IAdMediationService>(&m_mediation);
        ServicesTest::TearDown();
    }

    // A full-screen space the advertising service holds, answering its loads as told.
    AdSpace& Space(const char* alias, Answer answer = Answer::Loads)
    {
        // The vector owns the space and the service map only points at it. The space lives on the
        // heap, so the returned reference stays valid while the vector grows. A second space of
        // the same alias takes over the map entry and the answer.
        m_spaces.push_back(std::make_unique<FullscreenAd>(alias, ""));
        m_ads.m_spaces[alias] = m_spaces.back().get();
        m_ads.m_answers[alias] = answer;
        return *m_spaces.back();
    }
    // A video the rewarded service holds, cached or not.
    VideoAd& Video(const char* alias, bool cached)
    {
        auto video = std::make_unique<VideoAd>(alias, "");
        VideoAd& made = *video;
        // Cached or not is decided by the service the video asks, while m_rewarded lists either
        // kind under its alias.
        made.SetRewardedAdService(cached ? &m_cachedRewarded : &m_rewarded);
        m_rewarded.m_spaces[alias] = video.get();
        m_spaces.push_back(std::move(video));
        return made;
    }
    AdPlacement& Placement(const std::string& aliases, const char* name = "test")
    {
        m_placements.push_back(std::make_unique<AdPlacement>(name));
        AdPlacement& placement = *m_placements.back();
        // The text is a JSON array of aliases. The log starts listening after the waterfall is
        // built, so it holds only what the test does next.
        placement.UpdateWaterfall(JsonTreeNode::Parse(aliases));
        m_log.Listen(placement);
        return placement;
    }
    const char* CurrentAlias(const AdPlacement& placement) const
    {
        const AdSpace* space = placement.GetWaterfall()->GetCurrentAdSpace();
        return space != nullptr ? space->GetSpaceAlias()._GetPtr() : "none";
    }

    AnsweringAdvertisingService m_ads{"ads"};
    HoldingRewardedService m_rewarded{"rewarded"};
    RecordingRewardedService m_cachedRewarded{"cached"};
    TestTimeService m_time;
    DecidingMediationService m_mediation;
    std::vector<std::unique_ptr<AdSpace>> m_spaces;
    std::vector<std::unique_ptr<AdPlacement>> m_placements;
    EventLog m_log;
};

// Each case builds its own spaces, walks one waterfall and compares the events, the space the walk
// stopped at and the number of loads. Loads are counted by the advertising service alone, so a
// video in the list adds none.
TEST_F(AdPlacementTest, PrepareWalksTheWaterfallUntilASpaceIsLoadedOrCached)
{
    struct Case
    {
        const char* what;
        std::function<void(AdPlacementTest&)> spaces;
        const char* aliases;
        std::vector<std::string> events;
        const char* current;
        int loads;
    };
    const Case cases[] = {
        {"an empty waterfall fails inside Prepare", [](AdPlacementTest&) {}, "[]", {"failed"}, "none", 0},
        {"the first fails, the second loads",
         [](AdPlacementTest& t)
         {
             // The failure arrives inside the load of a, so the walk goes on to b within the same
             // Prepare and both loads are counted.
             t.Space("a", Answer::Fails);
             t.Space("b");
         },
         R"(["a","b"])",
         {"ready"},
         "b",
         2},
        {"both fail",
         [](AdPlacementTest& t)
         {
             t.Space("a", Answer::Fails);
             t.Space("b", Answer::Fails);
         },
         R"(["a","b"])",
         {"failed"},
         "none",
         2},
        {"an alias naming no space is passed over",
         [](AdPlacementTest& t) { t.Space("b"); },
         R"(["nothing",7,"b"])",
         {"ready"},
         "b",
         1},
        {"a cached video first is ready inside Prepare, nothing is loaded",
         [](AdPlacementTest& t)
         {
             t.Video("v", true);
             t.Space("b");
         },
         R"(["v","b"])",
         {"ready"},
         "v",
         0},
        {"a video not cached is passed over",
         [](AdPlacementTest& t)
         {
             t.Video("v", false);
             t.Space("b");
         },
         R"(["v","b"])",
         {"ready"},
         "b",
         1},
        {"a load that has not answered fires nothing yet",
         [](AdPlacementTest& t) { t.Space("a", Answer::Waits); },
         R"(["a"])",
         {},
         "a",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_log.events.clear();
        m_ads.m_loads = 0;
        c.spaces(*this);
        AdPlacement& placement = Placement(c.aliases);
        placement.Prepare();
        EXPECT_EQ(m_log.events, c.events);
        EXPECT_STREQ(CurrentAlias(placement), c.current);
        EXPECT_EQ(m_ads.m_loads, c.loads);
        // The service maps hold plain pointers, so they are emptied along with the spaces. A
        // leftover entry would also let a later case find an alias it expects to be missing.
        m_placements.clear();
        m_ads.m_spaces.clear();
        m_rewarded.m_spaces.clear();
        m_spaces.clear();
    }
}

TEST_F(AdPlacementTest, ALaterAnswerGoesOnDownTheWaterfall)
{
    AdSpace& a = Space("a", Answer::Waits);
    AdSpace& b = Space("b", Answer::Waits);
    AdPlacement& placement = Placement(R"(["a","b"])");
    placement.Prepare();
    AnsweringAdvertisingService::Failed(a);
    EXPECT_THAT(m_log.events, IsEmpty());
    EXPECT_STREQ(CurrentAlias(placement), "b");
    // The failed space's loading callbacks have left it: its later events reach no waterfall.
    AnsweringAdvertisingService::Failed(a);
    // Had the second failure of a still been heard, the walk would have left b, the last alias,
    // and the placement would have failed instead of becoming ready.
    AnsweringAdvertisingService::Loaded(b);
    EXPECT_THAT(m_log.events, ElementsAre("ready"));
    EXPECT_TRUE(placement.IsReady());
    // Both loading callbacks leave a space together, whichever of them fired: a failed and lost
    // its success callback, b loaded and lost its failure callback.
    EXPECT_FALSE(a.RespondsToAdEvent(AD_EVENT_LOADED));
    EXPECT_FALSE(b.RespondsToAdEvent(AD_EVENT_LOAD_FAILED));
}

TEST_F(AdPlacementTest, AHundredThousandSpacesFailingInsideTheirLoadsFailOnceOnAFlatStack)
{
    // Every alias names the same space, which fails inside each load: a walk that nested one call a
    // failure would run out of stack long before the end.
    Space("a", Answer::Fails);
    // Builds a JSON array with a comma before every entry but the first. Repeated aliases are not
    // merged: each one is tried, so 100000 entries mean 100000 loads and still a single failed
    // event.
    std::string aliases = "[";
    for (int i = 0; i < 100000; ++i)
        aliases += i == 0 ? "\"a\"" : ",\"a\"";
    aliases += "]";
    AdPlacement& placement = Placement(aliases);
    placement.Prepare();
    EXPECT_THAT(m_log.events, ElementsAre("failed"));
    EXPECT_EQ(m_ads.m_loads, 100000);
    EXPECT_STREQ(CurrentAlias(placement), "none");
}

// Adds no advertising or mediation service of its own, so the waterfall has an alias but nothing
// to look it up in.
class AdPlacementWithoutAdsTest : public ServicesTest
{
};

TEST_F(AdPlacementWithoutAdsTest, PrepareWaitsAndShowFindsNothingReady)
{
    Start();
    AdPlacement placement("test");
    placement.UpdateWaterfall(JsonTreeNode::Parse(R"(["a"])"));
    EventLog log;
    log.Listen(placement);
    placement.Prepare();
    EXPECT_THAT(log.events, IsEmpty());
    EXPECT_FALSE(placement.Show());
    // The log is not cleared after Prepare, so the single event is Show's: with nothing ready it
    // reports finished at once and returns false.
    EXPECT_THAT(log.events, ElementsAre("finished"));
}

TEST_F(AdPlacementTest, PrepareRulesThatRefuseFailThePlacement)
{
    Space("a");
    AdPlacement& placement = Placement(R"(["a"])");
    // The rule stands under "prepare", so it is asked before the walk starts. A refusal fails the
    // placement with no load, and the next Prepare asks again instead of remembering the refusal.
    placement.GetMediationState()->SetMediationConditions(JsonTreeNode::Parse(R"({"prepare":[{"X":[]}]})"));
    m_mediation.m_answer = false;
    placement.Prepare();
    EXPECT_THAT(m_log.events, ElementsAre("failed"));
    EXPECT_EQ(m_ads.m_loads, 0);
    m_mediation.m_answer = true;
    placement.Prepare();
    EXPECT_THAT(m_log.events, ElementsAre("failed", "ready"));
}

// Show can return false in two ways that differ for the game: a refusal by the rules fires
// nothing, while a show with nothing ready fires finished. Once a show has begun, finished comes
// with the dismissal, and the space's status at that time decides whether it counts.
TEST_F(AdPlacementTest, ShowAndDismissalDecideWhatIsCounted)
{
    struct Case
    {
        const char* what;
        bool ruleAllows;
        bool prepared;
        // Set on the space between the show and its dismissal.
        AdStatus statusAtDismissal;
        bool shown;
        std::vector<std::string> events;
        bool successful;
        uint32_t counted;
    };
    const Case cases[] = {
        {"rules that refuse the show: false, no event", false, true, AD_STATUS_SHOWN, false, {}, false, 0},
        {"nothing ready: finished and false", true, false, AD_STATUS_SHOWN, false, {"finished"}, false, 0},
        {"a dismissed show counts", true, true, AD_STATUS_SHOWN, true, {"finished"}, true, 1},
        {"a blocked space dismissed counts nothing",
         true,
         true,
         AD_STATUS_BLOCKED,
         true,
         {"finished"},
         false,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AdSpace& space = Space("a");
        AdPlacement& placement = Placement(R"(["a"])");
        placement.GetMediationState()->SetMediationConditions(JsonTreeNode::Parse(R"({"show":[{"X":[]}]})"));
        if (c.prepared)
            placement.Prepare();
        // A prepared case has already logged ready; clearing leaves only what Show and the
        // dismissal fire.
        m_log.events.clear();
        Trace().clear();
        m_mediation.m_answer = c.ruleAllows;
        EXPECT_EQ(placement.Show(), c.shown);
        if (c.shown)
        {
            EXPECT_THAT(Trace(), ElementsAre("show a"));
            // The test plays the provider's part. The status is set first, because the outcome
            // depends on the status the space has at its dismissal.
            space.SetStatus(c.statusAtDismissal);
            space.TiggerCallbackEvents(AD_EVENT_DISMISSED);
        }
        EXPECT_EQ(m_log.events, c.events);
        EXPECT_EQ(placement.WasShowSucessful(), c.successful);
        EXPECT_EQ(placement.GetMediationState()->GetData().shownCount, c.counted);
        // 1000 is the time SetUp gave the time service; a show that was not counted leaves the
        // last shown time at 0.
        EXPECT_EQ(placement.GetMediationState()->GetLastShownTime(), c.counted > 0 ? 1000u : 0u);
        m_placements.clear();
        m_ads.m_spaces.clear();
        m_spaces.clear();
    }
}

TEST_F(AdPlacementTest, AVideoCountsOnlyWhenItsRewardWasEarnedAfterTheShow)
{
    struct Case
    {
        const char* what;
        std::vector<AdEvent> afterShow;
        bool earnedBeforeShow;
        bool successful;
        uint32_t counted;
    };
    const Case cases[] = {
        {"closed before its end", {AD_EVENT_DISMISSED}, false, false, 0},
        {"watched, then closed", {AD_EVENT_REWARD_EARNED, AD_EVENT_DISMISSED}, false, true, 1},
        {"a reward of an earlier show does not count", {AD_EVENT_DISMISSED}, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VideoAd& video = Video("v", true);
        AdPlacement& placement = Placement(R"(["v"])");
        placement.Prepare();
        if (c.earnedBeforeShow)
        {
            // A complete earlier show, watched and closed, then another Prepare and one more
            // reward event before the show under test. Neither reward may carry over to it.
            ASSERT_TRUE(placement.Show());
            video.TiggerCallbackEvents(AD_EVENT_REWARD_EARNED);
            video.TiggerCallbackEvents(AD_EVENT_DISMISSED);
            placement.Prepare();
            video.TiggerCallbackEvents(AD_EVENT_REWARD_EARNED);
        }
        // The earlier show has been counted already, so the case compares the increase: in the
        // third case the count is 1 before the show and 1 after it, which gives 0.
        const uint32_t before = placement.GetMediationState()->GetData().shownCount;
        Trace().clear();
        ASSERT_TRUE(placement.Show());
        EXPECT_THAT(Trace(), ElementsAre("show rewarded v"));
        for (AdEvent event : c.afterShow)
            video.TiggerCallbackEvents(event);
        EXPECT_EQ(placement.WasShowSucessful(), c.successful);
        EXPECT_EQ(placement.GetMediationState()->GetData().shownCount - before, c.counted);
        m_placements.clear();
        m_rewarded.m_spaces.clear();
        m_spaces.clear();
    }
}

TEST_F(AdPlacementTest, TwoShowsAndOneDismissalFinishOnce)
{
    AdSpace& space = Space("a");
    AdPlacement& placement = Placement(R"(["a"])");
    placement.Prepare();
    ASSERT_TRUE(placement.Show());
    ASSERT_TRUE(placement.Show());
    m_log.events.clear();
    space.TiggerCallbackEvents(AD_EVENT_DISMISSED);
    EXPECT_THAT(m_log.events, ElementsAre("finished"));
    EXPECT_EQ(placement.GetMediationState()->GetData().shownCount, 1u);
    // AdSpace::RemoveAdEventCallback takes off one entry per event in a call, so a dismissal
    // delegate registered by both shows and removed once would still be found here.
    EXPECT_FALSE(space.RespondsToAdEvent(AD_EVENT_DISMISSED));
}

TEST_F(AdPlacementTest, CallbacksMayUnregisterThemselvesWhileTheyAreCalled)
{
    struct SelfRemoving
    {
        AdPlacement* placement;
        std::vector<std::string>* heard;
        std::string name;
        void On(AdPlacement*)
        {
            // This form names no event. The next line uses the SelfRemoving object, which lives on
            // in the test, and not the list entry that is now gone.
            placement->UnregisterPlacementEventCallback(AdPlacementCallback(this, &SelfRemoving::On));
            heard->push_back(name);
        }
    };
    AdPlacement& placement = Placement("[]");
    std::vector<std::string> heard;
    SelfRemoving first{&placement, &heard, "first"};
    SelfRemoving second{&placement, &heard, "second"};
    placement.RegisterPlacementEventCallback(PLACEMENT_EVENT_FAILED,
                                             AdPlacementCallback(&first, &SelfRemoving::On));
    placement.RegisterPlacementEventCallback(PLACEMENT_EVENT_FAILED,
                                             AdPlacementCallback(&second, &SelfRemoving::On));
    placement.Prepare();
    placement.Prepare();
    // Each ran once and is gone; which runs in the first dispatch after a removal is the walk's own.
    std::sort(heard.begin(), heard.end());
    EXPECT_THAT(heard, ElementsAre("first", "second"));
}

TEST_F(AdPlacementTest, UnregisteringKeepsTheOrderOfTheOthers)
{
    AdPlacement& placement = Placement("[]");
    std::vector<std::string> heard;
    struct Named
    {
        std::vector<std::string>* heard;
        const char* name;
        void On(AdPlacement*) { heard->push_back(name); }
    };
    Named a{&heard, "a"}, b{&heard, "b"}, c{&heard, "c"};
    for (Named* named : {&a, &b, &c})
        placement.RegisterPlacementEventCallback(PLACEMENT_EVENT_RESET,
                                                 AdPlacementCallback(named, &Named::On));
    // Taking a out of a, b, c has to leave b, c. AdSpace::RemoveAdEventCallback works differently:
    // it moves the last entry into the gap, which would give c, b.
    placement.UnregisterPlacementEventCallback(PLACEMENT_EVENT_RESET, AdPlacementCallback(&a, &Named::On));
    placement.TriggerEventCallbacks(PLACEMENT_EVENT_RESET);
    EXPECT_THAT(heard, ElementsAre("b", "c"));
}

// Runs without a fixture, since the file name depends only on the placement's own name. In
// "../../x/y" the six dots and slashes before x become six underscores and the slash before y a
// seventh. A name of 64 characters is the longest that still has a file; 65 gives none.
TEST(AdPlacement, StateFileNamesArePlainPartsOfTheirFolder)
{
    const struct
    {
        std::string name;
        std::string file;
    } cases[] = {
        {"ReviveVideo", "advertising/placement/ReviveVideo.state"},
        {"game-over_2", "advertising/placement/game-over_2.state"},
        {"../../x/y", "advertising/placement/______x_y.state"},
        {"", ""},
        {std::string(64, 'p'), "advertising/placement/" + std::string(64, 'p') + ".state"},
        {std::string(65, 'p'), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdPlacement(c.name.c_str()).GetFileName(), c.file) << c.name;
}
} // namespace
