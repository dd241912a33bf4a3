#pragma once

// The MoPub client's interstitial custom event served by the Chartboost client: each instance
// loads and shows the client's interstitial at its default location and reports to its delegate;
// the newest instance is the current one, which the Chartboost delegate's notifications reach.
// The impression and the click are tracked at most once per instance. Main thread only.

#include "engine/platform/kits/ads/interstitial_custom_event.h"

#include <memory>
#include <string>

namespace Plinth
{
class Provider_ChartboostInterstitialCustomEvent : public Kits::Ads::InterstitialCustomEvent
{
public:
    static constexpr const char* c_className = "Provider_ChartboostInterstitialCustomEvent";

    Provider_ChartboostInterstitialCustomEvent();
    // Clears the current custom event only when it is this one.
    ~Provider_ChartboostInterstitialCustomEvent() override;

    static std::unique_ptr<Kits::Ads::InterstitialCustomEvent> Create();
    static Provider_ChartboostInterstitialCustomEvent* GetCurrent();
    // The client has started: the current instance's request that waited for it goes on, once.
    static void ResumeWaitingRequest();
    bool IsWaitingForStart() const { return m_waitingForStart; }

    // Asked before the client has started, the request waits for the start (ResumeWaitingRequest).
    void RequestInterstitialWithCustomEventInfo(const std::map<std::string, std::string>& info) override;
    void ShowInterstitialFromRootViewController() override;

    // Once per instance each.
    void TrackImpression();
    void TrackClick();
    int GetImpressionsTracked() const { return m_impressionTracked ? 1 : 0; }
    int GetClicksTracked() const { return m_clickTracked ? 1 : 0; }

private:
    bool m_impressionTracked = false;
    bool m_clickTracked = false;
    bool m_waitingForStart = false;
};

// SHA-256 of the device's advertiser id (the empty text when it has none) in lower-case hex.
void HashedDeviceIdHex(std::string& out);
// Hands the hashed id to the client as its custom id, and answers it.
std::string SetChartboostCustomId();
} // namespace Plinth
