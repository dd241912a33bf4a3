#include "game/economy/debug_screen.h"
#include "game/economy/native_ad_screen.h"
#include "game/economy/rewarded_ad_gift_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/store_manager.h"

#include "engine/platform/linux/dialog_presenter.h"
#include "game/core/singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Every page and prompt of the store, each handed callables that record whether they ran.
struct StoreCalls
{
    std::vector<std::string> ran;

    std::function<void()> Note(const char* name)
    {
        return [this, name] { ran.push_back(name); };
    }

    void EveryPageAndPrompt(StoreManager& store)
    {
        store.ShowStore(-1);
        store.ShowStore(2);
        store.ShowConvertGemsPrompt(1, 1, Note("converted"), "CONVERT_GEMS_ENERGY");
        store.ShowPurchasePowerupPrompt("ZestrelBlade");
        store.ShowNotEnoughGemsPrompt(Note("not enough closed"));
        store.ShowNotEnoughGemsPrompt();
        store.RestorePurchases(Note("restored"));
        store.ShowFailure(Note("retry"));
        store.ShowCancel();
    }
};

// Closes the notices up one after another; how many there were.
int AnswerNotices()
{
    int answered = 0;
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    while (presenter.IsPresenting() && answered < 10 && presenter.Answer(0))
        ++answered;
    return answered;
}

TEST(StoreManagerStandIn, PagesAndPromptsLogNoStoreOnceAndCompleteNothing)
{
    StoreManager store;
    StoreCalls calls;
    testing::internal::CaptureStderr();
    calls.EveryPageAndPrompt(store);
    calls.EveryPageAndPrompt(store);
    const std::string log = testing::internal::GetCapturedStderr();
    // The restores' notices (one each) wait for their OK; the host logs each as it shows it.
    EXPECT_EQ(AnswerNotices(), 2);

    EXPECT_TRUE(calls.ran.empty());
    ASSERT_NE(log.find("no store"), std::string::npos) << log;
    EXPECT_EQ(log.find("no store"), log.rfind("no store")) << log;
    size_t lines = 0;
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1)
        lines += log.compare(at, 21, "grave-runner: dialog ") == 0 ? 0 : 1;
    EXPECT_EQ(lines, 1u) << log;

    // The queries a menu makes every frame: nothing open, nothing on sale, no screen to wait for.
    EXPECT_FALSE(store.StoreIsOpen());
    EXPECT_FALSE(store.StorePopupIsOpen());
    EXPECT_FALSE(store.IsItemOnSale("ZestrelBlade"));
    EXPECT_FALSE(store.IsItemOnSale(""));
    EXPECT_EQ(store.GetStoreScreen(), nullptr);
}

// Without a store a restore fails as a refused one does: the player gets its notice, with one OK,
// and the completion, which is for a restore that happened, never runs.
TEST(StoreManagerStandIn, ARestoreWithoutAStoreFailsWithANotice)
{
    StoreManager store;
    bool restored = false;
    testing::internal::CaptureStderr();
    store.RestorePurchases([&restored] { restored = true; });
    testing::internal::GetCapturedStderr();
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    ASSERT_TRUE(presenter.IsPresenting());
    // The game's texts are not loaded here: the keys stand for them.
    EXPECT_EQ(presenter.GetPresented().m_title, "restore_failed");
    EXPECT_EQ(presenter.GetPresented().m_message, "restore_failed_desc");
    ASSERT_EQ(presenter.GetPresented().m_buttonCount, 1);
    EXPECT_EQ(AnswerNotices(), 1);
    EXPECT_FALSE(restored);
}

TEST(StoreManagerStandIn, ClosingTheConfirmationRunsItsCallableAtOnceAndOnlyOnce)
{
    StoreManager store;
    int runs = 0;
    testing::internal::CaptureStderr();
    store.HideConfirmationWithCallback([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    // An empty callable is no fault, and closing logs nothing: a retry path passes through here.
    store.HideConfirmationWithCallback({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(runs, 1);
}

// What the screens' tests do: a recording store in the singleton's place answers every caller
// that reaches the store through it.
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
    Singleton<StoreManager>::instance = &recording;
    StoreManager* reached = Singleton<StoreManager>::Create();
    reached->ShowStore(1);
    reached->ShowStore(-1);
    const bool onSale = reached->IsItemOnSale("ZestrelBlade");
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
        ads.ShowPlacement(placement, {});
    }
    EXPECT_EQ(completions, 0);
    Singleton<RewardedAdManager>::Destroy();

    RewardedAdGiftManager* gifts = Singleton<RewardedAdGiftManager>::Create();
    gifts->PrepareGift();
    EXPECT_FALSE(gifts->IsGiftAvailable());
    gifts->ShowRewardedAdGift();
    EXPECT_FALSE(gifts->IsGiftAvailable());
    Singleton<RewardedAdGiftManager>::Destroy();
}

TEST(RewardedAdStandIns, GetInstanceAnswersARecordingManagerPutInItsPlace)
{
    struct Recording : RewardedAdManager
    {
        void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }
        std::vector<std::string> prepared;
    } recording;
    Singleton<RewardedAdManager>::instance = &recording;
    RewardedAdManager::GetInstance().PreparePlacement("REVIVE");
    Singleton<RewardedAdManager>::instance = nullptr;
    EXPECT_EQ(recording.prepared, std::vector<std::string>{"REVIVE"});
}

// Counts the screens anything asks the UI to load.
std::vector<std::string> s_loads;
Plinth::ComponentScreen* RecordingLoader(const Plinth::AsciiString& name, bool, bool)
{
    s_loads.push_back(name._GetPtr());
    return nullptr;
}

TEST(NativeAdAndDebugStandIns, NeverReadyAndLoadNoScreen)
{
    s_loads.clear();
    const auto previous = Plinth::Lattice::UIScreen::GetScreenLoader();
    Plinth::Lattice::UIScreen::SetScreenLoader(&RecordingLoader);
    {
        NativeAdScreen ad;
        ad.Load(true, false);
        ad.PreLoadNativeAd(NativeAdScreen::c_placement);
        EXPECT_FALSE(ad.IsNativeAdReady());
        EXPECT_FALSE(ad.ShowAd());
        ad.Display();
        EXPECT_FALSE(ad.IsLoaded());
        EXPECT_FALSE(ad.IsEnabled());
        EXPECT_FALSE(ad.InvokeCodeTrigger(Plinth::AsciiString("AdClosed")));

        DebugScreen debug(nullptr);
        debug.Load(true, false);
        debug.Display();
        EXPECT_FALSE(debug.IsLoaded());
    }
    Plinth::Lattice::UIScreen::SetScreenLoader(previous);
    EXPECT_TRUE(s_loads.empty());
}
} // namespace
