#pragma once

#include "engine/core/ascii_string.h"

#include <functional>
#include <memory>
#include <string>

namespace Plinth
{
class AdPlacement;
}

// The placements the game shows rewarded videos at; the ad-mediation service's configuration gives
// each its waterfall and rules.
namespace RewardedAdPlacement
{
inline constexpr const char* ConvertGemsAmmoCoin = "CONVERT_GEMS_AMMO_COIN";
inline constexpr const char* ConvertGemsWeaponCoin = "CONVERT_GEMS_WEAPON_COIN";
inline constexpr const char* ConvertGemsLevelUpCoin = "CONVERT_GEMS_LEVELUP_COIN";
inline constexpr const char* ConvertGemsEnergy = "CONVERT_GEMS_ENERGY";
inline constexpr const char* Revive = "REVIVE";
inline constexpr const char* Gift = "GIFT";
} // namespace RewardedAdPlacement

// Rewarded videos by placement name: the game's only way to them. GetInstance makes a
// PlinthRewardedAdManager on first use, kept in Singleton<RewardedAdManager>::instance, where a test
// may put a recording manager instead. This class's own answers are those of a game without
// advertisements: nothing is ready, nothing is shown and no completion is ever called. Main thread.
class RewardedAdManager
{
public:
    static RewardedAdManager& GetInstance();
    static void Destroy();

    RewardedAdManager() = default;
    virtual ~RewardedAdManager() = default;
    RewardedAdManager(const RewardedAdManager&) = delete;
    RewardedAdManager& operator=(const RewardedAdManager&) = delete;

    // Once the game's service providers are set up.
    virtual void Initialise() {}
    // Loads the placement's next advertisement.
    virtual void PreparePlacement(const std::string&) {}
    virtual bool IsPlacementReady(const std::string&) const { return false; }
    // completion, taking whether the video was watched to its end, is called at most once per show.
    virtual void ShowPlacement(const std::string&, std::function<void(bool watched)>) {}
};

// Over the ad-mediation aggregate. Without one nothing is prepared or ready and a show calls
// nothing back. With one every show calls back exactly once: when the placement reports the show
// finished, or at once with false when the placement refuses the show without finishing it (a
// mediation rule saying no, a name no member holds) or when the same placement is already showing,
// so a caller that silenced its music or waits for a reward is never left waiting.
class PlinthRewardedAdManager : public RewardedAdManager
{
public:
    // One show's completion, registered on the placement's finished event until it fires. It owns
    // itself: ShowAdCallback (or the manager, for a show that never started) deletes it.
    class ShowAdCallbackClosure
    {
    public:
        ShowAdCallbackClosure(const Plinth::AsciiString& placement, std::function<void(bool)> callback);
        ~ShowAdCallbackClosure();
        ShowAdCallbackClosure(const ShowAdCallbackClosure&) = delete;
        ShowAdCallbackClosure& operator=(const ShowAdCallbackClosure&) = delete;

        bool RegisterCallback();
        void UnregisterCallback();
        void ShowAdCallback(Plinth::AdPlacement* placement);
        // Whether a closure of that placement waits for its show to finish.
        static bool IsShowing(const Plinth::AsciiString& placement);

        Plinth::AsciiString placement;
        std::function<void(bool)> callback;
        // Shared with the show that made it: set once the callback has been called.
        std::shared_ptr<bool> called = std::make_shared<bool>(false);
    };

    void Initialise() override;
    void PreparePlacement(const std::string& placement) override;
    bool IsPlacementReady(const std::string& placement) const override;
    void ShowPlacement(const std::string& placement, std::function<void(bool watched)> completion) override;
};
