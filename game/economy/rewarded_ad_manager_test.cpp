// The rewarded-video manager over an ad-mediation service of the test's own whose placements are
// the ad model's: what each kind of show calls back, how often and when.
#include "game/economy/rewarded_ad_manager.h"

#include "engine/services/ad_placement.h"
#include "engine/services/ad_space.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/services_test_support.h"
#include "game/core/singleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Testing;

// Placements by name whose shows answer as the test says; events reach the placements' own lists.
class Mediation : public DecidingMediationService
{
public:
    enum Show
    {
        // The placement's own show: with no ad space ready it finishes at once, unsuccessful.
        Placement,
        // Started: the test dismisses the ad later.
        Started,
        // Refused with no finished event, as a mediation rule or an unknown name does.
        Refused,
    };

    AdPlacement& Add(const char* name)
    {
        // A reference into the map, so the assignment below stores the new placement there. Adding
        // a name twice destroys the earlier placement, and the raw pointer in m_placements is then
        // overwritten to match.
        auto& placement = m_owned[name];
        placement = std::make_unique<AdPlacement>(AsciiString(name));
        m_placements[AsciiString(name)] = placement.get();
        return *placement;
    }
    bool ShowPlacement(const AsciiString& name) override
    {
        // Recorded before the name is looked up, so refused and unknown names count as shows that
        // reached the service.
        shows.push_back(name._GetPtr());
        AdPlacement* placement = Find(name);
        if (placement == nullptr || answer == Refused)
            return false;
        if (answer == Placement)
            return placement->Show();
        // No event is raised here: the show stays open until Dismiss or a triggered finish ends
        // it.
        return true;
    }
    void RegisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                        Delegate1<void, AdPlacement*> callback) override
    {
        // An unknown name is ignored silently, so its show can be answered only from the false
        // that ShowPlacement returns.
        if (AdPlacement* placement = Find(name))
            placement->RegisterPlacementEventCallback(type, callback);
    }
    void UnregisterPlacementEventCallback(const AsciiString& name, AdPlacmentEventType type,
                                          Delegate1<void, AdPlacement*> callback) override
    {
        if (AdPlacement* placement = Find(name))
            placement->UnregisterPlacementEventCallback(type, callback);
    }
    AdPlacement* Find(const AsciiString& name) const
    {
        auto found = m_placements.find(name);
        return found != m_placements.end() ? found->second : nullptr;
    }
    // The shown ad closed: successful unless its space was blocked.
    void Dismiss(const char* name, bool blocked)
    {
        // The space lives only for this call. The name must have been added before, because the
        // result of Find is used unchecked.
        AdSpace space(AsciiString("alias"), AsciiString("space"), AD_TYPE_FULLSCREEN);
        space.SetStatus(blocked ? AD_STATUS_BLOCKED : AD_STATUS_LOADED);
        Find(AsciiString(name))->OnShownAdDissmissed(&space);
    }

    // Read at each show, so a test can change it between two shows.
    Show answer = Placement;
    std::vector<std::string> shows;

private:
    // Owns what the raw pointers in m_placements refer to; unique_ptr keeps each placement's
    // address fixed as the map grows.
    std::map<std::string, std::unique_ptr<AdPlacement>> m_owned;
};

class RewardedAdManagerTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        // The service is registered by address and is a member of the fixture, so TearDown has to
        // remove it before the fixture is destroyed.
        Backend().AddService<IAdMediationService>(&mediation);
        mediation.SetInitialised(true);
        mediation.Add("GIFT");
        mediation.Add("REVIVE");
    }
    void TearDown() override
    {
        Backend().RemoveService<IAdMediationService>(&mediation);
        ServicesTest::TearDown();
    }
    // Each call back of a show, in order, as "<placement> <outcome>".
    std::function<void(bool)> Recorder(const char* placement)
    {
        // The label is free text, not necessarily the placement shown: "second GIFT" tells two
        // shows of GIFT apart. The callback writes into the fixture, so it must not outlive it.
        return [this, placement](bool shown) { calls.push_back(std::string(placement) + (shown ? " true" : " false")); };
    }

    Mediation mediation;
    PlinthRewardedAdManager ads;
    std::vector<std::string> calls;
};

TEST_F(RewardedAdManagerTest, EveryShowCallsBackOnceWithItsOutcome)
{
    struct Case
    {
        const char* what;
        Mediation::Show answer;
        // Dismissed afterwards, and with its space blocked.
        bool dismiss;
        bool blocked;
        std::vector<std::string> expected;
    };
    // For "blocked", the service starts the ad, Dismiss closes it with a blocked space and the
    // outcome is false. For "refused", no event comes at all and the false return alone produces
    // the call.
    const Case cases[] = {
        {"nothing ready", Mediation::Placement, false, false, {"GIFT false"}},
        {"watched", Mediation::Started, true, false, {"GIFT true"}},
        {"blocked", Mediation::Started, true, true, {"GIFT false"}},
        {"still on screen", Mediation::Started, false, false, {}},
        {"refused", Mediation::Refused, false, false, {"GIFT false"}},
    };
    // All cases share one manager and one placement, so each must end with GIFT off screen or the
    // next show would be turned away.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        calls.clear();
        mediation.answer = c.answer;
        ads.ShowPlacement("GIFT", Recorder("GIFT"));
        if (c.dismiss)
            mediation.Dismiss("GIFT", c.blocked);
        EXPECT_EQ(calls, c.expected);
        // Later finishes of the placement belong to no show of this one.
        mediation.Find(AsciiString("GIFT"))->TriggerEventCallbacks(PLACEMENT_EVENT_FINISHED);
        // The second finish proves the callback is spent. In "still on screen" the first finish
        // gives "GIFT false" and this one adds nothing; it also leaves GIFT free for the "refused"
        // case.
        mediation.Find(AsciiString("GIFT"))->TriggerEventCallbacks(PLACEMENT_EVENT_FINISHED);
        if (c.expected.empty())
            EXPECT_EQ(calls, std::vector<std::string>{"GIFT false"}) << "the next finish ends the show on screen";
        else
            EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(RewardedAdManagerTest, AShowOfAPlacementOnScreenIsRefusedAtOnceAndOthersGoOn)
{
    mediation.answer = Mediation::Started;
    ads.ShowPlacement("GIFT", Recorder("GIFT"));
    ads.ShowPlacement("GIFT", Recorder("second GIFT"));
    EXPECT_EQ(calls, std::vector<std::string>{"second GIFT false"});
    EXPECT_EQ(mediation.shows, std::vector<std::string>{"GIFT"}) << "the second never reaches the service";
    // Two ads are now open at once. They are dismissed in the opposite order to their start, so
    // the outcomes can match only if each finish is tied to its own placement.
    ads.ShowPlacement("REVIVE", Recorder("REVIVE"));
    mediation.Dismiss("REVIVE", false);
    mediation.Dismiss("GIFT", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"second GIFT false", "REVIVE true", "GIFT true"}));
    // Finished, the placement shows again.
    calls.clear();
    ads.ShowPlacement("GIFT", Recorder("GIFT"));
    mediation.Dismiss("GIFT", false);
    EXPECT_EQ(calls, std::vector<std::string>{"GIFT true"});
}

TEST_F(RewardedAdManagerTest, ACallbackMayShowItsPlacementAgain)
{
    // With this answer the show finishes inside ShowPlacement, so the second show starts within
    // the first one's callback, and both outcomes are in before the outer call returns.
    mediation.answer = Mediation::Placement;
    ads.ShowPlacement("GIFT",
                      [this](bool)
                      {
                          calls.push_back("first");
                          ads.ShowPlacement("GIFT", Recorder("GIFT"));
                      });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "GIFT false"}));
}

TEST_F(RewardedAdManagerTest, ReadinessAndPreparesGoToTheServiceByName)
{
    // GIFT is ready here even though showing it with no ad space ends in false, so readiness does
    // not promise a watched ad.
    EXPECT_TRUE(ads.IsPlacementReady("GIFT"));
    EXPECT_FALSE(ads.IsPlacementReady("NOT_A_PLACEMENT"));
    EXPECT_FALSE(ads.IsPlacementReady(""));
    // Drops what the setup traced, leaving the prepare as the only entry to compare.
    Trace().clear();
    ads.PreparePlacement("REVIVE");
    EXPECT_EQ(Trace(), std::vector<std::string>{"prepare Provider_TestMediation REVIVE"});
    // A name no member holds is refused without a finished event: called back all the same.
    ads.ShowPlacement("NOT_A_PLACEMENT", Recorder("NOT_A_PLACEMENT"));
    EXPECT_EQ(calls, std::vector<std::string>{"NOT_A_PLACEMENT false"});
}

// Differs from an unknown name with the service present, which is called back with false: here the
// completion is not called at all, so callers cannot rely on it to move on.
TEST(RewardedAdManagerAlone, WithoutTheServiceNothingIsPreparedReadyOrCalledBack)
{
    ServiceManager::GetInstance()->Reset();
    PlinthRewardedAdManager ads;
    int calls = 0;
    for (const char* placement : {"GIFT", "REVIVE", ""})
    {
        ads.PreparePlacement(placement);
        EXPECT_FALSE(ads.IsPlacementReady(placement));
        ads.ShowPlacement(placement, [&calls](bool) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
}

TEST(RewardedAdManagerAlone, TheInstanceIsMadeOnceAndDestroyed)
{
    // Whatever instance already exists is set aside. Without the null below, GetInstance could
    // hand out that one and Destroy would then delete it.
    RewardedAdManager* const kept = Singleton<RewardedAdManager>::instance;
    Singleton<RewardedAdManager>::instance = nullptr;
    RewardedAdManager& first = RewardedAdManager::GetInstance();
    EXPECT_EQ(&first, &RewardedAdManager::GetInstance());
    RewardedAdManager::Destroy();
    EXPECT_EQ(Singleton<RewardedAdManager>::instance, nullptr);
    // Put back only after Destroy, which would otherwise act on the kept instance instead of the
    // one made here.
    Singleton<RewardedAdManager>::instance = kept;
}
} // namespace
