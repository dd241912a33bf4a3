/*
 * Keeps one controller per ad unit id and takes it through load, show and close. A load asks the
 * sandbox for a house ad; the answer either fills in the page, link and picture, or hands the load
 * to a custom event whose reports are passed on to the application's delegate. A successful show
 * uses the load up, so the next one needs another LoadAd. Answers and posted closes arrive later,
 * so tickets and map lookups keep them from reaching a controller that is gone.
 */
#include "engine/platform/kits/ads/interstitial_controller.h"

#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/ui_image_helper.h"
#include "engine/platform/web_helpers.h"

#include <map>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
// The map owns the controllers; callers hold plain pointers that last until the controller is
// removed.
std::map<std::string, std::unique_ptr<InterstitialController>>& Shared()
{
    static std::map<std::string, std::unique_ptr<InterstitialController>> s_shared;
    return s_shared;
}

// Removed controllers wait here for the next pump.
std::vector<std::unique_ptr<InterstitialController>>& Removed()
{
    static std::vector<std::unique_ptr<InterstitialController>> s_removed;
    return s_removed;
}
} // namespace

InterstitialController* InterstitialController::InterstitialAdControllerForAdUnitId(const std::string& adUnitId)
{
    // Indexing adds an empty slot for a new id, which is filled here, so a second call with the
    // same id finds the same controller.
    std::unique_ptr<InterstitialController>& slot = Shared()[adUnitId];
    if (slot == nullptr)
        slot.reset(new InterstitialController(adUnitId));
    return slot.get();
}

// Takes the controller out of the map at once but destroys it later, because the caller may be one
// of its own delegate calls. Asking for the same id before the next pump makes a new controller
// while the old one waits.
void InterstitialController::RemoveSharedInterstitialAdController(InterstitialController* controller)
{
    if (controller == nullptr)
        return;
    auto found = Shared().find(controller->m_adUnitId);
    // A controller already replaced under its id is not the one in the map, and its successor must
    // stay.
    if (found == Shared().end() || found->second.get() != controller)
        return;
    // With the delegates cleared, a report sequence that is under way stops at its next null
    // check, and neither delegate is called again.
    controller->m_delegate = nullptr;
    controller->m_pageDelegate = nullptr;
    controller->m_overlay.Hide();
    Removed().push_back(std::move(found->second));
    Shared().erase(found);
    MainQueue::Get().Post([] { Removed().clear(); });
}

void InterstitialController::RemoveAllForTests()
{
    // Destroys the controllers on the spot, so this must not be called from inside a report. A
    // clear still posted by an earlier removal then finds an empty list.
    Shared().clear();
    Removed().clear();
}

InterstitialController::InterstitialController(const std::string& adUnitId) : m_adUnitId(adUnitId) {}

InterstitialController::~InterstitialController()
{
    // The pending answer captures this, so it must not outlive the controller. A ticket of 0 means
    // that no request is waiting.
    if (m_ticket != 0)
        AdsSandbox::Get().Cancel(m_ticket);
}

// Drops whatever was loaded before and asks anew, so GetReady is false until an answer or a custom
// event's report comes. A load still waiting is cancelled and never reported.
void InterstitialController::LoadAd()
{
    AdsSandbox& sandbox = AdsSandbox::Get();
    if (m_ticket != 0)
        sandbox.Cancel(m_ticket);
    m_ready = false;
    m_html.clear();
    m_link.clear();
    m_customEvent.reset();
    m_picture.reset();
    m_ticket = sandbox.Request(AdKind::Interstitial, m_adUnitId, [this](const HouseAd* ad) {
        // Cleared first, so a delegate that calls LoadAd from its report does not cancel a request
        // that has already been answered.
        m_ticket = 0;
        if (ad == nullptr)
        {
            if (m_delegate != nullptr)
                m_delegate->InterstitialDidFailToLoadAd(*this);
            return;
        }
        // With a custom event the page and link stay empty and m_ready stays false; the event's
        // own load report sets it.
        if (!ad->customEvent.empty())
        {
            const InterstitialCustomEvent::Factory factory = InterstitialCustomEvent::FindClass(ad->customEvent);
            if (factory == nullptr)
            {
                PlatformLog(("Sandbox ads: no custom event class " + ad->customEvent).c_str());
                AdsSandbox::Get().Log(AdKind::Interstitial, m_adUnitId, "no-custom-event");
                if (m_delegate != nullptr)
                    m_delegate->InterstitialDidFailToLoadAd(*this);
                return;
            }
            m_customEvent = factory();
            if (m_customEvent == nullptr)
            {
                if (m_delegate != nullptr)
                    m_delegate->InterstitialDidFailToLoadAd(*this);
                return;
            }
            // The delegate is set before the request, so an event that answers from inside the
            // request is still heard.
            m_customEvent->SetDelegate(this);
            m_customEvent->RequestInterstitialWithCustomEventInfo({});
            return;
        }
        m_html = HouseAdHtml(*ad);
        m_link = ad->link;
        m_picture = LoadHousePicture(ad->image);
        m_ready = true;
        if (m_delegate != nullptr)
            m_delegate->InterstitialDidLoadAd(*this);
    });
}

void InterstitialController::ShowFromRootViewController()
{
    // An ad already on screen is not shown a second time, even if a new load has finished behind
    // it.
    if (!m_ready || m_shown)
        return;
    if (m_customEvent != nullptr)
    {
        // The custom event's network shows its own ad and tells of it through the delegate.
        m_ready = false;
        // Both flags change before the call, so an event that reports its disappearance from
        // inside the show leaves m_shown false.
        m_shown = true;
        m_customEvent->ShowInterstitialFromRootViewController();
        return;
    }
    // When the overlay cannot be shown, m_ready stays true and the same ad can be tried again
    // later.
    if (!m_overlay.Show([this] { FollowLink(); }, [this] { Close(); }, m_picture.get()))
        return;
    m_ready = false;
    m_shown = true;
    AdsSandbox::Get().Log(AdKind::Interstitial, m_adUnitId, "show");
    if (m_delegate != nullptr)
        m_delegate->InterstitialWillAppear(*this);
    // Checked again because the delegate may have cleared itself or removed the controller in the
    // call before.
    if (m_delegate != nullptr)
        m_delegate->InterstitialDidAppear(*this);
    // The close is posted, not made here, so the delegate hears of the appearance before the
    // disappearance. The id is copied into the closure because this may no longer be valid when it
    // runs; the pointer is compared before any member is read.
    if (AdsSandbox::Get().GetAnswers().outcome == "close")
        MainQueue::Get().Post([this, adUnitId = m_adUnitId] {
            // The controller may have been removed since.
            auto found = Shared().find(adUnitId);
            if (found != Shared().end() && found->second.get() == this)
                Close();
        });
}

void InterstitialController::DismissAnimated()
{
    // Leaves the delegate without disappearance reports, unlike Close. For a custom event just the
    // flag is cleared, since the overlay is not what shows its ad.
    if (m_shown && m_customEvent == nullptr)
        Disappear(false);
    m_shown = false;
}

// The tap is reported before the page delegate is asked, so a refused link still counts as a tap
// but is neither logged as a click nor opened. The ad stays up either way.
void InterstitialController::FollowLink()
{
    if (!m_shown || m_link.empty())
        return;
    if (m_delegate != nullptr)
        m_delegate->InterstitialDidReceiveTapEvent(*this);
    if (m_pageDelegate != nullptr && !m_pageDelegate->ShouldStartLoad(m_link))
        return;
    AdsSandbox::Get().Log(AdKind::Interstitial, m_adUnitId, "click");
    Web::OpenUrl(m_link.c_str());
}

void InterstitialController::Close()
{
    if (m_shown)
        Disappear(true);
}

// Ends the show; tell decides whether the delegate hears of it. The flag is cleared before the
// reports, so a Close made from inside one does nothing.
void InterstitialController::Disappear(bool tell)
{
    m_shown = false;
    m_overlay.Hide();
    AdsSandbox::Get().Log(AdKind::Interstitial, m_adUnitId, "close");
    if (!tell)
        return;
    if (m_delegate != nullptr)
        m_delegate->InterstitialWillDisappear(*this);
    if (m_delegate != nullptr)
        m_delegate->InterstitialDidDisappear(*this);
}

void InterstitialController::InterstitialCustomEventDidLoadAd(InterstitialCustomEvent& event)
{
    // A load replaces the event, and a report from any other instance must not change the state of
    // the current one.
    if (&event != m_customEvent.get())
        return;
    m_ready = true;
    if (m_delegate != nullptr)
        m_delegate->InterstitialDidLoadAd(*this);
}

void InterstitialController::InterstitialCustomEventDidFailToLoadAd(InterstitialCustomEvent& event)
{
    if (&event != m_customEvent.get())
        return;
    m_ready = false;
    if (m_delegate != nullptr)
        m_delegate->InterstitialDidFailToLoadAd(*this);
}

void InterstitialController::InterstitialCustomEventWillAppear(InterstitialCustomEvent& event)
{
    if (&event == m_customEvent.get() && m_delegate != nullptr)
        m_delegate->InterstitialWillAppear(*this);
}

void InterstitialController::InterstitialCustomEventWillDisappear(InterstitialCustomEvent& event)
{
    if (&event != m_customEvent.get())
        return;
    // Cleared before the report, so the delegate already sees the controller as not shown and may
    // show a newly loaded ad.
    m_shown = false;
    if (m_delegate != nullptr)
        m_delegate->InterstitialWillDisappear(*this);
}

void InterstitialController::InterstitialCustomEventDidReceiveTapEvent(InterstitialCustomEvent& event)
{
    if (&event == m_customEvent.get() && m_delegate != nullptr)
        m_delegate->InterstitialDidReceiveTapEvent(*this);
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
