#pragma once

// Full-screen ads as the ad network's client makes them: one shared controller per ad unit id,
// which loads an ad, says whether it is ready, shows it modally over the game and reports to its
// delegate. The ad is a page of HTML (a link around a picture) in a web view whose navigation
// delegate is asked before a followed link loads. A house ad that names a custom-event class is
// served by an instance of that class instead. Main thread only.

#include "engine/platform/kits/ads/interstitial_custom_event.h"
#include "engine/platform/kits/ads/modal_overlay.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
class InterstitialController;

class InterstitialControllerDelegate
{
public:
    virtual ~InterstitialControllerDelegate() = default;
    virtual void InterstitialDidLoadAd(InterstitialController& /*controller*/) {}
    virtual void InterstitialDidFailToLoadAd(InterstitialController& /*controller*/) {}
    virtual void InterstitialWillAppear(InterstitialController& /*controller*/) {}
    virtual void InterstitialDidAppear(InterstitialController& /*controller*/) {}
    virtual void InterstitialWillDisappear(InterstitialController& /*controller*/) {}
    virtual void InterstitialDidDisappear(InterstitialController& /*controller*/) {}
    virtual void InterstitialDidReceiveTapEvent(InterstitialController& /*controller*/) {}
};

// The shown ad's web view's navigation delegate.
class InterstitialPageDelegate
{
public:
    virtual ~InterstitialPageDelegate() = default;
    // False keeps the page where it is.
    virtual bool ShouldStartLoad(const std::string& url) = 0;
};

class InterstitialController : private InterstitialCustomEventDelegate
{
public:
    // The unit's shared controller, made on first use.
    static InterstitialController* InterstitialAdControllerForAdUnitId(const std::string& adUnitId);
    // Forgets the shared controller; it is deleted at the next pump, so one may remove itself
    // from inside its own report.
    static void RemoveSharedInterstitialAdController(InterstitialController* controller);
    // Every shared controller goes now, unreporting. For tests.
    static void RemoveAllForTests();

    InterstitialController(const InterstitialController&) = delete;
    InterstitialController& operator=(const InterstitialController&) = delete;
    ~InterstitialController() override;

    const std::string& GetAdUnitId() const { return m_adUnitId; }
    void SetDelegate(InterstitialControllerDelegate* delegate) { m_delegate = delegate; }
    void LoadAd();
    bool GetReady() const { return m_ready; }
    // Shows the ready ad over the game; nothing when none is ready.
    void ShowFromRootViewController();
    // Takes the shown ad off screen, as the application dismissing it would.
    void DismissAnimated();
    bool IsShown() const { return m_shown; }

    // The page of the loaded ad; empty while none is loaded.
    const std::string& GetResponseHtml() const { return m_html; }
    void SetPageDelegate(InterstitialPageDelegate* delegate) { m_pageDelegate = delegate; }
    InterstitialPageDelegate* GetPageDelegate() const { return m_pageDelegate; }

    // The player's moves on the shown ad: follows its link, or closes it with the close mark.
    void FollowLink();
    void Close();
    // The custom event serving the current load; null when the ad is the client's own.
    InterstitialCustomEvent* GetCustomEvent() const { return m_customEvent.get(); }
    // What the shown ad stands as on screen.
    const ModalOverlay& GetOverlay() const { return m_overlay; }

private:
    explicit InterstitialController(const std::string& adUnitId);
    void Disappear(bool tellCustomEvent);

    void InterstitialCustomEventDidLoadAd(InterstitialCustomEvent& event) override;
    void InterstitialCustomEventDidFailToLoadAd(InterstitialCustomEvent& event) override;
    void InterstitialCustomEventWillAppear(InterstitialCustomEvent& event) override;
    void InterstitialCustomEventWillDisappear(InterstitialCustomEvent& event) override;
    void InterstitialCustomEventDidReceiveTapEvent(InterstitialCustomEvent& event) override;

    std::string m_adUnitId;
    InterstitialControllerDelegate* m_delegate = nullptr;
    InterstitialPageDelegate* m_pageDelegate = nullptr;
    uint64_t m_ticket = 0;
    bool m_ready = false;
    bool m_shown = false;
    std::string m_html;
    std::string m_link;
    std::unique_ptr<InterstitialCustomEvent> m_customEvent;
    // Read with the ad, so its show reads no file; null when the ad names none that can be read.
    std::unique_ptr<PlinthImage> m_picture;
    ModalOverlay m_overlay;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
