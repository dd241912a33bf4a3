#pragma once

// The gift a player may take for watching a rewarded advertisement on the menu. Without an
// ad-mediation service no gift is ever available, preparing one loads nothing and showing one
// grants nothing. Reached through Singleton<RewardedAdGiftManager>; the operations are virtual so a
// test can put a recording manager there. Main thread only.
class RewardedAdGiftManager
{
public:
    RewardedAdGiftManager() = default;
    virtual ~RewardedAdGiftManager() = default;
    RewardedAdGiftManager(const RewardedAdGiftManager&) = delete;
    RewardedAdGiftManager& operator=(const RewardedAdGiftManager&) = delete;

    virtual bool IsGiftAvailable() const { return false; }
    virtual void PrepareGift() {}
    virtual void ShowRewardedAdGift() {}
};
