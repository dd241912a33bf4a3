#pragma once

// An interstitial that another network serves for the ad network's client: a class the client
// finds by the name the ad unit gives, makes one instance of per load, and hears from through its
// delegate. Main thread only.

#include <map>
#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class InterstitialCustomEvent;

class InterstitialCustomEventDelegate
{
public:
    virtual ~InterstitialCustomEventDelegate() = default;
    virtual void InterstitialCustomEventDidLoadAd(InterstitialCustomEvent& event) = 0;
    virtual void InterstitialCustomEventDidFailToLoadAd(InterstitialCustomEvent& event) = 0;
    virtual void InterstitialCustomEventWillAppear(InterstitialCustomEvent& event) = 0;
    virtual void InterstitialCustomEventDidAppear(InterstitialCustomEvent& /*event*/) {}
    virtual void InterstitialCustomEventWillDisappear(InterstitialCustomEvent& event) = 0;
    virtual void InterstitialCustomEventDidDisappear(InterstitialCustomEvent& /*event*/) {}
    virtual void InterstitialCustomEventDidReceiveTapEvent(InterstitialCustomEvent& event) = 0;
};

class InterstitialCustomEvent
{
public:
    using Factory = std::unique_ptr<InterstitialCustomEvent> (*)();

    virtual ~InterstitialCustomEvent() = default;

    void SetDelegate(InterstitialCustomEventDelegate* delegate) { m_delegate = delegate; }
    InterstitialCustomEventDelegate* GetDelegate() const { return m_delegate; }

    virtual void RequestInterstitialWithCustomEventInfo(const std::map<std::string, std::string>& info) = 0;
    virtual void ShowInterstitialFromRootViewController() = 0;

    // The classes by name: a provider registers its class when it starts.
    static void RegisterClass(const std::string& name, Factory factory);
    static void UnregisterClass(const std::string& name);
    // Null for a name no class has.
    static Factory FindClass(const std::string& name);

private:
    InterstitialCustomEventDelegate* m_delegate = nullptr;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
