// The rewarded-video gift: the draw from "giftRewards", what its screen's data source shows, the
// grant after the video whatever its outcome, one gift for one video, and the box opened by taps.
#include "game/economy/rewarded_ad_gift_manager.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/event.h"
#include "engine/services/services_test_support.h"
#include "engine/ui/core/data_source.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/rewarded_ad_manager.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Bad JSON fails the test without stopping it, so the caller goes on with whatever value was left.
Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Looked up by name on each call, because GiftTest destroys the data sources around its tests and
// a kept reference would dangle.
const Json::Value& GiftData()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("RewardedAdGift"))->GetData();
}

// Checks TotalWeight and Choose against the same tables, since a draw is fair only if both weigh
// an entry alike.
TEST(GiftRewards, EachEntryIsDrawnForItsShareOfTheRolls)
{
    struct Case
    {
        const char* rewards;
        uint64_t total;
        // The entry each roll from 0 draws, one past the total included (-1: none).
        std::vector<int> chosen;
    };
    // In the first row the weights 2, 1, 3 add up to 6: rolls 0 and 1 fall to entry 0, roll 2 to
    // entry 1, rolls 3 to 5 to entry 2, and roll 6 is past the end.
    const Case cases[] = {
        {R"([{"p": 2}, {"p": 1}, {"p": 3}])", 6, {0, 0, 1, 2, 2, 2, -1}},
        // An entry without a weight weighs 10.
        {R"([{}, {"p": 0}, {"coins": 5}])", 20, {}},
        // Negatives and numbers in words weigh nothing.
        {R"([{"p": -50}, {"p": "3"}, {"p": 1}])", 1, {2, -1}},
        {R"([{"p": -1}, {"p": 0}])", 0, {-1}},
        {R"([])", 0, {-1}},
        {R"({"p": 10})", 0, {-1}},
        // Sums past 32 bits stay whole.
        {R"([{"p": 2147483647}, {"p": 2147483647}, {"p": 1e30}])", 3 * 2147483647ull, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rewards);
        const Json::Value rewards = Parse(c.rewards);
        EXPECT_EQ(GiftReward::TotalWeight(rewards), c.total);
        // An empty list of expected entries skips this loop, so for such rows the total alone is
        // checked.
        for (size_t roll = 0; roll < c.chosen.size(); ++roll)
            EXPECT_EQ(GiftReward::Choose(rewards, roll), c.chosen[roll]) << roll;
    }
    // 1e30 is capped at 2147483647, which makes three equal spans. The rolls tried are the last of
    // the first span, the first of the second and the last of the third, where an off-by-one or a
    // 32-bit sum would show.
    const Json::Value big = Parse(R"([{"p": 2147483647}, {"p": 2147483647}, {"p": 1e30}])");
    EXPECT_EQ(GiftReward::Choose(big, 2147483646ull), 0);
    EXPECT_EQ(GiftReward::Choose(big, 2147483647ull), 1);
    EXPECT_EQ(GiftReward::Choose(big, 3 * 2147483647ull - 1), 2);

    // Ten each: a third of the rolls each.
    const Json::Value thirds = Parse(R"([{"p": 10, "coins": 50}, {"p": 10, "gems": 2}, {"p": 10, "energy": 1}])");
    ASSERT_EQ(GiftReward::TotalWeight(thirds), 30u);
    for (uint64_t roll = 0; roll < 30; ++roll)
        EXPECT_EQ(GiftReward::Choose(thirds, roll), static_cast<int>(roll / 10)) << roll;
    // Roll 15 lies in the second span, 10 to 19, so the gems entry is drawn and the other two
    // amounts stay 0.
    const GiftReward middle = GiftReward::Draw(thirds, 15);
    EXPECT_EQ(middle.gems, 2);
    EXPECT_EQ(middle.coins + middle.energy, 0);
}

TEST(GiftRewards, AmountsAreWholeAndNeverTakeOrOverflow)
{
    struct Case
    {
        const char* entry;
        int32_t coins, gems, energy;
    };
    // The rows cover plain numbers, missing keys, negatives, values that are no numbers, fractions
    // and oversized numbers. In the last one the coins fit only an unsigned 64-bit integer, the
    // gems are the lowest signed one, and an energy of 2147483 sits exactly on its cap and passes
    // uncut.
    const Case cases[] = {
        {R"({"coins": 50, "gems": 2, "energy": 1})", 50, 2, 1},
        {R"({})", 0, 0, 0},
        {R"({"coins": -50, "gems": -1, "energy": -3})", 0, 0, 0},
        {R"({"coins": "50", "gems": true, "energy": null})", 0, 0, 0},
        {R"({"coins": 2.9, "gems": 1e300, "energy": 5000000})", 2, INT32_MAX, GiftReward::c_maxEnergy},
        {R"({"coins": 18446744073709551615, "gems": -9223372036854775808, "energy": 2147483})", INT32_MAX, 0, 2147483},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        const GiftReward reward = GiftReward::Of(Parse(c.entry));
        EXPECT_EQ(reward.coins, c.coins);
        EXPECT_EQ(reward.gems, c.gems);
        EXPECT_EQ(reward.energy, c.energy);
        // Multiplied in 64 bits so that the check cannot itself overflow while looking for an
        // overflow.
        EXPECT_GE(int64_t{reward.energy} * 1000, 0);
        EXPECT_LE(int64_t{reward.energy} * 1000, int64_t{INT32_MAX});
    }
    // An array instead of an object grants nothing.
    EXPECT_EQ(GiftReward::Of(Parse("[1]")).coins, 0);
}

TEST(GiftScreenData, TheRewardsFillThreePlacesInOrder)
{
    struct Case
    {
        int coins, gems, energy;
        const char* rewards;
    };
    const Case cases[] = {
        {0, 0, 2, R"([{"Icon": "energy", "Amount": 2}, {"Amount": 0}, {"Amount": 0}])"},
        {0, 7, 0, R"([{"Icon": "gem", "Amount": 7}, {"Amount": 0}, {"Amount": 0}])"},
        {50, 2, 1, R"([{"Icon": "coin", "Amount": 50}, {"Icon": "gem", "Amount": 2}, {"Icon": "energy", "Amount": 1}])"},
        {0, 0, 0, R"([{"Amount": 0}, {"Amount": 0}, {"Amount": 0}])"},
    };
    // One screen serves all the rows, so DisplayGift must rewrite every key: the last row fails if
    // a flag or reward of the full row before it survives.
    RewardedAdGift screen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rewards);
        screen.DisplayGift(2, c.coins, c.gems, c.energy);
        const Json::Value& data = GiftData();
        // The whole array is compared, which also pins that an empty place has an "Amount" of 0
        // and no "Icon".
        EXPECT_EQ(data["Rewards"], Parse(c.rewards));
        EXPECT_EQ(data["GiftBox"].asString(), "gift-box_02_big.png");
        EXPECT_EQ(data["HasCoinReward"].asBool(), c.coins > 0);
        EXPECT_EQ(data["HasGemReward"].asBool(), c.gems > 0);
        EXPECT_EQ(data["HasEnergyReward"].asBool(), c.energy > 0);
    }
}

// Videos the test answers by hand.
class Videos : public RewardedAdManager
{
public:
    // Answers for "GIFT" alone, so a manager asking about another placement would be told it is
    // not ready.
    bool IsPlacementReady(const std::string& placement) const override { return ready && placement == "GIFT"; }
    void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }
    // The completion is stored instead of called, which lets a test look at the state while the
    // video is still showing and then end it with the outcome it wants.
    void ShowPlacement(const std::string& placement, std::function<void(bool)> completion) override
    {
        shown.push_back(placement);
        pending.push_back(std::move(completion));
    }
    bool ready = true;
    std::vector<std::string> prepared;
    std::vector<std::string> shown;
    std::vector<std::function<void(bool)>> pending;
};

// The menu's offer of a gift.
class GiftMenu : public GameScreens
{
public:
    bool IsMainMenuGiftAllowed() override { return allowed; }
    void ClearMainMenuGiftAllowed() override { allowed = false; }
    bool allowed = true;
};

// Records the "ad_mediation" events heard during its own lifetime. It registers a listener bound
// to this object, so the destructor has to remove it.
struct Watched
{
    Watched() { EventManager::GetInstance()->AddListener("ad_mediation", Listener()); }
    ~Watched() { EventManager::GetInstance()->RemoveListener("ad_mediation", Listener()); }
    void Heard(const Event& event)
    {
        heard.push_back(std::string(event.AsString("placement")._GetPtr()) + " " + event.AsString("action")._GetPtr());
    }
    // Built from the same object and method both times, so the removal names the listener that was
    // added.
    EventManager::Listener Listener() { return EventManager::Listener(this, &Watched::Heard); }
    std::vector<std::string> heard;
};

class GiftTest : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().InitialiseProviders();
        Lattice::DataSourceManager::GetInstance().Destroy();
        bank = std::make_unique<EconomyTest::TestPlayer>();
        m_keptVideos = Singleton<RewardedAdManager>::instance;
        // The fake videos must be in place before the gift manager is made below, because its
        // constructor already asks for a video.
        Singleton<RewardedAdManager>::instance = &videos;
        SetGameScreens(&menu);
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(
            R"({"giftRewards": [{"p": 10, "coins": 50}, {"p": 10, "gems": 2}, {"p": 10, "energy": 2}]})"));
        m_keptGifts = Singleton<RewardedAdGiftManager>::instance;
        Singleton<RewardedAdGiftManager>::instance = new RewardedAdGiftManager();
        // A value other than full volume, so that giving back the old volume can be told from
        // merely resetting it to 1.
        SoundManagerPAM::GetInstance().SetMusicVolume(0.75f);
    }
    void TearDown() override
    {
        // Destroy works on whatever the singleton points to, so it runs while that is still the
        // test's manager; restoring the kept pointer first would destroy the wrong one.
        Singleton<RewardedAdGiftManager>::Destroy();
        Singleton<RewardedAdGiftManager>::instance = m_keptGifts;
        EconomyTest::ResetSettings();
        SetGameScreens(nullptr);
        Singleton<RewardedAdManager>::instance = m_keptVideos;
        SoundManagerPAM::GetInstance().SetMusicVolume(1.0f);
        bank.reset();
        Lattice::DataSourceManager::GetInstance().Destroy();
        ServicesTest::TearDown();
    }
    RewardedAdGiftManager& Gifts() { return *Singleton<RewardedAdGiftManager>::instance; }

    Videos videos;
    GiftMenu menu;
    std::unique_ptr<EconomyTest::TestPlayer> bank;

private:
    RewardedAdManager* m_keptVideos = nullptr;
    RewardedAdGiftManager* m_keptGifts = nullptr;
};

TEST_F(GiftTest, TheGiftIsOfferedWhileTheMenuAllowsItAndTheVideoIsReady)
{
    EXPECT_EQ(videos.prepared, std::vector<std::string>{"GIFT"}) << "the manager asks for its video as it is made";
    // Taken before PrepareGift, which may draw another style; the sticker's name is compared with
    // this one.
    const int style = Gifts().GetBoxStyle();
    EXPECT_GE(style, 1);
    EXPECT_LE(style, 3);
    struct Case
    {
        bool allowed, ready, available;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        menu.allowed = c.allowed;
        videos.ready = c.ready;
        EXPECT_EQ(Gifts().IsGiftAvailable(), c.available) << c.allowed << c.ready;
    }
    // Nothing wrote the sticker directly: the first IsGiftAvailable call in the loop did, as the
    // style differed from the initial 0.
    EXPECT_EQ(GiftData()["GiftBoxButton"].asString(), "btn_gift-box_0" + std::to_string(style) + ".png");
    Gifts().PrepareGift();
    EXPECT_EQ(videos.prepared, (std::vector<std::string>{"GIFT", "GIFT"}));
}

// Runs the whole path twice, with a watched and an unwatched video, and expects the same gift,
// event and clean-up from both.
TEST_F(GiftTest, TheVideosEndGrantsTheGiftWhateverItsOutcomeAndGivesTheMusicBack)
{
    for (const bool watched : {true, false})
    {
        SCOPED_TRACE(watched);
        // The grant takes the menu's offer, so it is renewed for the second turn, and the recorded
        // calls are cleared so that the counts start from nothing.
        menu.allowed = true;
        videos.shown.clear();
        videos.pending.clear();
        videos.prepared.clear();
        bank->SetBalances(0, 0, 0);
        Watched analytics;
        Gifts().ShowRewardedAdGift();
        EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.0f);
        // A second tap while the video plays asks for no second video, so one video is one gift.
        Gifts().ShowRewardedAdGift();
        ASSERT_EQ(videos.shown, std::vector<std::string>{"GIFT"});
        ASSERT_EQ(videos.pending.size(), 1u);
        // Read before the completion runs, since GrantGift draws a new style once the box is
        // shown.
        const int style = Gifts().GetBoxStyle();
        videos.pending[0](watched);
        // One of the three entries, granted in full.
        const int64_t coins = bank->Balance("coins"), gems = bank->Balance("gems"), energy = bank->Balance("energy");
        // The draw is random, so any one of the three entries is accepted, but no mixture. Two
        // units of energy arrive as 2000 in the balance.
        EXPECT_TRUE((coins == 50 && gems == 0 && energy == 0) || (coins == 0 && gems == 2 && energy == 0) ||
                    (coins == 0 && gems == 0 && energy == 2000))
            << coins << " " << gems << " " << energy;
        const Json::Value& first = GiftData()["Rewards"][0u];
        // Just one balance is non-zero, so the sum is the amount on display: for the energy entry
        // 0 + 0 + 2000 / 1000 = 2.
        EXPECT_EQ(first["Amount"].asInt64(), coins + gems + energy / 1000);
        EXPECT_EQ(GiftData()["GiftBox"].asString(), "gift-box_0" + std::to_string(style) + "_big.png");
        EXPECT_EQ(analytics.heard, std::vector<std::string>{"GIFT watched"});
        EXPECT_FALSE(menu.allowed) << "the menu's offer is taken";
        EXPECT_FALSE(Gifts().IsGiftAvailable());
        EXPECT_EQ(videos.prepared, std::vector<std::string>{"GIFT"});
        EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.75f);
        // Shown again once the gift was granted.
        Gifts().ShowRewardedAdGift();
        EXPECT_EQ(videos.shown.size(), 2u);
        // Ends the second video as well; otherwise the manager would still count as showing and
        // the next turn's tap would do nothing.
        videos.pending[1](true);
    }
}

TEST_F(GiftTest, ATableThatWeighsNothingGrantsNothingAndOpensOnThreeEmptyPlaces)
{
    // Four ways to reach a total weight of 0: weights of zero and below, an empty list, a value
    // that is no list, and no key at all. The grant must not take a remainder by that total.
    for (const char* settings : {R"({"giftRewards": [{"p": 0, "coins": 50}, {"p": -10, "gems": 5}]})",
                                 R"({"giftRewards": []})", R"({"giftRewards": 3})", R"({})"})
    {
        SCOPED_TRACE(settings);
        // The settings change while the manager lives, which works because GrantGift reads the
        // table at the time of the grant.
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(settings));
        // Starting from 10 instead of 0 lets a balance that was wrongly lowered show up as well as
        // one that was raised.
        bank->SetBalances(10, 10, 10);
        videos.pending.clear();
        Gifts().ShowRewardedAdGift();
        ASSERT_EQ(videos.pending.size(), 1u);
        videos.pending[0](true);
        EXPECT_EQ(bank->Balance("coins"), 10);
        EXPECT_EQ(bank->Balance("gems"), 10);
        EXPECT_EQ(bank->Balance("energy"), 10);
        EXPECT_EQ(GiftData()["Rewards"], Parse(R"([{"Amount": 0}, {"Amount": 0}, {"Amount": 0}])"));
    }
}

TEST_F(GiftTest, NegativeAndHugeAmountsNeitherTakeNorWrap)
{
    // A lone entry without a weight weighs 10 and owns all ten rolls, so the result does not
    // depend on chance.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(
        R"({"giftRewards": [{"coins": -100, "gems": -5, "energy": 9999999}]})"));
    bank->SetBalances(100, 5, 0);
    Gifts().ShowRewardedAdGift();
    ASSERT_EQ(videos.pending.size(), 1u);
    videos.pending[0](true);
    EXPECT_EQ(bank->Balance("coins"), 100);
    EXPECT_EQ(bank->Balance("gems"), 5);
    // 9999999 units are cut to 2147483, which makes 2147483000 in the balance, still below the
    // int32 limit.
    EXPECT_EQ(bank->Balance("energy"), int64_t{GiftReward::c_maxEnergy} * 1000);
}

TEST(GiftScreenTaps, EachStagePlaysItsAnimationAndAnyOtherCloses)
{
    struct Case
    {
        const char* stage;
        const char* stop;
        const char* play;
    };
    // The match is exact, so "touch1" in lower case closes the screen just as an empty or null
    // stage does.
    const Case cases[] = {
        {"Touch1", nullptr, "Touch1"}, {"Touch2", "Touch1", "Touch2"}, {"Touch3", "Touch2", "Touch3"},
        // Past the last stage, or at none the screen knows, a tap closes.
        {"Opened", nullptr, nullptr},   {"touch1", nullptr, nullptr},   {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const RewardedAdGift::TapStep step = RewardedAdGift::StepAt(c.stage);
        // EXPECT_STREQ accepts null pointers and treats null as equal to null alone, so a missing
        // animation is not confused with an empty name.
        EXPECT_STREQ(step.stop, c.stop) << (c.stage ? c.stage : "null");
        EXPECT_STREQ(step.play, c.play) << (c.stage ? c.stage : "null");
    }
}
} // namespace
