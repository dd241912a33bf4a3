#pragma once

#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/ui_screen.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Plinth
{
class AdSpace;
class Component;
class ComponentTrigger;
class HttpClient;
class HttpRequest;
class HttpResponse;
class IAdvertisingServiceAggregate;
class NativeAd;
} // namespace Plinth

// The screen that shows the native advertisement of one ad space: its pictures and texts fill the
// screen's components, and a click either opens the ad's target through the advertising service
// or, for an in-app-purchase promotion, asks the promotion server for the address to open, opens
// it and remembers the promotion in the save mount so that the ad never shows again. Without an
// advertising service there is never an ad: nothing loads, shows or clicks. The three operations
// the menu calls are virtual so a test can substitute a recording screen. Main thread only; the
// promotion's answer arrives in the screen's Update.
class NativeAdScreen : public Plinth::Lattice::UIScreen
{
public:
    // The ad space the menu preloads, and the screen's name.
    static constexpr const char* c_placement = "NATIVE_AD";
    static constexpr const char* c_screenName = "NativeAdScreen";
    static constexpr int c_promotionTimeoutSeconds = 30;
    // The promotion server answers with one address; anything longer is no answer.
    static constexpr size_t c_maxPromotionBody = 4096;

    // What the screen asks of the menu that owns it as it closes: that the next back press does
    // nothing, and (once the ad is done with) that an immediate replay waiting is taken.
    struct MenuCalls
    {
        std::function<void()> suppressNextBack;
        std::function<void()> checkImmediatePlay;
    };

    explicit NativeAdScreen(const Plinth::AsciiString& name = Plinth::AsciiString(c_screenName),
                            MenuCalls menu = MenuCalls());
    ~NativeAdScreen() override;

    virtual bool IsNativeAdReady() const;
    // Shows the ready ad and displays the screen; whether the screen was displayed (not when no ad
    // is ready, nor for a promotion already completed).
    virtual bool ShowAd();
    virtual void PreLoadNativeAd(const std::string& placement);
    void PreLoadNativeAd();
    void HideAd();

    void SetAdTextureToComponent(Plinth::NativeAd& ad, const char* element, const char* path);
    void SetAdPropertyToComponent(Plinth::NativeAd& ad, const char* property, const char* path);
    void SetBusyState(bool busy);
    bool IsBusy() const { return m_busy; }
    bool HasPendingRequest() const { return m_pendingRequest != nullptr; }

    static bool CheckIapPromoCompleted(const std::string& promotion);
    static bool SaveIapPromoCompleted(const std::string& promotion);
    // The completion file's name in the save mount: the id as one plain file-name part.
    static std::string IapPromoCompletedFileName(const std::string& promotion);
    // The address a promotion answer holds: the body without the white space around it, when that
    // is one http or https address with no blank or control character; false otherwise.
    static bool PromotionAddress(const std::string& body, std::string& address);
    // The build's promotion secret: 64 hexadecimal digits as 32 bytes; false for any other text
    // (the empty default among them), when no secret is set.
    static bool ParsePromotionSecret(const char* text, unsigned char (&secret)[32]);

    unsigned int NativeAdClickedCallback(Plinth::Component* caller);
    void IapPromoResponceCallback(Plinth::HttpRequest* request, Plinth::HttpResponse* response);
    void AdClickComplete(Plinth::AdSpace* space);
    void OnClosePressed(Plinth::ComponentTrigger* trigger);

    void Update(float seconds) override;

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* caller);
    void RegisterAdEvents(Plinth::IAdvertisingServiceAggregate& advertising);
    void RemoveAdEvents(Plinth::IAdvertisingServiceAggregate& advertising);
    void ReleaseBindings();
    Plinth::NativeAd* FindAd() const;

    Plinth::AsciiString m_adSpaceName;
    MenuCalls m_menu;
    Plinth::HttpClient* m_httpClient = nullptr;
    Plinth::HttpRequest* m_pendingRequest = nullptr;
    // The trigger and the ad space the screen's delegates sit on, so they come off again. The
    // trigger is held weakly: a screen torn down with the interface loses its children first.
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::ComponentTrigger> m_closeTrigger;
    Plinth::AsciiString m_registeredSpace;
    bool m_adEventsRegistered = false;
    bool m_busy = false;
};
