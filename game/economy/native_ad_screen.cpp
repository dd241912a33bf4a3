/*
 * Takes one native ad from preload to close on a UI screen, with the ad space's name as the key
 * for calls to the advertising service. ShowAd fills the screen's components from the ad. A click
 * goes either to the service, whose later events end the busy state, or out as an HTTP request,
 * whose answer comes while Update runs the client. The pending request doubles as the guard
 * against a second tap. A promotion that opened is marked by a file in the save mount, and ShowAd
 * looks for that file before it displays anything.
 */
#include "game/economy/native_ad_screen.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/hex_text.h"
#include "engine/core/string_hash.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/web_helpers.h"
#include "engine/services/native_ad.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_trigger.h"

#include <cstring>
#include <memory>
#include <string.h>
#include <strings.h>
#include <utility>
#include <vector>

#ifndef PLINTH_IAP_PROMO_SECRET
#define PLINTH_IAP_PROMO_SECRET ""
#endif

using namespace Plinth;

// Spelled as the save files already on players' devices name it.
const char* const IAP_PROMO_COMPLETE_FILEMANE = "iap_promo_completed";

namespace
{
constexpr const char* c_promotionProperty = "iap_promo";
constexpr const char* c_closeTrigger = "ClosePressed";
// Registering and removing both walk this one list, so an event added here is also taken off
// again.
constexpr AdEvent c_clickEndingEvents[] = {AD_EVENT_CLICK_COMPLETE, AD_EVENT_CLICK_FAILED, AD_EVENT_DISMISSED};

// Looked up afresh on each call and never kept, so callers must test the result for null each
// time.
IAdvertisingServiceAggregate* Advertising()
{
    ServiceManager* services = ServiceManager::GetInstance();
    return services != nullptr ? services->GetServiceAggregate<IAdvertisingService>() : nullptr;
}

unsigned int SaveMount()
{
    return StringHash("save", static_cast<unsigned int>(std::strlen("save")));
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}
} // namespace

NativeAdScreen::NativeAdScreen(const AsciiString& name, MenuCalls menu)
    : UIScreen(name), m_menu(std::move(menu))
{
    using Callback = UICallbackCustom<>;
    // The interface reaches the click handler through this name, so the screen's data must use the
    // same spelling.
    GetCallbacks().AddUICallback(new Callback(AsciiString("NativeAdClicked"),
                                              Callback::DelegateType(this, &NativeAdScreen::NativeAdClickedCallback),
                                              "Launch the native ad url"));
    unsigned char secret[NativeAd::c_secretLength];
    if (ParsePromotionSecret(PLINTH_IAP_PROMO_SECRET, secret))
        NativeAd::SetIapPromoSecretKey(secret);
    // Wiped whether or not the text parsed. A plain memset could be dropped by the optimiser,
    // because the buffer is not read again.
    explicit_bzero(secret, sizeof secret);
    m_httpClient = HttpClient::CreateInstance();
    // A screen already loaded was bound by the base, before this handle could hear of it.
    if (GetScreenPtr() != nullptr)
        OnScreenPtrBound();
}

NativeAdScreen::~NativeAdScreen()
{
    // The client goes first: a request still in flight then never answers into a screen that is gone.
    delete m_httpClient;
    m_httpClient = nullptr;
    delete m_pendingRequest;
    m_pendingRequest = nullptr;
    // The base takes its own callbacks off the screen, but cannot know of the trigger's and the ad
    // space's delegates, which would otherwise call into this object once it is gone.
    ReleaseBindings();
}

// --- The ad -------------------------------------------------------------------------------------------

bool NativeAdScreen::IsNativeAdReady() const
{
    IAdvertisingServiceAggregate* advertising = Advertising();
    // The name stays empty until a placement has been preloaded, so before that no ad counts as
    // ready.
    return advertising != nullptr && !m_adSpaceName.IsEmpty() && advertising->IsNativeAdReady(m_adSpaceName);
}

void NativeAdScreen::PreLoadNativeAd(const std::string& placement)
{
    const AsciiString name(placement.c_str());
    // Preloading the same placement again skips the event work and only asks for another load.
    if (!name.Equals(m_adSpaceName))
    {
        // The click's events are the named space's: a screen bound before it had a name listens now.
        if (IAdvertisingServiceAggregate* advertising = Advertising())
        {
            // Removal works from the name the events were registered under, so it still finds the
            // old space. The new name must be in place before RegisterAdEvents, which reads it.
            RemoveAdEvents(*advertising);
            m_adSpaceName = name;
            if (GetScreenPtr() != nullptr)
                RegisterAdEvents(*advertising);
        }
        // Reached without a service too, so the name is kept for when one appears.
        m_adSpaceName = name;
    }
    PreLoadNativeAd();
}

void NativeAdScreen::PreLoadNativeAd()
{
    if (IAdvertisingServiceAggregate* advertising = Advertising(); advertising != nullptr && !m_adSpaceName.IsEmpty())
        advertising->LoadNativeAd(m_adSpaceName);
}

// The result is null without a service, without a name or when the service has no such ad.
// Handlers ask again each time instead of holding the pointer across frames.
NativeAd* NativeAdScreen::FindAd() const
{
    IAdvertisingServiceAggregate* advertising = Advertising();
    return advertising != nullptr && !m_adSpaceName.IsEmpty() ? advertising->GetNativeAd(m_adSpaceName) : nullptr;
}

bool NativeAdScreen::ShowAd()
{
    if (!IsNativeAdReady())
        return false;
    IAdvertisingServiceAggregate* advertising = Advertising();
    if (advertising == nullptr)
        return false;
    // The service hears of the show before the promotion is looked at, so a false result does not
    // mean that the service was left alone.
    advertising->ShowNativeAd(m_adSpaceName);
    NativeAd* ad = advertising->GetNativeAd(m_adSpaceName);
    if (ad == nullptr)
        return false;
    // An ad without this property is an ordinary one and skips the completion check.
    const AsciiString& promotion = ad->GetProperty(c_promotionProperty);
    if (!promotion.IsEmpty() && CheckIapPromoCompleted(promotion._GetPtr()))
        return false;
    SetAdTextureToComponent(*ad, "mainimage", "@NativeAdTexture");
    SetAdTextureToComponent(*ad, "close_image", "@NativeAdCloseButton");
    SetAdTextureToComponent(*ad, "frame_image", "@NativeAdFrame");
    SetAdTextureToComponent(*ad, "button_image", "@NativeAdButton");
    SetAdPropertyToComponent(*ad, "ctatext", "@NativeAdButtonText");
    SetAdPropertyToComponent(*ad, "text", "@NativeAdText");
    Display();
    return true;
}

void NativeAdScreen::HideAd()
{
    if (IAdvertisingServiceAggregate* advertising = Advertising(); advertising != nullptr && !m_adSpaceName.IsEmpty())
        advertising->HideNativeAd(m_adSpaceName);
    // The screen is disabled before the menu is called, so the menu's code finds it already
    // closed. Both calls are optional: an empty std::function would throw if invoked, hence the
    // tests.
    SetEnabled(false);
    if (m_menu.suppressNextBack)
        m_menu.suppressNextBack();
    if (m_menu.checkImmediatePlay)
        m_menu.checkImmediatePlay();
}

void NativeAdScreen::SetAdTextureToComponent(NativeAd& ad, const char* element, const char* path)
{
    ComponentScreen* screen = GetScreenPtr();
    const SmartPtr<Texture2D> texture = ad.GetElementTexture(AsciiString(element));
    // An ad that brings no picture for this element leaves the component as it was, with its own
    // texture and name.
    if (screen == nullptr || !texture)
        return;
    auto* component = Component::TryCast<ComponentTexture>(screen->GetComponent(AsciiString(path)));
    if (component == nullptr)
        return;
    // The name is emptied along with the change of picture, so the component does not go on naming
    // the texture it had before.
    component->SetTextureName(AsciiString(""));
    component->SetTexturePtr(texture);
}

void NativeAdScreen::SetAdPropertyToComponent(NativeAd& ad, const char* property, const char* path)
{
    ComponentScreen* screen = GetScreenPtr();
    if (screen == nullptr)
        return;
    // Unlike the pictures, the text is set without asking whether the ad has the property, so the
    // component's former text is replaced in either case.
    if (auto* text = Component::TryCast<ComponentText>(screen->GetComponent(AsciiString(path))))
        text->SetText(ad.GetProperty(AsciiString(property)));
}

void NativeAdScreen::SetBusyState(bool busy)
{
    // Stored before the screen is looked up, so IsBusy answers correctly even while no screen is
    // bound.
    m_busy = busy;
    ComponentScreen* screen = GetScreenPtr();
    if (screen == nullptr)
        return;
    if (Component* loading = screen->GetComponent(AsciiString("@NativeAdLoading")))
        loading->SetVisible(busy);
    if (auto* area = Component::TryCast<ComponentButton>(screen->GetComponent(AsciiString("@NativeAdClickArea"))))
        area->SetCurrentState(AsciiString(busy ? "busy" : "~default"));
}

// --- The click ----------------------------------------------------------------------------------------

unsigned int NativeAdScreen::NativeAdClickedCallback(Component*)
{
    IAdvertisingServiceAggregate* advertising = Advertising();
    NativeAd* ad = FindAd();
    if (advertising == nullptr || ad == nullptr)
        return 0;
    // One promotion asked at a time: a second tap while the server has not answered is the same
    // tap again.
    if (m_pendingRequest != nullptr)
        return 0;
    advertising->ClickNativeAd(m_adSpaceName);
    // Held by value, and read before the routes part: the id alone decides whether the service or
    // the promotion server handles the click.
    const AsciiString promotion = ad->GetProperty(c_promotionProperty);
    // Both routes start busy. The ordinary one ends in AdClickComplete, the promotion in
    // IapPromoResponceCallback or at once when no request can be sent.
    SetBusyState(true);
    if (promotion.IsEmpty())
    {
        advertising->OpenNativeAdURL(m_adSpaceName);
        return 0;
    }
    const std::string url = ad->GetClickURL();
    // The click address is the ad's: only the web's two schemes are asked, whatever it says.
    if ((!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) || m_httpClient == nullptr)
    {
        SetBusyState(false);
        return 0;
    }
    // The screen owns the request and must keep it alive until the answer, since the client is
    // given only a reference. While it is set, further taps are ignored.
    m_pendingRequest = new HttpRequest(url.c_str(), Network::HttpRequestType::Get);
    m_pendingRequest->SetRequestTimeout(c_promotionTimeoutSeconds);
    m_pendingRequest->SetMaxResponseBytes(c_maxPromotionBody);
    // The address carries a one-time code made from the secret: it is kept in no cache.
    m_pendingRequest->AddHeader("Cache-Control: no-store");
    m_pendingRequest->SetResponseCallback(
        HttpRequest::ResponseCallback(this, &NativeAdScreen::IapPromoResponceCallback));
    m_httpClient->BeginRequest(*m_pendingRequest);
    return 0;
}

void NativeAdScreen::IapPromoResponceCallback(HttpRequest*, HttpResponse* response)
{
    // Released and marked idle before the answer is judged, so each early return below leaves the
    // ad ready for another tap.
    delete m_pendingRequest;
    m_pendingRequest = nullptr;
    SetBusyState(false);
    if (response == nullptr || response->GetResponseCode() != 200)
        return;
    // Found again, not remembered from the click: frames have passed and the service may no longer
    // have the ad.
    NativeAd* ad = FindAd();
    if (ad == nullptr)
        return;
    const AsciiString promotion = ad->GetProperty(c_promotionProperty);
    if (promotion.IsEmpty())
        return;
    std::string body;
    response->GetResponseAsString(body);
    std::string address;
    // Recorded, and the ad hidden, only for a promotion that did open: otherwise the player may
    // tap again.
    if (!PromotionAddress(body, address) || !Web::OpenUrl(address.c_str()))
        return;
    SaveIapPromoCompleted(promotion._GetPtr());
    HideAd();
}

// Runs for a failed or dismissed click as well as a complete one, since all three events are
// registered to it.
void NativeAdScreen::AdClickComplete(AdSpace*)
{
    SetBusyState(false);
}

void NativeAdScreen::OnClosePressed(ComponentTrigger*)
{
    // Only the menu is told here. The ad is not hidden, and a waiting replay is not taken up as it
    // is in HideAd.
    if (m_menu.suppressNextBack)
        m_menu.suppressNextBack();
}

void NativeAdScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    OnClosePressed(trigger);
}

void NativeAdScreen::Update(float)
{
    if (m_httpClient != nullptr)
        m_httpClient->Update();
}

// --- Binding ------------------------------------------------------------------------------------------

void NativeAdScreen::OnScreenPtrBound()
{
    // Delegates are matched by object and method, so one built afresh can take off one added
    // earlier.
    const ComponentTrigger::FiredByEvent::DelegateType handler(this, &NativeAdScreen::OnTrigger);
    if (ComponentTrigger* previous = m_closeTrigger.Get())
        previous->GetOnFiredEvent().Remove(handler);
    m_closeTrigger.Set(GetCodeTrigger(AsciiString(c_closeTrigger)));
    if (ComponentTrigger* trigger = m_closeTrigger.Get())
    {
        // Binding may happen more than once for the same trigger. Removing first keeps a single
        // registration, so one press calls the handler once.
        trigger->GetOnFiredEvent().Remove(handler);
        trigger->GetOnFiredEvent().Add(handler);
    }
    if (IAdvertisingServiceAggregate* advertising = Advertising())
        RegisterAdEvents(*advertising);
}

void NativeAdScreen::OnScreenPtrUnbound()
{
    ReleaseBindings();
}

void NativeAdScreen::RegisterAdEvents(IAdvertisingServiceAggregate& advertising)
{
    // Makes a repeated registration harmless: the earlier callbacks come off before the new ones
    // go on.
    RemoveAdEvents(advertising);
    for (AdEvent event : c_clickEndingEvents)
        advertising.RegisterAdEventCallback(m_adSpaceName, event, AdEventCallback(this, &NativeAdScreen::AdClickComplete));
    // Kept apart from m_adSpaceName, which may change before the events are removed.
    m_registeredSpace = m_adSpaceName;
    m_adEventsRegistered = true;
}

void NativeAdScreen::RemoveAdEvents(IAdvertisingServiceAggregate& advertising)
{
    if (!m_adEventsRegistered)
        return;
    for (AdEvent event : c_clickEndingEvents)
        advertising.RemoveAdEventCallback(m_registeredSpace, event, AdEventCallback(this, &NativeAdScreen::AdClickComplete));
    m_adEventsRegistered = false;
}

// May run twice, on unbinding and again in the destructor. The second run finds no trigger and
// does nothing to it.
void NativeAdScreen::ReleaseBindings()
{
    if (ComponentTrigger* trigger = m_closeTrigger.Get())
        trigger->GetOnFiredEvent().Remove(ComponentTrigger::FiredByEvent::DelegateType(this, &NativeAdScreen::OnTrigger));
    m_closeTrigger.Set(nullptr);
    if (IAdvertisingServiceAggregate* advertising = Advertising())
        RemoveAdEvents(*advertising);
}

// --- The promotion's file, answer and secret ----------------------------------------------------------

std::string NativeAdScreen::IapPromoCompletedFileName(const std::string& promotion)
{
    std::string name = IAP_PROMO_COMPLETE_FILEMANE;
    // The 4 is the length of ".txt", so the name is built in one allocation.
    name.reserve(name.size() + promotion.size() + 4);
    for (char c : promotion)
    {
        // Only ASCII letters, digits, '-' and '_' pass. Separators and dots become '_', so an id
        // cannot name another folder: "a b.c" gives "iap_promo_completeda_b_c.txt".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        name += plain ? c : '_';
    }
    name += ".txt";
    return name;
}

bool NativeAdScreen::CheckIapPromoCompleted(const std::string& promotion)
{
    std::unique_ptr<IFile> file(FileManager::GetInstance()->OpenFile(IapPromoCompletedFileName(promotion).c_str(),
                                                                     FileOpenMode::Read, SaveMount()));
    // The file's presence is the whole record; its content is never read. A file that cannot be
    // opened counts as not completed.
    return file != nullptr;
}

bool NativeAdScreen::SaveIapPromoCompleted(const std::string& promotion)
{
    std::unique_ptr<IFile> file(FileManager::GetInstance()->OpenFile(
        IapPromoCompletedFileName(promotion).c_str(), FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create,
        SaveMount()));
    if (file == nullptr)
        return false;
    const unsigned char done = 1;
    if (!file->Write(&done, 1))
    {
        file->Abandon();
        return false;
    }
    // The result of closing is the result of the save, so a failure that shows only at the close
    // is still reported.
    return file->Close();
}

bool NativeAdScreen::PromotionAddress(const std::string& body, std::string& address)
{
    // A fixed list of characters, so trimming does not depend on the locale as isspace would.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    size_t begin = 0;
    size_t end = body.size();
    while (begin < end && blank(body[begin]))
        ++begin;
    while (end > begin && blank(body[end - 1]))
        --end;
    const std::string trimmed = body.substr(begin, end - begin);
    const char* scheme = StartsWithNoCase(trimmed, "http://")    ? "http://"
                         : StartsWithNoCase(trimmed, "https://") ? "https://"
                                                                 : nullptr;
    if (scheme == nullptr || trimmed.size() <= std::strlen(scheme))
        return false;
    for (char c : trimmed)
    {
        // Without the cast, a byte such as 0xC3 would be negative where char is signed and would
        // be refused as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    // Written only on success, so the caller's string is untouched when the result is false.
    address = trimmed;
    return true;
}

bool NativeAdScreen::ParsePromotionSecret(const char* text, unsigned char (&secret)[32])
{
    std::vector<unsigned char> bytes;
    // The parameter is a reference to an array, so sizeof gives 32 and not the size of a pointer.
    // Text that decodes to another length is refused and leaves secret unwritten.
    const bool ok = HexToBytes(text, bytes) && bytes.size() == sizeof secret;
    if (ok)
        std::memcpy(secret, bytes.data(), sizeof secret);
    // The decoded copy is wiped on failure too, since it may hold part of a secret. An empty
    // vector is skipped because its data pointer may be null.
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
    return ok;
}
