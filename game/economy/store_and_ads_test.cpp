/*
 * Pins down how the store, advertising and debug classes behave when no service is behind them,
 * and how a test can put its own object in their place. The replacements work by setting the
 * singleton's instance pointer before the code under test asks for it. That pointer and the UI's
 * screen loader are shared by the whole process, so each test that changes one puts it back before
 * it ends.
 */
#include "game/economy/debug_screen.h"
#include "game/economy/native_ad_screen.h"
#include "game/economy/rewarded_ad_gift_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/store_manager.h"

#include "game/core/singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
class RecordingStore : public StoreManager
{
public:
    void ShowStore(int page) override { pages.push_back(page); }
    bool IsItemOnSale(const std::string& id) const override { return id == "ZestrelBlade"; }
    std::vector<int> pages;
};

TEST(StoreManagerStandIn, ARecordingStoreTakesTheSingletonsPlace)
{
    RecordingStore recording;
    // Create returns an instance that is already set instead of making one, so code that goes
    // through the singleton reaches the recording.
    Singleton<StoreManager>::instance = &recording;
    StoreManager* reached = Singleton<StoreManager>::Create();
    reached->ShowStore(1);
    reached->ShowStore(-1);
    const bool onSale = reached->IsItemOnSale("ZestrelBlade");
    // The recording lives on the stack, so the shared pointer must let go of it before the test
    // returns.
    Singleton<StoreManager>::instance = nullptr;

    EXPECT_EQ(reached, &recording);
    EXPECT_EQ(recording.pages, (std::vector<int>{1, -1}));
    EXPECT_TRUE(onSale);
}

TEST(RewardedAdStandIns, NoPlacementOrGiftIsEverReadyAndNoCompletionIsCalled)
{
    RewardedAdManager& ads = RewardedAdManager::GetInstance();
    EXPECT_EQ(&ads, &RewardedAdManager::GetInstance());
    int completions = 0;
    for (const char* placement :
         {"REVIVE", "CONVERT_GEMS_ENERGY", "CONVERT_GEMS_AMMO_COIN", "CONVERT_GEMS_WEAPON_COIN",
          "CONVERT_GEMS_LEVELUP_COIN", "GIFT", ""})
    {
        ads.PreparePlacement(placement);
        EXPECT_FALSE(ads.IsPlacementReady(placement)) << placement;
        ads.ShowPlacement(placement, [&completions](bool) { ++completions; });
        // Showing a placement with an empty completion must be harmless too.
        ads.ShowPlacement(placement, {});
    }
    EXPECT_EQ(completions, 0);
    // The manager is destroyed before the gift part starts, so the gift manager has to work
    // without one made for it.
    Singleton<RewardedAdManager>::Destroy();

    RewardedAdGiftManager* gifts = Singleton<RewardedAdGiftManager>::Create();
    gifts->PrepareGift();
    EXPECT_FALSE(gifts->IsGiftAvailable());
    gifts->ShowRewardedAdGift();
    EXPECT_FALSE(gifts->IsGiftAvailable());
    Singleton<RewardedAdGiftManager>::Destroy();
    // The gift asked for the manager again, which made a new one.
    RewardedAdManager::Destroy();
}

TEST(RewardedAdStandIns, GetInstanceAnswersARecordingManagerPutInItsPlace)
{
    struct Recording : RewardedAdManager
    {
        void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }
        std::vector<std::string> prepared;
    } recording;
    // The same replacement, reached this time through the manager's own GetInstance, which must
    // respect the instance already set.
    Singleton<RewardedAdManager>::instance = &recording;
    RewardedAdManager::GetInstance().PreparePlacement("REVIVE");
    Singleton<RewardedAdManager>::instance = nullptr;
    EXPECT_EQ(recording.prepared, std::vector<std::string>{"REVIVE"});
}

// Counts the screens anything asks the UI to load.
std::vector<std::string> s_loads;
// Returns no screen, so a screen that asks for its layout stays unloaded and the name is the one
// trace it leaves.
Plinth::ComponentScreen* RecordingLoader(const Plinth::AsciiString& name, bool, bool)
{
    s_loads.push_back(name._GetPtr());
    return nullptr;
}

// Without an advertising service the native-ad screen asks for its screen by name but never has an
// ad to show; the debug screen names none and loads nothing.
TEST(NativeAdAndDebugStandIns, WithoutAdvertisingTheNativeAdIsNeverReadyAndTheDebugScreenLoadsNothing)
{
    // The list outlives a single test, so it is emptied before anything is counted.
    s_loads.clear();
    const auto previous = Plinth::Lattice::UIScreen::GetScreenLoader();
    Plinth::Lattice::UIScreen::SetScreenLoader(&RecordingLoader);
    {
        // The screens live in an inner block so that they are destroyed while the recording loader
        // is still installed.
        NativeAdScreen ad;
        ad.Load(true, false);
        ad.PreLoadNativeAd(NativeAdScreen::c_placement);
        EXPECT_FALSE(ad.IsNativeAdReady());
        EXPECT_FALSE(ad.ShowAd());
        EXPECT_EQ(ad.NativeAdClickedCallback(nullptr), 0u);
        EXPECT_FALSE(ad.IsBusy());
        ad.Display();
        EXPECT_FALSE(ad.IsLoaded());
        EXPECT_FALSE(ad.IsEnabled());
        EXPECT_FALSE(ad.InvokeCodeTrigger(Plinth::AsciiString("AdClosed")));
        // The load and the display each ask for it.
        EXPECT_EQ(s_loads, (std::vector<std::string>{NativeAdScreen::c_screenName, NativeAdScreen::c_screenName}));

        DebugScreen debug(nullptr);
        debug.Load(true, false);
        debug.Display();
        EXPECT_FALSE(debug.IsLoaded());
    }
    Plinth::Lattice::UIScreen::SetScreenLoader(previous);
    // Still just the native-ad screen's two requests: neither the debug screen nor the destruction
    // of both has added a name.
    EXPECT_EQ(s_loads, (std::vector<std::string>{NativeAdScreen::c_screenName, NativeAdScreen::c_screenName}));
}
} // namespace
