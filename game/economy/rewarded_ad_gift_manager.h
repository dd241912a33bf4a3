#pragma once

#include "engine/ui/widgets/ui_screen.h"

#include <cstdint>
#include <memory>

namespace Json
{
class Value;
}
namespace Plinth
{
class Component;
class ComponentTrigger;
} // namespace Plinth

// What one entry of the online settings' "giftRewards" grants. Amounts read as whole numbers, a
// negative or missing one as 0 and any above the most the player's balances can take as that most;
// energy in units (1000 of the internal energy count each).
struct GiftReward
{
    int32_t coins = 0;
    int32_t gems = 0;
    int32_t energy = 0;

    static constexpr int32_t c_defaultWeight = 10;
    // So that energy × 1000 stays an int32.
    static constexpr int32_t c_maxEnergy = INT32_MAX / 1000;

    static GiftReward Of(const Json::Value& entry);
    // An entry's "p" (10 when absent), negatives and non-numbers counting 0.
    static int64_t WeightOf(const Json::Value& entry);
    // The sum of the entries' weights of a list (none for anything else), in 64 bits.
    static uint64_t TotalWeight(const Json::Value& rewards);
    // The first entry whose running sum of weights passes roll, or -1 when roll is past the total.
    static int Choose(const Json::Value& rewards, uint64_t roll);
    // Drawn from "giftRewards" with a roll below its total; nothing when the total is 0.
    static GiftReward Draw(const Json::Value& rewards, uint64_t roll);
};

// The gift's screen: the box the player taps open in up to three stages, then the rewards; a tap
// past the last stage closes it.
class RewardedAdGift : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "RewardedAdGift";
    static constexpr const char* c_sheet = "spritesheets/ui_gifts_hd.plist";

    RewardedAdGift();
    ~RewardedAdGift() override;

    // What a tap does at an opening stage (the root's "comment"): the animation stopped and the one
    // played, null for none; with neither, the screen closes.
    struct TapStep
    {
        const char* stop = nullptr;
        const char* play = nullptr;
    };
    static TapStep StepAt(const char* stage);

    // Fills the data source "RewardedAdGift" and shows the screen (loading it the first time).
    void DisplayGift(int boxStyle, int coins, int gems, int energy);
    void OnGiftTapped(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    uint32_t m_sheet = 0;
};

// The main menu's gift for watching the "GIFT" rewarded video: the box style it shows and the
// screen it opens. Reached through Singleton<RewardedAdGiftManager>; the operations are virtual so
// a test can put a recording manager there. Main thread only.
class RewardedAdGiftManager
{
public:
    RewardedAdGiftManager();
    virtual ~RewardedAdGiftManager();
    RewardedAdGiftManager(const RewardedAdGiftManager&) = delete;
    RewardedAdGiftManager& operator=(const RewardedAdGiftManager&) = delete;

    // A new box and the next video asked for: when play is pressed.
    virtual void PrepareGift();
    // Writes the sticker's box ("GiftBoxButton") when it changed; true while the menu offers a gift
    // and the video is ready. Asked every frame of the menu: allocates nothing when nothing changed.
    virtual bool IsGiftAvailable() const;
    // Silences the music and shows the video; its end grants the gift. A tap while a gift's video
    // is showing does nothing, so one video grants one gift.
    virtual void ShowRewardedAdGift();

    // The video's end, shown or not: draws, grants and opens the gift, takes the menu's offer, asks
    // for the next video and gives the music back its volume.
    void GrantGift(float musicVolume);

    int GetBoxStyle() const { return m_boxStyle; }
    bool IsShowingGift() const { return m_showing; }
    RewardedAdGift* GetScreen() const { return m_screen.get(); }

private:
    void NewBoxStyle();

    std::unique_ptr<RewardedAdGift> m_screen;
    int32_t m_boxStyle = 1;
    // The box last written to the sticker, 0 before the first write.
    mutable int32_t m_writtenBoxStyle = 0;
    bool m_showing = false;
};

// The completion handed to the rewarded-video manager for the gift's video: the gift is granted
// whether the video was watched or not.
class GiftRewardClosure
{
public:
    GiftRewardClosure(RewardedAdGiftManager* manager, float musicVolume) : m_manager(manager), m_volume(musicVolume) {}
    void operator()(bool shown) const;

private:
    RewardedAdGiftManager* m_manager;
    float m_volume;
};
