#pragma once

// The rewarded-video network's client: started once with the application's id and signature and
// a delegate, it caches and shows rewarded videos and interstitials at named locations (the
// providers use "Default"). The sandbox prefetches one video at the start and caches one more
// after each show; a video shows as a modal panel for the run's video length, then counts as
// watched; the close mark ends it early. Interstitials are cached and shown the same way.
// Class-level calls, main thread only.

#include "engine/platform/kits/ads/modal_overlay.h"

#include <string>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class RewardedVideoClientDelegate
{
public:
    virtual ~RewardedVideoClientDelegate() = default;
    virtual void DidPrefetchVideos() {}
    virtual void DidCacheRewardedVideo(const std::string& /*location*/) {}
    virtual void DidFailToLoadRewardedVideo(const std::string& /*location*/, int /*error*/) {}
    virtual void DidCompleteRewardedVideo(const std::string& /*location*/, int /*reward*/) {}
    virtual void DidDismissRewardedVideo(const std::string& /*location*/) {}
    virtual void DidCacheInterstitial(const std::string& /*location*/) {}
    virtual void DidFailToLoadInterstitial(const std::string& /*location*/, int /*error*/) {}
    virtual void DidDisplayInterstitial(const std::string& /*location*/) {}
    virtual void DidClickInterstitial(const std::string& /*location*/) {}
    virtual void DidCloseInterstitial(const std::string& /*location*/) {}
    virtual void DidDismissInterstitial(const std::string& /*location*/) {}
};

class RewardedVideoClient
{
public:
    static constexpr const char* c_defaultLocation = "Default";
    // The error code of a location that filled nothing.
    static constexpr int c_errorNoAdFound = 4;

    // The first call starts the client; later ones are ignored.
    static void StartWithAppId(const std::string& appId, const std::string& appSignature,
                               RewardedVideoClientDelegate* delegate);
    static bool IsStarted();
    static bool HasRewardedVideo(const std::string& location);
    static void CacheRewardedVideo(const std::string& location);
    static void ShowRewardedVideo(const std::string& location);
    static bool HasInterstitial(const std::string& location);
    static void CacheInterstitial(const std::string& location);
    static void ShowInterstitial(const std::string& location);
    static void SetCustomId(const std::string& customId);
    static const std::string& GetCustomId();

    // The player's moves on what is shown, and the end of a video's play: for tests.
    static bool IsShowingVideo();
    static bool IsShowingInterstitial();
    static void FinishVideo();
    static void CloseShown();
    static void ClickInterstitial();
    // What the shown video or interstitial stands as on screen.
    static const ModalOverlay& GetShownOverlay();
    // Forgets the start, the delegate and what is cached or shown. For tests.
    static void Reset();
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
